/*
 * Checks the frame for a single wearer, from setting inputs to writing floats. single_frame moves
 * the clock, stores the query values, updates the slots and leaves bone transforms and sheet
 * offsets in scene.skin, returning the number of bones. Its tests run whole frames, while
 * write_bone_output and set_game_parts are also called directly, on scenes whose matrices, runs or
 * parts are set by hand, to pin down what happens with short buffers, incomplete groups and odd
 * clocks.
 */
#include "scene/frame/single_frame.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/scene/effect_spring_bundle.hpp"
#include "core/scene/pose_test_support.hpp"
#include "scene/frame/frame_clock.hpp"
#include "scene/load/install.hpp"
#include "scene/record/scene_registrations.hpp"
#include "util/fault.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using test::model_of;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<float> affine_floats(const Affine& m) {
  return {m.begin(), m.end()};
}

// A model of `bones` root bones, one cube face on the first, each turned by `turn` degrees
// about y at rest.
GeometryModel faced_model(std::size_t bones, float turn = 0.0f) {
  // Without a parent each bone is a root, so the turn applies to each alone and does not add up
  // along a chain.
  std::vector<test::BoneSpec> specs;
  for (std::size_t b = 0; b < bones; ++b) {
    specs.emplace_back("bone" + std::to_string(b), ModelVec3{}, std::nullopt, std::nullopt,
                       ModelVec3{0, turn, 0});
  }
  GeometryModel model = model_of(specs);
  ModelCube cube;
  cube.size = {1, 1, 1};
  cube.faces[0] = {1, 0, 0, 1, 1};
  model.bones[0].cubes.push_back(cube);
  return model;
}

TEST(SingleFrame, WithoutSlotsWritesNothingButTheClockStillRuns) {
  Scene scene;
  // An effect already in the list outlasts the first frame and is gone after the second, even
  // though the scene has no slots.
  scene.fired_effects.push_back({.wearer_id = 5, .slot = 0, .effect = 0});
  EXPECT_EQ(single_frame(scene, 5.0, {}, {}, kBlockOutputSpace), 0u);
  EXPECT_EQ(scene.clock, 5.0);
  EXPECT_EQ(scene.fired_effects.size(), 1u);
  EXPECT_EQ(single_frame(scene, 6.5, {}, {}, kBlockOutputSpace), 0u);
  EXPECT_EQ(scene.clock, 6.5);
  EXPECT_TRUE(scene.fired_effects.empty());
  EXPECT_TRUE(scene.skin.transforms.empty());
  EXPECT_TRUE(scene.skin.offsets.empty());
}

TEST(SingleFrame, WritesEveryVisibleBoneThroughTheOutputTransform) {
  // Only space 1 applies the block transform; 0 and 2 both give the matrices unchanged.
  for (const std::uint32_t space : {0u, 1u, 2u}) {
    SCOPED_TRACE(space);
    Scene scene;
    // Each slot's bones are turned their own way, so that a block shows whose bone it is.
    install_part(scene, 0, faced_model(2, 10.0f), 1, 1, 0.2f);
    install_part(scene, 1, faced_model(1, 20.0f), 0, 1, 0.2f);
    install_part(scene, 2, faced_model(3, 30.0f), 0, 1, 0.2f);
    scene.slots[1].visible = 0;
    const std::uint32_t bones = single_frame(scene, 1.0, {}, {}, space);
    // Slots 0 and 2 have 2 + 3 bones; the hidden slot's single bone isn't counted.
    EXPECT_EQ(bones, 5u);
    ASSERT_NE(scene.slots[1].bone_matrices.at(0), scene.slots[2].bone_matrices.at(0))
        << "the case shows no difference";
    // The hidden slot's bones are not in the skin, so they are not in its transforms either.
    const Affine output = space == 1 ? kBlockOutputTransform : kIdentityAffine;
    std::vector<float> all;
    // The skin lists bones by slot and then by bone, so the expected floats are gathered in that
    // order.
    for (const std::size_t slot : {std::size_t{0}, std::size_t{2}}) {
      for (const Affine& matrix : scene.slots[slot].bone_matrices) {
        const Affine placed = compose_affine(output, matrix);
        all.insert(all.end(), placed.begin(), placed.end());
      }
    }
    EXPECT_EQ(scene.skin.transforms, all);
    EXPECT_EQ(scene.skin.offsets, std::vector<float>(2, 0.0f));  // one per run, first frames
  }
}

