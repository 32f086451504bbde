/*
 * Pins down how a scene's slot list and wearer records change: growing the list by index,
 * resetting one slot and forgetting one wearer. Two fixtures fill a scene with non-default data;
 * the reset and forget tests run their operation on it and read back slots, table handles and
 * stamps. The stamps matter as much as the removed data, because caches such as the rig cache
 * compare them to know when to refill. expect_default_slot is the shared yardstick for a slot that
 * was just grown or just reset.
 */
#include "scene/record/scene_slots.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "util/fault.hpp"
#include "wearer/seed_aliases.hpp"
#include "wearer/signals.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Compares field by field, so a field added to AssetSlot needs its own line here; without one, a
// reset that leaves it behind would still pass. Of the table handle just the flag is checked,
// since a handle whose flag is 0 owns no table.
void expect_default_slot(const AssetSlot& slot) {
  EXPECT_FALSE(slot.play_start);
  EXPECT_FALSE(slot.asset);
  EXPECT_FALSE(slot.part_model);
  EXPECT_TRUE(slot.poses.empty());
  EXPECT_TRUE(slot.bone_matrices.empty());
  EXPECT_FALSE(slot.bone_indices.root || slot.bone_indices.body || slot.bone_indices.head ||
               slot.bone_indices.right_arm || slot.bone_indices.left_arm);
  EXPECT_FALSE(slot.asset_model);
  EXPECT_TRUE(slot.slot_bones.empty());
  EXPECT_TRUE(slot.parent_overrides.empty());
  EXPECT_FALSE(slot.driver_slot);
  EXPECT_EQ(slot.wearer_table.present, 0u);
  EXPECT_FALSE(slot.palette_override);
  EXPECT_EQ(slot.reactions_active, 0u);
  EXPECT_EQ(slot.reactions_fired, 0u);
  EXPECT_EQ(slot.sheet_frames, 1u);
  EXPECT_EQ(slot.sheet_frame_time, 0.2f);
  EXPECT_EQ(slot.scale, 1.0f);
  EXPECT_EQ(slot.molang_budget, 4000u);
  EXPECT_EQ(slot.visible, 1);
  EXPECT_EQ(slot.built_in, 1);
  EXPECT_EQ(slot.animating, 0);
  EXPECT_EQ(slot.pose_ready, 0);
}

TEST(Scene, StartsEmptyWithDefaultSettings) {
  const Scene scene;
  EXPECT_EQ(scene.layout_stamp, 0u);
  EXPECT_EQ(scene.rig_stamp, 0u);
  EXPECT_EQ(scene.light_level, 15.0f);
  EXPECT_EQ(scene.motion, MotionLevel::full);
  EXPECT_EQ(scene.physics.kind, PhysicsKind::all_wearers);
  EXPECT_EQ(scene.rig, RigKind::player);
  EXPECT_EQ(scene.molang_budget, 0u);
  EXPECT_EQ(scene.clock, 0.0);
  EXPECT_FALSE(scene.start_time);
  EXPECT_TRUE(scene.slots.empty());
  EXPECT_FALSE(scene.player_slot);
  EXPECT_FALSE(scene.locators_resolved);
  EXPECT_FALSE(scene.wearers.has_time);
}

TEST(SlotAt, GrowsTheListWithDefaultSlotsUpToTheIndex) {
  Scene scene;
  // Index 5 needs six slots, so five more defaults appear on the way to the one asked for.
  AssetSlot& five = slot_at(scene, 5);
  ASSERT_EQ(scene.slots.size(), 6u);
  EXPECT_EQ(&five, &scene.slots[5]);
  for (const AssetSlot& slot : scene.slots) expect_default_slot(slot);

  five.scale = 3.0f;
  EXPECT_EQ(&slot_at(scene, 2), &scene.slots[2]);
  EXPECT_EQ(scene.slots.size(), 6u);  // a lower index never shrinks the list
  EXPECT_EQ(scene.slots[5].scale, 3.0f);
  EXPECT_EQ(scene.layout_stamp, 0u);  // growing draws nothing new

  // The highest valid index fills the list to its limit, and one more must throw without changing
  // the size. The reference five is not used from here on, since growth may move the slots.
  slot_at(scene, kMostSceneSlots - 1);
  EXPECT_EQ(scene.slots.size(), kMostSceneSlots);
  EXPECT_THROW(slot_at(scene, kMostSceneSlots), Fault);
  EXPECT_EQ(scene.slots.size(), kMostSceneSlots);
}

