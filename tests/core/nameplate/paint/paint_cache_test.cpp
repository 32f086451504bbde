#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "nameplate/paint/paint_cache.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Three body layers of one colour rectangle each: 84 bytes a layer.
struct ThreeBodies {
  NameplateBundle bundle;
  PlateLayout layout;
  std::vector<std::uint64_t> hashes{11, 22, 33};

  ThreeBodies() {
    for (ColorRef color : {1u, 2u, 3u}) {
      NameplateLayer layer;
      layer.content = BodyLayer{.fill = FillRef::make(FillKind::color, 0, SweepAxis::x, color)};
      bundle.layers.push_back(layer);
    }
    PlateInput input;
    input.line_count = 1;
    input.line_width[0] = 4;
    input.name_width = 4;
    layout = layout_plate(input);
  }

  PaintRequest request(std::uint8_t layer, std::uint16_t frame = 0) const {
    return {bundle, layout, 0, hashes, layer, frame};
  }
};

constexpr std::uint64_t kOneRectLayer = 84;

std::vector<std::uint8_t> shared_layers(const SharedPaintCache& shared) {
  std::vector<std::uint8_t> layers;
  for (const auto& [stamp, key] : shared.ages) layers.push_back(key.layer);
  EXPECT_EQ(shared.ages.size(), shared.entries.size());
  return layers;
}

TEST(PaintCache, TwoWearersOfOneLayoutShareThePaintedLayer) {
  const ThreeBodies plate;
  PaintSlotMap slot;
  SharedPaintCache shared;
  const auto first = cached_painted_layer(slot, shared, 5, 1, plate.request(0));
  const auto second = cached_painted_layer(slot, shared, 6, 1, plate.request(0));
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->cost, kOneRectLayer);
  ASSERT_EQ(slot.entries.size(), 1u);
  EXPECT_EQ(slot.entries[0].stamp, 6u);  // the second was a slot-map hit
  EXPECT_EQ(shared.misses, 1u);
  EXPECT_EQ(shared.hits, 0u);
  EXPECT_EQ(shared.counter, 2u);  // one for the lookup, one for the stamp of the new entry
  EXPECT_EQ(shared.used, kOneRectLayer);
  // Another frame or another asset is another layer.
  EXPECT_NE(cached_painted_layer(slot, shared, 6, 1, plate.request(0, 1)), first);
  EXPECT_NE(cached_painted_layer(slot, shared, 6, 2, plate.request(0)), first);
  EXPECT_EQ(slot.entries.size(), 3u);
  EXPECT_TRUE(std::is_sorted(slot.entries.begin(), slot.entries.end(),
                             [](const auto& a, const auto& b) { return a.key < b.key; }));
}

TEST(PaintCache, TheHandleHandedBackIsTheSlotMapsOwnForTheKey) {
  const ThreeBodies plate;
  SharedPaintCache shared;
  PaintSlotMap other;  // fills the shared cache: the lookups below are shared hits, then slot hits
  for (const std::uint8_t layer : {2, 0, 1})
    cached_painted_layer(other, shared, 1, 1, plate.request(layer));
  PaintSlotMap slot;
  // Out of key order, a new entry goes into an empty map, after and between; the last lookup is a
  // slot hit.
  for (const std::uint8_t layer : {0, 2, 1, 1}) {
    SCOPED_TRACE(static_cast<int>(layer));
    const auto& handed = cached_painted_layer(slot, shared, 2, 1, plate.request(layer));
    const auto at =
        std::find_if(slot.entries.begin(), slot.entries.end(),
                     [&](const PaintSlotEntry& entry) { return entry.key.layer == layer; });
    ASSERT_NE(at, slot.entries.end());
    EXPECT_EQ(&handed, &at->layer);
    EXPECT_EQ(handed, shared.entries.at(at->key).layer);
    EXPECT_EQ(handed.use_count(), 3);  // the shared cache and the two slots; none for the caller
  }
  EXPECT_EQ(shared.hits, 3u);
}

