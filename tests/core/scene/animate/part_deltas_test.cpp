/*
 * Checks write_part_deltas, which turns the host's pose of a game part and the emote's bone poses
 * into ten floats: differences for position and rotation, factors for scale, and a weight.
 * emote_scene prepares everything that call reads: part input, emote state, bone poses, then
 * apply_emote_poses and refresh_rig_cache. The tests change that scene, write the deltas and
 * compare them with delta_to, which works out the expected floats from the same input_of. The last
 * test checks decompose_pose as the inverse of pose_matrix, because the turned body's test relies
 * on it.
 */
#include "scene/animate/part_deltas.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/scene/emote_test_support.hpp"
#include "core/scene/pose_test_support.hpp"
#include "scene/animate/emote_machine.hpp"
#include "scene/animate/emote_poses.hpp"
#include "scene/record/scene_registrations.hpp"
#include "scene/rig/rig_cache.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using test::kBow;
using test::kWave;

constexpr float kNear = 1e-4f;
// The order matters: part_of returns an index into this list, and the tests use it for
// scene.game_parts and scene.part_deltas, so it has to match the ids game_part_id gives out in
// emote_scene.
const std::vector<std::string> kParts = {"head", "body", "rightArm", "leftArm", "rightLeg"};

// The rest pivot of each part, in the host's part frame, and a pose off it.
std::array<float, kGamePartInputFloats> input_of(std::size_t part) {
  const float p = static_cast<float>(part);
  // Example for part 2, rightArm: pivot (2, 20, 1), position (2.5, 18, 1.5), rotation (0.1, -0.4,
  // 0.05) in radians, scale (1, 2, 0.5). The pose is off rest in position, rotation and scale, so
  // a part blended to rest can be told from one that kept the host's pose.
  return {p,        24.0f - 2.0f * p,
          1.0f,  // rest pivot
          p + 0.5f, 22.0f - 2.0f * p,
          1.5f,  // position
          0.1f,     -0.2f * p,
          0.05f,  // rotation
          1.0f,     2.0f,
          0.5f};  // scale
}

// The player slot's emote shown at full weight with the given animations, after its poses were
// applied as the animation step does; every game part has input and is present.
Scene emote_scene(const std::string& members, std::vector<std::uint64_t> active,
                  float weight = 1.0f) {
  Scene scene = test::player_emote_scene(test::waving_emote(members));
  for (const std::string& name : kParts) {
    const std::size_t part = game_part_id(scene, name);
    scene.game_part_inputs[part] = {1, input_of(part)};
    scene.game_parts[part].present = 1;
  }
  AssetSlot& slot = scene.slots[1];
  slot.emote.present = 1;
  slot.emote.weight = weight;
  slot.emote.fade = 1.0f;
  slot.emote.flags = kEmoteVisible | kEmoteInterrupted | kEmoteStopMoving;
  slot.emote.rules = slot_emote_rules(slot);
  slot.emote.active_animations = std::move(active);
  // Three bones are turned whichever animation is active. With kWave the head and body must still
  // get no delta, which shows that a pose alone does not move a part; its bone has to be animated
  // too.
  for (PoseAccumulator& pose : slot.poses) pose = {};
  slot.poses.at(*slot.bone_indices.right_arm).rotation = {0, 0, 90};
  slot.poses.at(*slot.bone_indices.head).rotation = {-20, 0, 0};
  slot.poses.at(*slot.bone_indices.body).rotation = {30, 0, 0};
  // The emote's weight, rules and bone poses have to be in place before this call, and the rig
  // cache is refreshed last so that it sees the finished slot.
  apply_emote_poses(slot, true);
  refresh_rig_cache(scene);
  return scene;
}

// The name must be one of kParts; any other gives 5, one past the last part.
std::size_t part_of(const std::string& name) {
  return static_cast<std::size_t>(std::find(kParts.begin(), kParts.end(), name) - kParts.begin());
}

void expect_delta(const PartDelta& actual, const PartDelta& expected, const std::string& what) {
  for (std::size_t i = 0; i < kPartDeltaFloats; ++i) {
    EXPECT_NEAR(actual[i], expected[i], kNear) << what << ", float " << i;
  }
}

// The delta of a part whose composed pose is `pose`.
PartDelta delta_to(std::size_t part, const std::array<float, 9>& pose, float weight) {
  const auto input = input_of(part);
  PartDelta delta;
  for (std::size_t i = 0; i < 6; ++i) delta[i] = pose[i] - input[3 + i];
  // Scale is a factor, not a difference, so the host's scale must not be zero. For the right arm
  // going to rest, the position floats are (-0.5, 2, -0.5) and the scale floats 1 / 1, 1 / 2 and 1
  // / 0.5, that is (1, 0.5, 2).
  for (std::size_t i = 6; i < 9; ++i) delta[i] = pose[i] / input[3 + i];
  delta[9] = weight;
  return delta;
}