// A scene whose slot 1 holds a bundle, a part model and a live wearer table.
struct InstalledScene {
  // Member initializers run before this body, so bundle is already set when the slot takes its
  // share of it. The values written differ from the defaults, so a field that reset_slot misses
  // fails expect_default_slot.
  InstalledScene() {
    AssetSlot& slot = slot_at(scene, 1);
    slot.asset = InstalledAsset{bundle};
    slot.part_model = GeometryModel{};
    slot.part_model->bones.resize(2);
    slot.poses.resize(2);
    slot.scale = 2.0f;
    slot.visible = 0;
    slot.play_start = 1.5;
    // std::get throws if registration returned its other alternative, so a failed setup stops here
    // instead of leaving a meaningless handle.
    table = std::get<WearerTableId>(register_wearer_table(scene.wearers, {.variables = 1}));
    slot.wearer_table = {1, table.index, table.generation};
  }

  Scene scene;
  std::shared_ptr<const CosmeticBundle> bundle = std::make_shared<CosmeticBundle>();
  WearerTableId table;
};

TEST(ResetSlot, EmptiesTheSlotReleasingItsTableAndBundle) {
  InstalledScene installed;
  Scene& scene = installed.scene;
  // Start values other than 0 show that a reset adds one to each stamp and does not assign it.
  scene.layout_stamp = 7;
  scene.rig_stamp = UINT32_MAX;
  reset_slot(scene, 1);
  EXPECT_EQ(scene.layout_stamp, 8u);
  EXPECT_EQ(scene.rig_stamp, 0u);  // stamps wrap
  ASSERT_EQ(scene.slots.size(), 2u);
  expect_default_slot(scene.slots[1]);
  // The fixture keeps its own copy of the id, so this lookup shows that the table itself was
  // released, not merely that the slot's handle was cleared.
  EXPECT_EQ(find_wearer_table(scene.wearers, installed.table), nullptr);
  EXPECT_EQ(installed.bundle.use_count(), 1);  // the slot's reference is gone
}

