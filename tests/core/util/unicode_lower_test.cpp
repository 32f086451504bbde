/*
 * Checks white space and lowering of single code points against a data file, then the lowering of
 * whole strings. The reader turns the file into a set and a map, and the first test walks the full
 * code point range and compares both with the functions under test. Expected values for ASCII come
 * from ascii_lower, as the map only covers what lies above it.
 */
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "util/ascii.hpp"
#include "util/unicode_lower.hpp"
#include "util/white_space.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr char32_t kLastCodePoint = 0x10FFFF;

// tests/data/util/unicode_lists.txt, written by make_unicode_lists.py from the unicode-data
// package's PropList.txt, UnicodeData.txt and SpecialCasing.txt.
struct UnicodeLists {
  std::set<char32_t> white_space;
  std::map<char32_t, std::string> ascii_lower;  // code points above ASCII only
};

UnicodeLists read_unicode_lists() {
  std::ifstream in(std::string(BRISKLUME_TEST_DATA_DIR) + "/util/unicode_lists.txt");
  UnicodeLists lists;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string list;
    unsigned code_point = 0;
    // The code point is read as hexadecimal digits; a lowering entry has its lowered text as a
    // third field.
    fields >> list >> std::hex >> code_point;
    if (list == "white_space") {
      lists.white_space.insert(code_point);
    } else {
      std::string lowered;
      fields >> lowered;
      lists.ascii_lower[code_point] = lowered;
    }
  }
  return lists;
}

TEST(UnicodeTables, AgreeWithTheUnicodeCharacterDatabase) {
  const UnicodeLists lists = read_unicode_lists();
  // A file that cannot be opened yields empty lists, so these two checks end the test before the
  // long loop.
  ASSERT_EQ(lists.white_space.size(), 25u);
  ASSERT_FALSE(lists.ascii_lower.empty());
  for (char32_t c = 0; c <= kLastCodePoint; ++c) {
    ASSERT_EQ(is_white_space(c), lists.white_space.contains(c)) << std::hex << unsigned(c);
    std::optional<std::string> expected;
    if (c < 0x80) {
      expected = std::string(1, ascii_lower(static_cast<char>(c)));
    } else if (const auto listed = lists.ascii_lower.find(c); listed != lists.ascii_lower.end()) {
      expected = listed->second;
    }
    const std::optional<char> lower = ascii_lower_case_of(c);
    // The single character is widened to a string, so a listed text of two characters fails here
    // instead of being cut to fit.
    ASSERT_EQ(lower ? std::optional<std::string>(std::string(1, *lower)) : std::nullopt, expected)
        << std::hex << unsigned(c);
  }
}

TEST(UnicodeLower, LowersTextOnlyWhenItStaysAscii) {
  struct Case {
    std::string_view text;
    std::optional<std::string_view> lowered;
  };
  // The lowered text can be shorter than its input: the three bytes of the Kelvin sign become one
  // k, so six bytes turn into four.
  const Case cases[] = {
      {"", ""},
      {"WaLkInG_2", "walking_2"},
      {"WAL\xE2\x84\xAA", "walk"},          // Kelvin sign
      {"\xC4\xB0tem", std::nullopt},        // U+0130 lowers to i and a combining dot
      {"\xC3\x89t\xC3\xA9", std::nullopt},  // É and é lower outside ASCII
      {"fly\xFF", std::nullopt},            // not UTF-8
      {"\xE2\x84\xAB", std::nullopt},       // Angstrom sign lowers to å
      {"a\xC3\x9F", std::nullopt},          // ß
      {"TRUE", "true"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unicode_lower_as_ascii(c.text), c.lowered) << c.text;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