TEST(PartDeltas, WithoutAnEmoteOnThePlayerSlotThereAreNone) {
  Scene emote = emote_scene("", {kWave});
  Scene plain;
  install_part(plain, 0, baked_player_model(false), 1, 1, 0.2f);
  plain.player_slot = 0;
  Scene item = test::player_emote_scene(test::bundle_with("item", ""));
  for (Scene* scene : {&plain, &item, &emote}) {
    // Registers a game part in the two scenes that have none yet, so that the empty result comes
    // from the lack of an emote and not from a lack of parts.
    if (scene != &emote) game_part_id(*scene, "head");
    scene->part_deltas.assign(3, PartDelta{});  // the last wearer's
    scene->emote_play = 99;
  }
  // The emote stays in its slot, but no slot is the player's any more. The loop refreshes the rig
  // cache again because emote_scene did so before this change.
  emote.player_slot.reset();
  for (Scene* scene : {&plain, &item, &emote}) {
    refresh_rig_cache(*scene);
    write_part_deltas(*scene);
    EXPECT_TRUE(scene->part_deltas.empty());
    EXPECT_EQ(scene->emote_play, 0u);
  }
}

TEST(PartDeltas, OnlyThePartsTheEmoteMovesGetADelta) {
  Scene scene = emote_scene("", {kWave});
  scene.game_parts[part_of("leftArm")].present = 0;  // no input in this frame
  // A matrix with a scale of 2 and no translation, unlike what the part's input would give, so any
  // write to it shows.
  const Affine untouched{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0};
  scene.game_parts[part_of("leftArm")].transform = untouched;
  write_part_deltas(scene);

  EXPECT_EQ(scene.emote_play, kEmoteVisible | kEmoteInterrupted | kEmoteStopMoving);
  ASSERT_EQ(scene.part_deltas.size(), kParts.size());
  for (const char* name : {"head", "body", "leftArm", "rightLeg"}) {
    EXPECT_EQ(scene.part_deltas[part_of(name)], kDefaultPartDelta) << name;
  }
  // The waving arm blends to its rest pose and takes the emote's turn.
  const std::size_t arm = part_of("rightArm");
  const auto in = input_of(arm);
  // At weight 1 nothing of the host's pose is left: the arm sits on its pivot with scale 1 and
  // only the emote's 90 degrees about z. The z rotation in the delta is therefore 1.5708 - 0.05 =
  // 1.5208.
  const std::array<float, 9> waved{in[0], in[1], in[2], 0, 0, 90 * kDegreesToRadiansF, 1, 1, 1};
  expect_delta(scene.part_deltas[arm], delta_to(arm, waved, 1.0f), "rightArm");
  test::expect_near(scene.game_parts[arm].transform,
                    game_part_transform({in[0], in[1], in[2]}, PartPose{waved}), "rightArm", kNear);
  // Unmoved parts keep the host's pose, parts without input this frame their transform.
  const std::size_t head = part_of("head");
  const auto head_in = input_of(head);
  test::expect_near(scene.game_parts[head].transform,
                    game_part_transform({head_in[0], head_in[1], head_in[2]},
                                        PartPose{head_in.data() + 3, kPartPoseFloats}),
                    "head", kNear);
  EXPECT_EQ(scene.game_parts[part_of("leftArm")].transform, untouched);
}

TEST(PartDeltas, VanillaPoseAndAbsoluteHeadChooseWhatBlendsToRest) {
  // A nod of the head together with the wave of the right arm.
  struct Case {
    const char* what;
    std::string rules;
    bool head_blends;
    bool arm_blends;
  };
  const Case cases[] = {
      {"default rules", "", true, true},
      {"vanilla pose, absolute head", R"("rules":{"allow_vanilla_pose":true,"absoluteHead":true})",
       true, false},
      {"vanilla pose alone", R"("rules":{"allow_vanilla_pose":true,"absoluteHead":false})", false,
       false},
  };
  for (const Case& c : cases) {
    Scene scene = emote_scene(c.rules, {kWave});
    AssetSlot& slot = scene.slots[1];
    // kWave leaves the head's bone unanimated, which would give the head the default delta in
    // every case. Marking the bone by hand makes its turn of -20 degrees count.
    slot.emote.animated_bones.at(*slot.bone_indices.head) = 1;
    write_part_deltas(scene);
    for (const auto& [name, blends, turn] :
         {std::tuple{"head", c.head_blends, std::array<float, 3>{-20, 0, 0}},
          std::tuple{"rightArm", c.arm_blends, std::array<float, 3>{0, 0, 90}}}) {
      const std::size_t part = part_of(name);
      const auto in = input_of(part);
      std::array<float, 9> pose{};
      for (std::size_t i = 0; i < 3; ++i) {
        // Blending replaces the host's pose with rest before the emote's turn is added; otherwise
        // the turn goes on top of the host's pose. For the arm's z rotation that is 0 + 1.5708
        // against 0.05 + 1.5708 = 1.6208.
        pose[i] = blends ? in[i] : in[3 + i];
        pose[3 + i] = (blends ? 0.0f : in[6 + i]) + turn[i] * kDegreesToRadiansF;
        pose[6 + i] = blends ? 1.0f : in[9 + i];
      }
      expect_delta(scene.part_deltas[part], delta_to(part, pose, 1.0f),
                   std::string(c.what) + ", " + name);
    }
  }
}

