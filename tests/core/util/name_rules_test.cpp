/*
 * Checks which code points count as control characters and how a path is split into pieces, using
 * plain tables of inputs and results.
 */
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "util/control_characters.hpp"
#include "util/path_pieces.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

TEST(ControlCharacters, AreTheC0AndC1RangesAndDelete) {
  for (const char32_t c : {0x00, 0x09, 0x1F, 0x7F, 0x85, 0x9F}) {
    EXPECT_TRUE(is_control_character(c)) << std::hex << static_cast<std::uint32_t>(c);
  }
  // 0x20, 0x7E and 0xA0 border the control ranges; 0x2028 and 0xFEFF are invisible yet do not
  // count.
  for (const char32_t c : {0x20, 0x7E, 0xA0, 0xE9, 0x2028, 0xFEFF, 0x10FFFF}) {
    EXPECT_FALSE(is_control_character(c)) << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST(PathPieces, KeepEveryPieceBetweenSeparators) {
  using Pieces = std::vector<std::string_view>;
  // Empty pieces are kept, so n separators give n + 1 pieces: a//b/ has three and gives four. Each
  // character of separators splits on its own.
  const struct {
    std::string name;
    std::string separators;
    Pieces pieces;
  } cases[] = {
      {"textures/cape.png", "/", {"textures", "cape.png"}},
      {"a//b/", "/", {"a", "", "b", ""}},
      {"/a", "/", {"", "a"}},
      {"", "/", {""}},
      {"./..", "/", {".", ".."}},
      {"a\\b/c", "/", {"a\\b", "c"}},
      {"a\\b/c", "/\\", {"a", "b", "c"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(split_path_pieces(c.name, c.separators), c.pieces) << c.name;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
