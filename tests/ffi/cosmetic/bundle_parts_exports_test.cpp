// The services that need no asset: the identity of bundle bytes and the parts of a loose
// bundle's file names.
#include <cstdint>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "asset/bundle_identity.hpp"
#include "brisklume/brisklume.h"
#include "ffi/cosmetic_asset_fixture.hpp"
#include "util/hash.hpp"

namespace brisklume::ffi {
namespace BRISKLUME_TEST_FILE {

// Length 0 is checked before the pointer matters, so null and "x" give the same identity: the
// starting value mixed with no bytes added. A null pointer with a length gives 0 and sets the
// error.
TEST(CosmeticBundleIdentity, HashesTheBytesAndRefusesANullPointerWithALength) {
  const std::uint64_t empty = splitmix64_mix(0xCBF29CE484222325ULL);
  EXPECT_EQ(cosmetic_bundle_identity(nullptr, 0), empty);
  EXPECT_EQ(cosmetic_bundle_identity(text_ptr("x"), 0), empty);
  const std::string_view bytes = "PK\x03\x04";
  EXPECT_EQ(cosmetic_bundle_identity(text_ptr(bytes), 4),
            bundle_identity({text_ptr(bytes), bytes.size()}));
  // Filled beforehand to show that the failure below changes the thread's error but not its text.
  thread_text_buffer().text = "kept";
  EXPECT_EQ(cosmetic_bundle_identity(nullptr, 5), 0u);
  EXPECT_EQ(last_error(), "bundle is null with a length of 5");
  EXPECT_EQ(thread_text_buffer().text, "kept");
}

std::int32_t part(std::string_view names, std::uint32_t which) {
  return bundle_part(text_ptr(names), static_cast<std::uint32_t>(names.size()), which);
}

TEST(BundlePart, FindsEachPartByItsLine) {
  const std::string_view two = "textures/skin.png\nmodel.geo.json";
  const std::string_view all = "a.json\n\nx.120ms.sheet\nanimations/walk.json\nmodel.geo.json\n";
  const struct {
    std::string_view names;
    std::uint32_t part;
    std::int32_t line;
  } cases[] = {
      {two, 0, 1},
      {two, 2, 0},
      {two, 1, -1},
      {two, 7, -1},
      {all, 0, 4},
      {all, 1, 0},
      {all, 2, -1},
      {all, 3, 2},
      {all, 4294967295u, 2},
      {"", 0, -1},
      {"\n", 2, -1},
      // Not UTF-8: no names at all.
      {"model.geo.json\n\xC3", 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.names << " part " << c.part);
    EXPECT_EQ(part(c.names, c.part), c.line);
  }
  EXPECT_EQ(bundle_part(nullptr, 4, 0), -1);
}

TEST(BundleControllers, CountsEveryControllerAndWritesWhatFits) {
  const std::string_view names =
      "animation_controllers/b.json\nmodel.geo.json\nwalk.animation_controllers.json\n"
      "animation_controllers/a.json";
  const auto length = static_cast<std::uint32_t>(names.size());
  // The filler -7 is no possible line index, so each slot past the capacity or the count proves it
  // was not written.
  std::vector<std::int32_t> out(4, -7);
  EXPECT_EQ(bundle_controllers(text_ptr(names), length, out.data(), 1), 3);
  EXPECT_EQ(out, (std::vector<std::int32_t>{3, -7, -7, -7}));
  EXPECT_EQ(bundle_controllers(text_ptr(names), length, out.data(), 4), 3);
  EXPECT_EQ(out, (std::vector<std::int32_t>{3, 0, 2, -7}));
  EXPECT_EQ(bundle_controllers(text_ptr(names), length, nullptr, 4), 3);
  EXPECT_EQ(bundle_controllers(text_ptr(names), length, out.data(), 0), 3);
  EXPECT_EQ(bundle_controllers(nullptr, 0, nullptr, 0), 0);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume::ffi
