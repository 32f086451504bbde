/*
 * Pins the pure helpers behind a nameplate bundle: its identity hash, the upper bound on its
 * output words, and the sorting of breakpoints. Each is called directly with small values and
 * compared with fixed numbers, so a change in the arithmetic shows up even where the results would
 * still be consistent with each other.
 */
#include "nameplate/format/nameplate_bundle.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "util/hash.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// The plain hash is pinned as well, which tells a changed hash apart from a changed mixing step.
TEST(NameplateIdentity, HashesTheIdThenMixesIt) {
  EXPECT_EQ(fnv1a64("abc"), 0xe71fa2190541574bULL);
  EXPECT_EQ(nameplate_identity("abc"), 0x0dd490490804b508ULL);
  EXPECT_NE(nameplate_identity("abd"), nameplate_identity("abc"));
}

std::optional<NameplateLayer> material_slot(std::uint16_t material, MirrorMode mirror) {
  NameplateLayer layer{.content = MaterialLayer{.material = material}};
  layer.mirror.mode = mirror;
  return layer;
}

// The groups' contents stay zero, as the word count depends on how many there are.
MaterialGraph graph_with_tone_groups(std::size_t count) {
  MaterialGraph graph;
  graph.tone_groups.assign(count, 0);
  return graph;
}

// The base is 6620 words, and each entry adds 2 even when its slot is empty. A material with 2
// tone groups adds 69 + 2 * 64 = 197, and one that failed or does not exist adds 25. Mirroring,
// seeded or not, doubles the material's part but not the 2: 2 * 197 = 394.
TEST(NameplateMaxOutWords, AddsEachMaterialLayerOnceOrTwiceAndTwoWordsPerEntry) {
  const std::vector<std::optional<MaterialGraph>> materials = {graph_with_tone_groups(2),
                                                               std::nullopt};
  struct Case {
    const char* what;
    std::vector<std::optional<NameplateLayer>> slots;
    std::uint32_t words;
  };
  const std::vector<Case> cases = {
      {"no layers", {}, 6620},
      {"a body layer", {NameplateLayer{}}, 6622},
      {"an empty slot", {std::nullopt}, 6622},
      {"unmirrored, 2 tone groups", {material_slot(0, MirrorMode::none)}, 6620 + 197 + 2},
      {"mirrored", {material_slot(0, MirrorMode::mirrored)}, 6620 + 394 + 2},
      {"mirrored with a seed", {material_slot(0, MirrorMode::seeded)}, 6620 + 394 + 2},
      {"a failed material", {material_slot(1, MirrorMode::none)}, 6620 + 25 + 2},
      {"a material index past the list", {material_slot(7, MirrorMode::mirrored)}, 6620 + 50 + 2},
      {"two layers",
       {material_slot(0, MirrorMode::none), material_slot(1, MirrorMode::none)},
       6620 + 197 + 25 + 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nameplate_max_out_words(c.slots, materials), c.words) << c.what;
  }
}

TEST(NameplateMaxOutWords, WrapsInThirtyTwoBits) {
  // 2^26 tone groups make one layer's words overflow 32 bits; the sum wraps as unsigned.
  const std::vector<std::optional<MaterialGraph>> materials = {graph_with_tone_groups(1u << 26)};
  const std::vector<std::optional<NameplateLayer>> slots = {material_slot(0, MirrorMode::none)};
  // At 64 words a group, 2^26 groups make exactly 2^32 words, which wraps to 0 and leaves the
  // layer's fixed 69.
  EXPECT_EQ(nameplate_max_out_words(slots, materials), 6620u + 69u + 2u);
}

TEST(SortedBreakpoints, SortsAsSignedAndDropsRepeats) {
  EXPECT_EQ(sorted_breakpoints({64, 16, 64, 32}), (std::vector<std::int32_t>{16, 32, 64}));
  // An unsigned comparison would put -5 and INT32_MIN after 64.
  EXPECT_EQ(sorted_breakpoints({64, -5, 16, -5, INT32_MIN}),
            (std::vector<std::int32_t>{INT32_MIN, -5, 16, 64}));
  EXPECT_TRUE(sorted_breakpoints({}).empty());
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
