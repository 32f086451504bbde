/*
 * Checks how a slot's emote and a pet's hold are worked out from a frame and from the wearer's row
 * in the slot's table. The tests build a scene, fetch the row at the scene's clock and hand it on
 * together with the frame and the resolved play. What has to last from one frame to the next is
 * kept in the row, so a fade can still begin once the play is gone. The row is fetched again
 * whenever the clock moves.
 */
#include "scene/animate/slot_emote.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "core/scene/emote_test_support.hpp"
#include "scene/animate/emote_machine.hpp"
#include "scene/animate/emote_roles.hpp"
#include "wearer/signals.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr std::uint64_t kWearer = 42;
// Index into the owner query values that row_of passes on; the other values stay zero.
constexpr std::size_t kIsMoving = 16;

// An emote with two roles whose first clip reads both role variables.
SharedCosmeticBundle role_emote() {
  // Role 1, "follow", shifts its wearer by 1 on x and turns by 90 degrees, which the expected
  // placement below is computed from. The pre_animation line names both role variables so that
  // find_role_variables has ids to return.
  return test::bundle_with(
      "emote",
      R"("rules":{"allow_walking":false},"fallback":"bow",)"
      R"("roles":[{"id":"lead","animation":"wave"},)"
      R"({"id":"follow","animation":"bow","offset":[1,0,0],"yaw":90}])",
      "",
      R"("wave":{"animation_length":1.0,"pre_animation":["v.x = v.emote_role + v.emote_fallback;"],)"
      R"("bones":{"rightArm":{"rotation":[0,0,90]}}},)"
      R"("bow":{"animation_length":1.0,"bones":{"body":{"rotation":[30,0,0]}}})");
}

// The wearer's row of the slot at the scene's clock, with the given signals.
struct SlotRow {
  WearerRowView row;
  RowAreas areas;
};

// The tables move to the scene's clock before the signals are written, so the row's times belong
// to the current frame. The slot needs an installed asset, because its record sections decide how
// the row is divided. A wearer without a row throws here.
SlotRow row_of(Scene& scene, std::size_t slot, bool moving) {
  advance_wearer_tables(scene.wearers, scene.clock);
  std::array<float, kOwnerQueryCount> values{};
  values[kIsMoving] = moving ? 1.0f : 0.0f;
  const SlotWearerTable& table = scene.slots[slot].wearer_table;
  const std::optional<WearerRowView> row =
      update_wearer_signals(scene.wearers, {table.index, table.generation}, kWearer, values, 0);
  if (!row) throw Fault("no row");
  return {*row, row_areas(*row, scene.slots[slot].asset->record_sections)};
}

// Leaving out the play stands for a wearer who plays nothing. The wearer is the one row_of uses,
// so frame and row belong together.
FrameInput frame_of(std::optional<FramePlay> play, std::optional<FrameRole> role = {}) {
  FrameInput frame;
  frame.play = play;
  frame.role = role;
  frame.wearer_id = kWearer;
  return frame;
}

TEST(SlotEmote, AnEmoteSlotRunsItsMachineOverTheWearersRow) {
  Scene scene = test::player_emote_scene(role_emote());
  AssetSlot& slot = scene.slots[1];
  scene.clock = 5.0;
  const FrameInput frame = frame_of(FramePlay{test::kWave, 0.5}, FrameRole{{2, 0, 3, 0}, 1});
  const std::optional<SlotPlay> play = slot_play(scene, play_targets(scene), 1, frame);
  ASSERT_TRUE(play);
  SlotRow row = row_of(scene, 1, true);
  ASSERT_EQ(row.areas.emote_entry.size(), kEmoteEntryFloats);
  ASSERT_NE(row.areas.fade_out, nullptr);

  slot.emote.placement = {1, 9, 9, 9, 9};  // the last wearer's
  reset_emote_state(slot);
  EXPECT_FALSE(slot.emote.rules.allow_walking);
  EXPECT_EQ(slot.emote.placement, EmotePlacement{});
  const EmoteStateInput input = slot_emote_input(slot, frame, play, row.areas, 0.5f);
  EXPECT_EQ(input.kind, EmoteInputKind::playing);
  EXPECT_EQ(input.animation, test::kWave);
  // The row was fetched as moving and the rules forbid walking, hence both flags.
  EXPECT_EQ(input.flags, kEmoteInterrupted | kEmoteStopMoving);
  // The anchor (2, 0, 3) with yaw 0 plus the role's offset (1, 0, 0) and yaw 90 gives (3, 0, 3)
  // and 90.
  EXPECT_EQ(input.placement, (EmotePlacement{1, 3, 0, 3, 90}));
  const CosmeticBundle& bundle = *slot.asset->shared_bundle;
  const RoleVariableIds ids = find_role_variables(bundle.molang);
  ASSERT_TRUE(ids.role && ids.fallback);
  // slot_emote_input also writes to the row: the role variable now holds the role's index, 1.
  EXPECT_EQ(row.areas.variables[*ids.role], 1.0f);
  EXPECT_EQ(row.areas.variables[*ids.fallback], 0.0f);
  EXPECT_EQ(row.areas.emote_entry[kEmoteEntryMissingVariable], 0.0f);
  // Stores the play in the row's entry. The fade below has no other source for the clip, since its
  // frame and play are empty and the slot has been reset.
  write_emote_state(input, true, 0.0f, slot.asset->animation_list, row.areas.emote_entry,
                    slot.emote, EmotePlayDescription::played_clip(input.animation));
  EXPECT_EQ(slot.emote.weight, 1.0f);

  // The play stops: the emote fades out from the row's entry.
  scene.clock = 5.1;
  row = row_of(scene, 1, false);
  reset_emote_state(slot);
  const EmoteStateInput fading = slot_emote_input(slot, frame_of(std::nullopt), std::nullopt,
                                                  row.areas, row.row.relative_time);
  EXPECT_EQ(fading.kind, EmoteInputKind::fading_out);
  EXPECT_EQ(fading.animation, test::kWave);
  EXPECT_EQ(fading.flags, 0u);
}