TEST(SingleFrame, RunsTheFrameUpdateForTheHostWearer) {
  Scene scene;
  const SharedCosmeticBundle bundle = testing::effect_spring_bundle();
  ASSERT_TRUE(bundle);
  ASSERT_FALSE(install_asset(scene, 0, bundle, false));
  const std::size_t sneaking = host_query_id(scene, "is_sneaking");
  const float queries[] = {1.0f};
  // Query values go by position, so the single 1 reaches "is_sneaking" only because that query is
  // at index 0.
  ASSERT_EQ(single_frame(scene, 10.0, {}, queries, 1), 2u);
  EXPECT_EQ(scene.host_queries[sneaking].value, 1.0f);
  ASSERT_EQ(scene.skin.transforms.size(), 24u);
  EXPECT_EQ(scene.skin.offsets.size(), 1u);
  // The frame must have made a row for the host wearer in the table belonging to the slot.
  const std::optional<WearerRowView> row =
      find_wearer_row(scene.wearers, *wearer_table_id(scene.slots[0].wearer_table), kHostWearerId);
  EXPECT_TRUE(row);
}

TEST(WriteBoneOutput, StopsWhereTheNextWholeBlockNoLongerFits) {
  Scene scene;
  install_part(scene, 0, faced_model(2), 1, 1, 0.2f);
  scene.slots[0].bone_matrices = {translation({1, 2, 3}), uniform_scale(2.0f)};
  // Room for one block and 11 floats of the next. The second matrix must be left out whole, with
  // the fill of -1 intact, and not cut off.
  std::vector<float> bones(12 + 11, -1.0f);
  write_bone_output(scene, kIdentityAffine, bones, {});
  std::vector<float> expected = affine_floats(translation({1, 2, 3}));
  expected.insert(expected.end(), 11, -1.0f);
  EXPECT_EQ(bones, expected);
  // The output transform goes in front of each matrix.
  std::vector<float> two(24);
  // The order shows in the numbers: scaling by 3 in front moves the translation to (3, 6, 9),
  // where the reverse would leave it at (1, 2, 3). The second block is 3 * 2 = 6.
  write_bone_output(scene, uniform_scale(3.0f), two, {});
  EXPECT_EQ(std::vector<float>(two.begin(), two.begin() + 12),
            affine_floats(compose_affine(uniform_scale(3.0f), translation({1, 2, 3}))));
  EXPECT_EQ(std::vector<float>(two.begin() + 12, two.end()), affine_floats(uniform_scale(6.0f)));
}