// A slot owns a table when its flag is set and its generation matches the entry. The first case
// clears the flag while index and generation still match; the second keeps the flag but leaves an
// outdated generation. In both, reset_slot must empty the slot and release nothing.
TEST(ResetSlot, LeavesTablesAHandleDoesNotOwn) {
  struct Case {
    const char* name;
    bool present;
    bool stale;  // the table was released and its entry reused by another table
  };
  const Case cases[] = {
      {"not present", false, false},
      {"stale generation", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstalledScene installed;
    Scene& scene = installed.scene;
    // The table that must survive the reset: the slot's own in the first case, the newcomer in its
    // entry in the second.
    WearerTableId live = installed.table;
    if (c.stale) {
      release_wearer_table(scene.wearers, installed.table);
      live = std::get<WearerTableId>(register_wearer_table(scene.wearers, {}));
      // Without reuse of the same entry the old handle could not be mistaken for the new table,
      // and the case would prove nothing.
      ASSERT_EQ(live.index, installed.table.index);
    }
    scene.slots[1].wearer_table.present = c.present ? 1 : 0;
    reset_slot(scene, 1);
    EXPECT_NE(find_wearer_table(scene.wearers, live), nullptr);
    expect_default_slot(scene.slots[1]);
  }
}

TEST(ResetSlot, ClearsThePlayerSlotItNames) {
  struct Case {
    const char* name;
    std::uint32_t player_slot;
    std::size_t reset;
    bool player_slot_kept;
  };
  // The last row names index 9 in a list of two: the player slot is cleared by comparing numbers,
  // whether or not such a slot exists.
  const Case cases[] = {
      {"the player slot", 1, 1, false},
      {"another slot", 0, 1, true},
      {"past the list, named by the player slot", 9, 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstalledScene installed;
    Scene& scene = installed.scene;
    scene.player_slot = c.player_slot;
    reset_slot(scene, c.reset);
    EXPECT_EQ(scene.player_slot.has_value(), c.player_slot_kept);
    EXPECT_EQ(scene.slots.size(), 2u);  // a reset never grows the list
    EXPECT_EQ(scene.layout_stamp, 1u);
    EXPECT_EQ(scene.rig_stamp, 1u);
  }
}

TEST(ResetSlot, PastTheListOnlyMovesTheStamps) {
  InstalledScene installed;
  Scene& scene = installed.scene;
  // Three resets move each stamp from 0 to 3, although the second finds an empty slot and the
  // third lies past the two slots.
  reset_slot(scene, 1);
  reset_slot(scene, 1);  // an empty slot again: nothing left to release
  reset_slot(scene, 200);
  EXPECT_EQ(scene.layout_stamp, 3u);
  EXPECT_EQ(scene.rig_stamp, 3u);
  EXPECT_EQ(scene.slots.size(), 2u);
}

constexpr std::uint64_t kForgotten = 7;
constexpr std::uint64_t kOther = 8;

// Two wearers (and a third) with effect colours, fired effects, rows, overrides and seed aliases.
struct WearerScene {
  WearerScene() {
    table = std::get<WearerTableId>(register_wearer_table(scene.wearers, {}));
    for (const std::uint64_t wearer : {kOther, kForgotten}) {
      refresh_wearer_row(scene.wearers, table, wearer);
      set_signal_override(scene.wearers, wearer, 3, 1.0f);
    }
    set_seed_alias(scene.wearers.seed_aliases, kForgotten, kOther);
    set_seed_alias(scene.wearers.seed_aliases, kOther, kForgotten);
    // The colorway records the insertion position: wearer 1 gets 0, kForgotten 1 and kOther 2.
    // With the forgotten wearer in the middle, the survivors 0 and 2 show that removal keeps their
    // order.
    for (const std::uint64_t wearer : {std::uint64_t{1}, kForgotten, kOther}) {
      EffectColors colors;
      colors.has_colorway = 1;
      colors.colorway = static_cast<std::int64_t>(scene.effect_colors.size());
      colors.wearer_id = wearer;
      scene.effect_colors.set(colors);
    }
    // The forgotten wearer's effects, 0 and 2, alternate with the others', so a removal that stops
    // at the first match or reorders the rest is caught; 1 and 3 must remain.
    scene.fired_effects = {{.wearer_id = kForgotten, .effect = 0},
                           {.wearer_id = kOther, .effect = 1},
                           {.wearer_id = kForgotten, .effect = 2},
                           {.wearer_id = 1, .effect = 3}};
  }

  Scene scene;
  WearerTableId table;
};

TEST(ForgetWearer, RemovesEveryTraceOfTheWearerAndKeepsTheOthersInOrder) {
  WearerScene fixture;
  Scene& scene = fixture.scene;
  EXPECT_TRUE(forget_wearer(scene, kForgotten));

  const std::vector<EffectColors> colors(scene.effect_colors.begin(), scene.effect_colors.end());
  ASSERT_EQ(colors.size(), 2u);
  EXPECT_EQ(colors[0].colorway, 0);
  EXPECT_EQ(colors[1].colorway, 2);
  EXPECT_EQ(scene.effect_colors.find(kForgotten), nullptr);
  ASSERT_EQ(scene.fired_effects.size(), 2u);
  EXPECT_EQ(scene.fired_effects[0].effect, 1);
  EXPECT_EQ(scene.fired_effects[1].effect, 3);
  EXPECT_FALSE(find_wearer_row(scene.wearers, fixture.table, kForgotten));
  EXPECT_TRUE(find_wearer_row(scene.wearers, fixture.table, kOther));
  EXPECT_EQ(scene.wearers.overrides.find(kForgotten), nullptr);
  EXPECT_NE(scene.wearers.overrides.find(kOther), nullptr);
  // Only the pair of the forgotten wearer goes; the one naming it as the seed stays.
  EXPECT_EQ(scene.wearers.seed_aliases, (std::vector<SeedAlias>{{kOther, kForgotten}}));

  // The tone cache refills: it holds the forgotten wearer's colours.
  EXPECT_EQ(scene.palette_stamp, 1u);
}

TEST(ForgetWearer, OfAnUnknownWearerChangesNothing) {
  WearerScene fixture;
  Scene& scene = fixture.scene;
  // Wearer 99 has no record of any kind. The false result goes with an unmoved palette stamp, so a
  // pointless call does not force the tone cache to refill.
  EXPECT_FALSE(forget_wearer(scene, 99));
  EXPECT_EQ(scene.effect_colors.size(), 3u);
  EXPECT_EQ(scene.fired_effects.size(), 4u);
  EXPECT_EQ(scene.wearers.overrides.records().size(), 2u);
  EXPECT_EQ(scene.wearers.seed_aliases.size(), 2u);
  EXPECT_EQ(scene.palette_stamp, 0u);
  EXPECT_TRUE(find_wearer_row(scene.wearers, fixture.table, kForgotten));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