TEST(PartDeltas, ATurnedBodyTakesTheOtherPartsButNotTheHeadAndArms) {
  Scene scene = emote_scene("", {kBow}, 0.5f);
  ASSERT_FALSE(scene.slots[1].parent_overrides.empty());
  write_part_deltas(scene);

  const std::size_t body = part_of("body");
  const auto body_in = input_of(body);
  // Half way to rest, then turned by the bow's 30 degrees about x, weighed by the emote's half
  // already; turned once, not twice.
  std::array<float, 9> bowed{};
  // With the body's input this gives position (1.25, 21, 1.25), rotation (0.05, -0.1, 0.025) and
  // scale (1, 1.5, 0.75). The bow's 15 degrees, 0.2618, then bring the x rotation to 0.3118.
  for (std::size_t i = 0; i < 3; ++i) {
    bowed[i] = body_in[3 + i] + 0.5f * (body_in[i] - body_in[3 + i]);
    bowed[3 + i] = body_in[6 + i] * 0.5f;
    bowed[6 + i] = body_in[9 + i] + 0.5f * (1.0f - body_in[9 + i]);
  }
  const float bow = 15 * kDegreesToRadiansF;
  bowed[3] += bow;
  expect_delta(scene.part_deltas[body], delta_to(body, bowed, 0.5f), "body");

  // The leg follows the body's move from its base pose to its bowed pose.
  const std::array<float, 9> base{bowed[0], bowed[1], bowed[2], bowed[3] - bow, bowed[4],
                                  bowed[5], bowed[6], bowed[7], bowed[8]};
  // Undoing the base pose and applying the bowed one leaves the bare turn about the body's
  // position. The inverse exists because none of the base scales, 1, 1.5 and 0.75, is zero.
  const Affine turn = compose_affine(
      pose_matrix({bowed[0], bowed[1], bowed[2]}, {bowed[3], bowed[4], bowed[5]},
                  {bowed[6], bowed[7], bowed[8]}),
      *invert_affine(pose_matrix({base[0], base[1], base[2]}, {base[3], base[4], base[5]},
                                 {base[6], base[7], base[8]})));
  const std::size_t leg = part_of("rightLeg");
  const auto leg_in = input_of(leg);
  // The turn is applied on the left, in the frame the parts share, so the leg swings around the
  // body and its position changes along with its rotation.
  const Affine leg_matrix = compose_affine(
      turn, pose_matrix({leg_in[3], leg_in[4], leg_in[5]}, {leg_in[6], leg_in[7], leg_in[8]},
                        {leg_in[9], leg_in[10], leg_in[11]}));
  const PartDelta leg_delta = delta_to(leg, decompose_pose(leg_matrix), 0.5f);
  expect_delta(scene.part_deltas[leg], leg_delta, "rightLeg");
  // Guards the check above: if the expected delta were the default one, a leg that ignored the
  // body would pass.
  EXPECT_NE(leg_delta, kDefaultPartDelta);
  for (const char* name : {"head", "rightArm", "leftArm"}) {
    EXPECT_EQ(scene.part_deltas[part_of(name)], kDefaultPartDelta) << name;
  }
}

TEST(PartDeltas, DecomposingAPoseMatrixGivesThePoseBack) {
  struct Case {
    const char* what;
    std::array<float, 9> pose;
    std::array<float, 9> expected;
  };
  const Case cases[] = {
      {"identity", {0, 0, 0, 0, 0, 0, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 1, 1, 1}},
      {"turned on three axes",
       {1, -2, 3, 0.3f, -0.4f, 1.2f, 1, 2, 0.5f},
       {1, -2, 3, 0.3f, -0.4f, 1.2f, 1, 2, 0.5f}},
      {"a flattened column loses the rotation",
       {4, 5, 6, 0.3f, 0.2f, 0.1f, 1, 0, 1},
       {4, 5, 6, 0, 0, 0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    const Affine m =
        pose_matrix({c.pose[0], c.pose[1], c.pose[2]}, {c.pose[3], c.pose[4], c.pose[5]},
                    {c.pose[6], c.pose[7], c.pose[8]});
    // In the last case the y scale of 0 leaves a column without a direction, so the rotation is
    // given up as zero, while the translation (4, 5, 6) and the scale (1, 0, 1) still come back.
    const std::array<float, 9> back = decompose_pose(m);
    for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(back[i], c.expected[i], kNear) << c.what << i;
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::array<float, 9> spoiled = decompose_pose({nan, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3});
  // Only the rotation is compared, since a NaN never equals itself and could not be checked this
  // way in the scale.
  EXPECT_EQ((std::array<float, 3>{spoiled[3], spoiled[4], spoiled[5]}),
            (std::array<float, 3>{0, 0, 0}));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