TEST(WriteBoneOutput, SheetOffsetsFollowTheClockFromThePlayStart) {
  struct Case {
    const char* what;
    double clock;
    std::optional<double> play_start;
    MotionLevel motion;
    std::uint32_t run_slot;
    float offset;
  };
  // The sheet has 4 frames of 0.25 s. At 1.3 s that is frame 5, which wraps to 1, offset 1/4. From
  // a play start of 0.5 only 0.8 s have passed: frame 3, offset 0.75. A clock before the play
  // start stays on frame 0.
  const Case cases[] = {
      {"frame 5 of 4", 1.3, std::nullopt, MotionLevel::full, 0, 0.25f},
      {"reduced motion moves", 1.3, std::nullopt, MotionLevel::reduced, 0, 0.25f},
      {"still", 1.3, std::nullopt, MotionLevel::still, 0, 0.0f},
      {"from the play start", 1.3, 0.5, MotionLevel::full, 0, 0.75f},
      {"before the play start", 1.0, 2.0, MotionLevel::full, 0, 0.0f},
      {"a slot that is gone", 1.3, std::nullopt, MotionLevel::full, 9, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    install_part(scene, 0, faced_model(1), 0, 4, 0.25f);
    scene.slots[0].play_start = c.play_start;
    scene.clock = c.clock;
    scene.motion = c.motion;
    // Two runs but space for one offset: writing must end with the buffer. Slot 9 doesn't exist,
    // and its run gets offset 0.
    scene.skin.runs = {{c.run_slot, 0, 1, 0}, {c.run_slot, 1, 1, 0}};
    std::vector<float> offsets(1, -1.0f);  // room for the first run only
    write_bone_output(scene, kIdentityAffine, {}, offsets);
    EXPECT_EQ(offsets, std::vector<float>{c.offset});
  }
}

TEST(SetGameParts, WholeGroupsSetTheirPartsAndTheRestAreMarkedAbsent) {
  Scene scene;
  for (const char* name : {"head", "body", "rightArm"}) game_part_id(scene, name);
  // The third part had input before; this frame carries 2.5 groups.
  std::vector<float> earlier(36, 0.0f);
  // Floats 9 to 11 of a group are the scale; 1 leaves the size as it is.
  for (std::size_t i = 0; i < 3; ++i) std::fill_n(earlier.begin() + 12 * i + 9, 3, 1.0f);
  earlier[24 + 3] = 4.0f;  // moved 4 along x from its rest pivot at 0
  set_game_parts(scene, earlier);
  // Copies, since the next call works on the same entries and the checks need the earlier values.
  const Affine third = scene.game_parts[2].transform;
  const GamePartInput third_input = scene.game_part_inputs[2];
  EXPECT_EQ(third, translation({4, 0, 0}));

  // Two whole groups and 6 floats of a third, which must not be applied in part.
  std::vector<float> floats(30, 0.0f);
  floats[0] = 1.0f;  // head: rest pivot (1, 2, 3), posed at rest
  floats[1] = floats[4] = 2.0f;
  floats[2] = floats[5] = 3.0f;
  floats[3] = 1.0f;
  floats[9] = floats[10] = floats[11] = 1.0f;
  floats[12] = kNaN;  // body: a rest pivot that is not a number
  floats[21] = floats[22] = floats[23] = 2.0f;
  set_game_parts(scene, floats);

  const GamePart& head = scene.game_parts[0];
  EXPECT_EQ(head.present, 1);
  // The pivot changes coordinates: x stays, y becomes 24 - 2 = 22 and z changes sign.
  EXPECT_EQ(head.pivot, (ModelVec3{1, 22, -3}));
  test::expect_near(head.transform, kIdentityAffine, "head");
  EXPECT_EQ(scene.game_part_inputs[0].set, 1u);
  EXPECT_TRUE(
      std::equal(floats.begin(), floats.begin() + 12, scene.game_part_inputs[0].floats.begin()));
  const GamePart& body = scene.game_parts[1];
  EXPECT_EQ(body.present, 1);
  // Only x was given as NaN, but all three components come out as NaN. The part still counts as
  // present, and the raw input is kept as it came.
  for (const float p : body.pivot) EXPECT_TRUE(std::isnan(p));
  EXPECT_TRUE(std::isnan(scene.game_part_inputs[1].floats[0]));
  const GamePart& arm = scene.game_parts[2];
  EXPECT_EQ(arm.present, 0);
  // An absent part keeps its last transform and input; only the flag changes.
  EXPECT_EQ(arm.transform, third);
  EXPECT_EQ(scene.game_part_inputs[2].floats, third_input.floats);
  // Groups past the registered parts are ignored.
  floats.resize(48, 0.0f);
  // 48 floats are 4 groups for 3 parts. The third is whole now, so the arm is present again
  // although its floats are all 0.
  set_game_parts(scene, floats);
  EXPECT_EQ(scene.game_parts.size(), 3u);
  EXPECT_EQ(scene.game_parts[2].present, 1);
}

TEST(SingleFrame, QueryValuesFillTheSlotsTheyReach) {
  struct Case {
    std::vector<float> values;
    std::vector<float> stored;
  };
  // Slots start at 9, so a 9 left over marks one the values didn't reach. Fewer values leave the
  // later slots alone, and a fourth value has no slot and is dropped.
  const Case cases[] = {
      {{}, {9, 9, 9}},
      {{1, 2}, {1, 2, 9}},
      {{1, 2, 3, 4}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    Scene scene;
    for (const char* name : {"a", "b", "c"}) {
      scene.host_queries[host_query_id(scene, name)].value = 9.0f;
    }
    single_frame(scene, 1.0, {}, c.values, 0);
    std::vector<float> stored;
    for (const HostQuerySlot& slot : scene.host_queries) stored.push_back(slot.value);
    EXPECT_EQ(stored, c.stored) << c.values.size() << " values";
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