TEST(SlotEmote, OtherSlotsHaveNoEmoteAndTheDefaultRules) {
  Scene scene = test::player_emote_scene(role_emote());
  ASSERT_FALSE(install_asset(scene, 2, test::full_bundle("pet"), false));
  scene.slots[2].emote.rules.allow_walking = true;
  reset_emote_state(scene.slots[2]);
  EXPECT_EQ(scene.slots[2].emote.rules, EmoteRules{});
  const FrameInput frame = frame_of(FramePlay{0, 0.5});
  SlotRow row = row_of(scene, 2, true);
  // Both the frame and the play argument are filled, so the result comes from the kind of slot and
  // not from a missing play.
  EXPECT_EQ(slot_emote_input(scene.slots[2], frame, SlotPlay{}, row.areas, 0.5f).kind,
            EmoteInputKind::nothing);
}

TEST(SlotEmote, APetInARoleHoldsItsWearerAndLetsGoAfterThePlay) {
  Scene scene = test::player_emote_scene(role_emote());
  ASSERT_FALSE(install_asset(scene, 2, test::full_bundle("pet"), false));
  const AssetSlot& pet = scene.slots[2];
  scene.clock = 5.0;
  // The pet's first role: "a" of the nap, 0.4 blocks to the wearer's left, turned by 90 degrees.
  const FrameInput frame = frame_of(FramePlay{0, 1.0}, FrameRole{{2, 0, 3, 0}, 0});
  const std::optional<SlotPlay> play = slot_play(scene, play_targets(scene), 2, frame);
  ASSERT_TRUE(play && play->pet_role);
  SlotRow row = row_of(scene, 2, false);
  ASSERT_EQ(row.areas.play_record.size(), kPlayRecordFloats);
  // The slot is const here, so whatever the later fade starts from has to be kept in the row's
  // areas.
  const HoldRecord held = slot_pet_hold(pet, frame, play, row.areas, 0.0f, 0.0f);
  EXPECT_EQ(held.valid, 1u);
  EXPECT_EQ(held.weight, 1.0f);
  // The transform is three rows of four, so 3 and 11 are the x and z of the translation: 2 - 0.4 =
  // 1.6, and 3. Index 2 is the sine of the turn, sin(-90) = -1.
  EXPECT_NEAR(held.transform[3], 1.6f, 1e-5f);
  EXPECT_NEAR(held.transform[11], 3.0f, 1e-5f);
  EXPECT_NEAR(held.transform[2], -1.0f, 1e-5f);  // turned by -90 degrees about y

  // Without the role the hold fades out over the next frames.
  scene.clock = 5.07;
  row = row_of(scene, 2, false);
  const FrameInput alone = frame_of(FramePlay{0, 1.07});
  EXPECT_EQ(slot_pet_hold(pet, alone, slot_play(scene, play_targets(scene), 2, alone), row.areas,
                          std::nullopt, 0.0f)
                .weight,
            1.0f);
  // A step of 0.07 takes away half the weight, and the fade goes on although the play itself is
  // now gone too.
  EXPECT_NEAR(slot_pet_hold(pet, alone, std::nullopt, row.areas, std::nullopt, 0.07f).weight, 0.5f,
              1e-5f);
  // A slot that is no pet holds nothing.
  EXPECT_EQ(slot_pet_hold(scene.slots[1], frame, play, row.areas, 0.0f, 0.0f).valid, 0u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
