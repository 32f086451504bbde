/*
 * Checks which layer, if any, a slot of a nameplate draws, and which frame a masked layer refers
 * to. A slot goes through the variant's slot map to a layer, and the disabled bits, groups, width
 * breakpoints and channel state can each refuse it. The cases fix which index each gate uses:
 * groups go by the slot, while breakpoints and channels go by the mapped layer. The fixture keeps
 * its layers alike except for layer 1's breakpoint, so a result can be traced to the one setting a
 * case changes.
 */
#include "nameplate/raster/slot_choice.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

NameplateLayer slot_sprite_layer(std::vector<WidthBreakpoint> breakpoints = {}) {
  NameplateLayer layer;
  layer.content = SpriteLayer{};
  layer.breakpoints = std::move(breakpoints);
  return layer;
}

// Five sprite layers on one 4-frame sheet; layer 1 is drawn only below a name width of 100.
NameplateBundle slot_bundle() {
  NameplateBundle bundle;
  SpriteSheet sheet;
  sheet.loaded = true;
  sheet.frames.resize(4);
  // The size plays no part in the expected values here; the 4 frames above do, as the cycle length
  // in the reference frame test.
  sheet.frame_width = 2;
  sheet.frame_height = 2;
  bundle.sprites = {sheet};
  for (int i = 0; i < 5; ++i) bundle.layers.push_back(slot_sprite_layer());
  // The minimum is included and the maximum is not: widths 0 and 99 draw the layer, 100 does not.
  bundle.layers[1].breakpoints = {WidthBreakpoint{0, 100, std::nullopt}};
  bundle.variants.resize(1);
  return bundle;
}

NameplateGroup slot_group(std::vector<std::uint8_t> layers, std::optional<std::uint32_t> min,
                          std::optional<std::uint8_t> parent) {
  NameplateGroup group;
  group.layers = std::move(layers);
  // With no minimum the group has no breakpoint at all. The cases use a width of 50, so a minimum
  // of 40 lets the slot through and 60 refuses it.
  if (min) group.breakpoints = {WidthBreakpoint{*min, std::nullopt, std::nullopt}};
  // An index into the bundle's groups. The chain of parents is followed upwards and each one must
  // allow the width; an index past the list ends the chain, while a cycle refuses the slot even if
  // its groups all allow the width.
  group.parent = parent;
  return group;
}

struct SlotCase {
  const char* name;
  std::uint32_t disabled;
  // Each entry is a shown flag and a layer index. Slots past the end of the map draw the layer of
  // their own number.
  std::vector<VariantLayerSlot> slot_map;
  std::vector<NameplateGroup> groups;
  std::int64_t width;
  std::size_t slot;
  std::optional<std::size_t> layer;  // none: the slot is not drawn
};

TEST(SlotChoice, GatesEachSlotInOrder) {
  const VariantLayerSlot hidden{0, 0};
  const std::vector<SlotCase> cases = {
      {"drawn as itself", 0, {}, {}, 50, 2, 2},
      {"disabled bit", 1U << 2, {}, {}, 50, 2, std::nullopt},
      {"other disabled bit", 1U << 3, {}, {}, 50, 2, 2},
      {"hidden by the slot map", 0, {{1, 0}, {1, 1}, hidden}, {}, 50, 2, std::nullopt},
      {"mapped to another layer", 0, {{1, 0}, {1, 1}, {1, 4}}, {}, 50, 2, 4},
      {"past the slot map", 0, {{1, 0}}, {}, 50, 3, 3},
      {"mapped past the layers", 0, {{1, 7}}, {}, 50, 0, std::nullopt},
      {"slot past the layers", 0, {}, {}, 50, 5, std::nullopt},
      {"breakpoint below max", 0, {}, {}, 99, 1, 1},
      {"breakpoint at max", 0, {}, {}, 100, 1, std::nullopt},
      {"breakpoint at min", 0, {}, {}, 0, 1, 1},
      {"breakpoints of the mapped layer", 0, {{1, 1}}, {}, 100, 0, std::nullopt},
      {"group allows", 0, {}, {slot_group({2}, 40, std::nullopt)}, 50, 2, 2},
      {"group refuses", 0, {}, {slot_group({2}, 60, std::nullopt)}, 50, 2, std::nullopt},
      {"only the first group listing the slot",
       0,
       {},
       {slot_group({2}, 40, std::nullopt), slot_group({2}, 60, std::nullopt)},
       50,
       2,
       2},
      {"first group refuses, second allows",
       0,
       {},
       {slot_group({2}, 60, std::nullopt), slot_group({2}, 40, std::nullopt)},
       50,
       2,
       std::nullopt},
      {"parent refuses",
       0,
       {},
       {slot_group({2}, 40, 1), slot_group({}, 60, std::nullopt)},
       50,
       2,
       std::nullopt},
      {"grandparent refuses",
       0,
       {},
       {slot_group({2}, 40, 1), slot_group({}, 40, 2), slot_group({}, 60, std::nullopt)},
       50,
       2,
       std::nullopt},
      {"invalid parent ends the chain", 0, {}, {slot_group({2}, 40, 9)}, 50, 2, 2},
      {"cyclic chain refuses",
       0,
       {},
       {slot_group({2}, 40, 1), slot_group({}, 40, 0)},
       50,
       2,
       std::nullopt},
      {"group gates the slot, not the layer",
       0,
       {{1, 0}, {1, 1}, {1, 4}},
       {slot_group({4}, 60, std::nullopt)},
       50,
       2,
       4},
  };
  for (const SlotCase& c : cases) {
    NameplateBundle bundle = slot_bundle();
    bundle.groups = c.groups;
    NameplateVariant variant;
    variant.layers = c.slot_map;
    std::array<LayerChannelState, 32> channels{};
    // Only layer 4 has a state unlike the default, so the cases that map slot 2 to layer 4 fail if
    // the state is taken by slot number.
    channels[4] = LayerChannelState::pack(3, -2, 7, 9, true);
    const std::optional<ChosenSlot> chosen =
        choose_slot(bundle, variant, c.width, channels, c.disabled, c.slot);
    // Fatal, because the lines below read the expected layer, which is empty when no slot should
    // be drawn.
    ASSERT_EQ(chosen.has_value(), c.layer.has_value()) << c.name;
    if (!chosen) continue;
    EXPECT_EQ(chosen->layer, *c.layer) << c.name;
    EXPECT_EQ(chosen->channels, channels[*c.layer]) << c.name;
  }
}