TEST(PaintCache, TheSharedCacheEvictsTheLayersUsedLongestAgo) {
  const ThreeBodies plate;
  SharedPaintCache shared;
  shared.budget = 2 * kOneRectLayer;
  // Each lookup from a fresh slot map, as from another slot after its map was swept.
  const auto look_up = [&](std::uint8_t layer) {
    PaintSlotMap slot;
    return cached_painted_layer(slot, shared, 1, 1, plate.request(layer));
  };
  const auto layer_0 = look_up(0);
  look_up(1);
  EXPECT_EQ(look_up(0), layer_0);  // a shared hit: layer 0 is the newest now
  EXPECT_EQ(shared_layers(shared), (std::vector<std::uint8_t>{1, 0}));
  look_up(2);
  EXPECT_EQ(shared_layers(shared), (std::vector<std::uint8_t>{0, 2}));
  EXPECT_EQ(shared.used, 2 * kOneRectLayer);
  EXPECT_EQ(shared.hits, 1u);
  EXPECT_EQ(shared.misses, 3u);
  EXPECT_EQ(shared.evictions, 1u);
}

TEST(PaintCache, ALayerOverTheBudgetIsPaintedOnEverySlotMiss) {
  const ThreeBodies plate;
  SharedPaintCache shared;
  shared.budget = kOneRectLayer - 1;
  PaintSlotMap one;
  PaintSlotMap other;
  const auto first = cached_painted_layer(one, shared, 1, 1, plate.request(0));
  const auto second = cached_painted_layer(other, shared, 1, 1, plate.request(0));
  EXPECT_NE(first, second);
  EXPECT_EQ(*first, *second);
  EXPECT_TRUE(shared.entries.empty());
  EXPECT_EQ(shared.used, 0u);
  EXPECT_EQ(shared.misses, 2u);
  EXPECT_EQ(cached_painted_layer(one, shared, 2, 1, plate.request(0)), first);  // the slot keeps it
}

TEST(PaintCache, KeysTakeTheLayersLayoutHashOrZeroPastTheList) {
  const ThreeBodies plate;
  const std::vector<std::uint64_t> one_hash{77};
  struct Case {
    const char* what;
    std::uint8_t layer;
    PaintKey expected;
  };
  const Case cases[] = {
      {"the layer's hash", 0, {4, 0, 9, 77}},
      {"past the list", 2, {4, 2, 9, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PaintRequest request{plate.bundle, plate.layout, 0, one_hash, c.layer, 9};
    EXPECT_EQ(paint_key(4, request), c.expected);
    PaintSlotMap slot;
    SharedPaintCache shared;
    cached_painted_layer(slot, shared, 1, 4, request);
    ASSERT_EQ(slot.entries.size(), 1u);
    EXPECT_EQ(slot.entries[0].key, c.expected);
    EXPECT_EQ(shared.entries.count(c.expected), 1u);
  }
}

TEST(PaintCache, SlotsForgetIdleLayersAndTheSharedCacheForgetsRemovedAssets) {
  const ThreeBodies plate;
  PaintSlotMap slot;
  SharedPaintCache shared;
  for (const std::uint64_t stamp : {59u, 60u, 100u}) {
    cached_painted_layer(slot, shared, stamp, 1,
                         plate.request(0, static_cast<std::uint16_t>(stamp)));
  }
  sweep_painted_layers(slot, 300);  // 59 + 240 is below 300
  ASSERT_EQ(slot.entries.size(), 2u);
  EXPECT_EQ(slot.entries[0].stamp, 60u);
  EXPECT_EQ(slot.entries[1].stamp, 100u);

  for (const std::uint32_t asset : {2u, 3u}) {
    PaintSlotMap other;
    cached_painted_layer(other, shared, 1, asset, plate.request(1));
  }
  forget_asset_paint(shared, 2);
  std::vector<std::uint32_t> assets;
  for (const auto& [key, entry] : shared.entries) assets.push_back(key.asset);
  EXPECT_EQ(assets, (std::vector<std::uint32_t>{1, 1, 1, 3}));
  EXPECT_EQ(shared.ages.size(), 4u);
  EXPECT_EQ(shared.used, 4 * kOneRectLayer);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
