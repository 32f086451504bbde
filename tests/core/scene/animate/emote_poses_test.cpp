/*
 * Checks how apply_emote_poses turns the emote state of a slot into final bone poses. The player's
 * bones are scaled by the weight and the emote's own bones, kept in the asset model, by the fade.
 * The same call marks the animated bones, moves the root for a role and hangs the head and arms on
 * a turned body. It changes poses in place, so each case calls show first to put back the state
 * and the poses.
 */
#include "scene/animate/emote_poses.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/scene/emote_test_support.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using test::kBow;
using test::kWave;

// The order is rotation, position, scale.
const PoseAccumulator kMoved{{10, 20, 30}, {1, 2, 3}, {3, 3, 0.5f}};

void show(AssetSlot& slot, float weight, float fade, std::vector<std::uint64_t> animations,
          EmotePlacement placement = {}) {
  slot.emote.present = 1;
  slot.emote.weight = weight;
  slot.emote.fade = fade;
  slot.emote.active_animations = std::move(animations);
  slot.emote.placement = placement;
  // Both lists are reset, the player's and the emote's own, since an earlier call has already
  // weighed them.
  for (PoseAccumulator& pose : slot.poses) pose = kMoved;
  for (PoseAccumulator& pose : slot.asset_model->poses) pose = kMoved;
}

TEST(EmotePoses, TheEmoteWeighsThePlayerAndFadesItsOwnBones) {
  Scene scene = test::player_emote_scene(test::waving_emote());
  AssetSlot& slot = scene.slots[1];
  ASSERT_TRUE(slot.asset_model);
  // Weight and fade differ on purpose, so that using one in place of the other would show in the
  // results.
  show(slot, 0.5f, 0.25f, {kWave});
  apply_emote_poses(slot, true);

  // Rotation and position shrink towards 0 but scale moves towards 1. At one half, 3 becomes 1 + 2
  // * 0.5 = 2 and 0.5 becomes 0.75; at one quarter they become 1.5 and 0.875.
  const PoseAccumulator half{{5, 10, 15}, {0.5f, 1, 1.5f}, {2, 2, 0.75f}};
  const PoseAccumulator quarter{{2.5f, 5, 7.5f}, {0.25f, 0.5f, 0.75f}, {1.5f, 1.5f, 0.875f}};
  for (const PoseAccumulator& pose : slot.poses) EXPECT_EQ(pose, half);
  EXPECT_EQ(slot.asset_model->poses.at(0), quarter);
  EXPECT_EQ(slot.animating, 1);
  // "wave" moves the right arm of the player (and the halo, which is the emote's own).
  std::vector<std::uint8_t> animated(slot.part_model->bones.size(), 0);
  animated.at(*slot.bone_indices.right_arm) = 1;
  EXPECT_EQ(slot.emote.animated_bones, animated);
  EXPECT_TRUE(slot.parent_overrides.empty());
  EXPECT_FALSE(slot.emote.placed_bone);
}

TEST(EmotePoses, WithoutWeightOrStateTheEmotesOwnBonesAreHidden) {
  Scene scene = test::player_emote_scene(test::waving_emote());
  AssetSlot& slot = scene.slots[1];
  for (const bool present : {true, false}) {
    // The fade is 1, so it is the missing weight or state that hides the emote's bones. With a
    // state the player is still weighed, down to rest, and the slot counts as animating even at
    // weight 0.
    show(slot, 0.0f, 1.0f, {kWave});
    slot.emote.present = present ? 1 : 0;
    slot.animating = 0;
    apply_emote_poses(slot, true);
    EXPECT_EQ(slot.asset_model->poses.at(0).scale, (std::array<float, 3>{0, 0, 0})) << present;
    // Without a state the player keeps its pose.
    EXPECT_EQ(slot.poses.at(0) == kMoved, !present) << present;
    EXPECT_EQ(slot.animating, present ? 1 : 0) << present;
  }
}

TEST(EmotePoses, ARolePlacesTheRootOnce) {
  Scene scene = test::player_emote_scene(test::waving_emote());
  AssetSlot& slot = scene.slots[1];
  const std::uint32_t root = *slot.bone_indices.root;
  // The placement reads valid, x, y, z, yaw in blocks and degrees. A block is 16 pixels and z
  // changes sign, so 3 blocks become -48 pixels, and weight 0.5 halves that to -24.
  show(slot, 0.5f, 1.0f, {kWave}, {1, 1.0f, 2.0f, 3.0f, 90.0f});
  apply_emote_poses(slot, true);
  // Weighed first, then moved by half of (16, 32, -48) pixels and turned by half of 90 degrees.
  EXPECT_EQ(slot.poses[root].position, (std::array<float, 3>{0.5f + 8, 1 + 16, 1.5f - 24}));
  EXPECT_EQ(slot.poses[root].rotation, (std::array<float, 3>{5, 10 + 45, 15}));
  EXPECT_EQ(slot.emote.animated_bones[root], 1);
  EXPECT_EQ(slot.emote.placed_bone, std::optional<std::uint32_t>(root));

  // An invalid placement moves nothing.
  show(slot, 0.5f, 1.0f, {kWave}, {0, 1.0f, 2.0f, 3.0f, 90.0f});
  apply_emote_poses(slot, true);
  EXPECT_EQ(slot.poses[root].position, (std::array<float, 3>{0.5f, 1, 1.5f}));
  EXPECT_EQ(slot.emote.animated_bones[root], 0);
  EXPECT_FALSE(slot.emote.placed_bone);
}

TEST(EmotePoses, ATurnedBodyCarriesTheHeadAndArms) {
  Scene scene = test::player_emote_scene(test::waving_emote());
  AssetSlot& slot = scene.slots[1];
  const PartBoneIndices& bones = slot.bone_indices;
  const std::uint32_t body = *bones.body;
  using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  const Pairs carried{{*bones.head, body}, {*bones.right_arm, body}, {*bones.left_arm, body}};
  // Reduces the overrides to plain pairs that can be compared as a list; their order counts: head,
  // right arm, left arm.
  auto overrides = [&](const AssetSlot& s) {
    Pairs pairs;
    for (const ParentOverride& o : s.parent_overrides) pairs.emplace_back(o.bone, o.parent);
    return pairs;
  };
  struct Case {
    const char* what;
    bool present;
    float weight;
    std::vector<std::uint64_t> active;
    bool player_slot;
    bool carried;
  };
  // With a state, the active animations decide and the weight must be above 0, whichever slot it
  // is. The player_slot argument matters only without a state.
  const Case cases[] = {
      {"bowing", true, 0.5f, {kBow}, true, true},
      {"bowing on another slot", true, 0.5f, {kBow}, false, true},
      {"bowing without weight", true, 0.0f, {kBow}, true, false},
      {"waving", true, 0.5f, {kWave}, true, false},
      // Without a state, any animation of the slot that moves the body counts.
      {"no state, player slot", false, 0.0f, {}, true, true},
      {"no state, another slot", false, 0.0f, {}, false, false},
  };
  for (const Case& c : cases) {
    show(slot, c.weight, 1.0f, c.active);
    slot.emote.present = c.present ? 1 : 0;
    // Each case starts with a leftover override, so an empty result proves that the old list is
    // cleared and not just left alone.
    slot.parent_overrides = {{9, 0}};  // last wearer's
    apply_emote_poses(slot, c.player_slot);
    EXPECT_EQ(overrides(slot), c.carried ? carried : Pairs{}) << c.what;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