TEST(SlotChoice, ChannelGateReadsTheMappedLayer) {
  NameplateBundle bundle = slot_bundle();
  NameplateVariant variant;
  variant.layers = {{1, 3}};
  std::array<LayerChannelState, 32> channels{};
  channels[3] = LayerChannelState::pack(0, 0, 0, 255, false);
  EXPECT_FALSE(choose_slot(bundle, variant, 0, channels, 0, 0));
  // Slot 3 lies past the one-entry map, so it is layer 3 itself and the same hidden state refuses
  // it.
  EXPECT_TRUE(choose_slot(bundle, variant, 0, channels, 0, 3) == std::nullopt);
  // The two states swap roles: layer 0 is now hidden and layer 3 is not. Slot 0 is drawn again, so
  // its own number is not what selects the state.
  channels[0] = LayerChannelState::pack(0, 0, 0, 255, false);
  channels[3] = LayerChannelState{};
  EXPECT_TRUE(choose_slot(bundle, variant, 0, channels, 0, 0));
}

TEST(SlotChoice, LayersPastThirtyTwoTakeTheResetWord) {
  NameplateBundle bundle;
  for (int i = 0; i < 40; ++i) bundle.layers.push_back(slot_sprite_layer());
  // Every layer is given a hidden state and every disabled bit is set. Slot 35 is still drawn,
  // with a default state, because neither the 32 disabled bits nor the channel words are applied
  // from layer 32 on; slot 31 is the last one they refuse.
  std::vector<LayerChannelState> channels(40, LayerChannelState::pack(1, 1, 1, 1, false));
  const std::optional<ChosenSlot> chosen =
      choose_slot(bundle, NameplateVariant{}, 0, channels, 0xFFFFFFFFU, 35);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->channels, LayerChannelState{});
  EXPECT_FALSE(choose_slot(bundle, NameplateVariant{}, 0, channels, 0, 31));
}

struct ReferenceCase {
  const char* name;
  LayerMask mask;
  std::vector<VariantLayerSlot> slot_map;
  std::uint16_t frame;
  std::uint16_t target_frame;
  std::uint16_t expected;
};

// For a mask the result is frame * cycle + target frame % cycle, with the cycle taken from the
// target's sheet: 3 * 4 + 6 % 4 = 14. A hidden target counts as 0, giving 12, and 20000 * 4 + 2 =
// 80002 is capped to fit 16 bits.
TEST(SlotChoice, ReferenceFrameEncodesTheTargetFrame) {
  const std::vector<ReferenceCase> cases = {
      {"mask on a 4-frame cycle", {0, 3}, {}, 3, 6, 14},
      {"clip keeps the frame", {1, 3}, {}, 3, 6, 3},
      {"rectangle keeps the frame", {2, 3}, {}, 3, 6, 3},
      {"no mask keeps the frame", {kNoMask, 3}, {}, 3, 6, 3},
      {"hidden target counts frame 0", {0, 3}, {{1, 0}, {1, 1}, {1, 2}, {0, 0}}, 3, 6, 12},
      {"target through the slot map", {0, 3}, {{1, 0}, {1, 1}, {1, 2}, {1, 4}}, 3, 6, 13},
      {"target past the layers", {0, 9}, {}, 3, 6, 3},
      {"saturates at 65535", {0, 3}, {}, 20000, 6, 65535},
  };
  for (const ReferenceCase& c : cases) {
    NameplateBundle bundle = slot_bundle();
    bundle.layers[0].mask = c.mask;
    NameplateVariant variant;
    variant.layers = c.slot_map;
    std::array<LayerChannelState, 32> channels{};
    channels[3] = LayerChannelState::pack(0, 0, c.target_frame, 255, true);
    // Used when the slot map sends target slot 3 to layer 4: 5 % 4 = 1, so the result is 3 * 4 + 1
    // = 13.
    channels[4] = LayerChannelState::pack(0, 0, 5, 255, true);
    EXPECT_EQ(reference_frame(bundle, variant, channels, 0, c.frame), c.expected) << c.name;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
