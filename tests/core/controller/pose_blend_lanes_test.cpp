/*
 * Holds the lane version of the pose blend to the scalar version bit by bit, with the scalar one
 * as the reference. Hand-picked pairs reach the special paths, random pairs cover the ordinary
 * range, and a last test checks the fold that blends a whole list of bones into poses that already
 * hold values. Single-bone checks go through one helper that runs both versions on the same input
 * and reports the pose, weight and mode when they differ.
 */
#include "controller/pose_blend_lanes.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controller/pose_blend.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using Triple = std::array<float, 3>;

// Position and scale default to values that change nothing, so a case that names a rotation alone
// tests the rotation.
PoseAccumulator pose(Triple rotation, Triple position = {0, 0, 0}, Triple scale = {1, 1, 1}) {
  PoseAccumulator p;
  p.rotation = rotation;
  p.position = position;
  p.scale = scale;
  return p;
}

// Bit for bit, so that a sign of zero or a last bit counts.
bool same_bits(const PoseAccumulator& a, const PoseAccumulator& b) {
  // Comparing with == would treat 0.0 and -0.0 as equal and a NaN as different from itself.
  // Comparing bytes reverses both, so even a NaN result must carry the same bits in both versions.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Neither result is checked against a known answer here; only their agreement counts.
void expect_same_as_scalar(const PoseAccumulator& a, const PoseAccumulator& b, float w,
                           bool shortest, const std::string& what) {
  const PoseAccumulator lanes = blend_bone_lanes(a, b, w, shortest);
  const PoseAccumulator scalar = blend_bone_transform(a, b, w, shortest);
  EXPECT_TRUE(same_bits(lanes, scalar))
      << what << " w " << w << (shortest ? " shortest" : "") << ": rotation " << lanes.rotation[0]
      << " " << lanes.rotation[1] << " " << lanes.rotation[2] << " against " << scalar.rotation[0]
      << " " << scalar.rotation[1] << " " << scalar.rotation[2];
}

TEST(BlendBoneLanes, GivesTheBitsOfTheScalarBlendOnEveryPath) {
  struct Case {
    std::string what;
    PoseAccumulator a;
    PoseAccumulator b;
  };
  // In the pair with scales of 1e17 and -1e17 the large values cancel or nearly cancel around the
  // middle, so a different order of multiplying and adding would show in the bits. The full turn
  // gives quaternions of opposite sign, where the shortest setting decides the path.
  const std::vector<Case> cases = {
      {"a slerp over three axes", pose({10, -20, 30}, {1, 2, 3}), pose({-40, 15, 5}, {3, 2, 1})},
      {"nearly parallel, a normalised mix", pose({10, 0, 0}), pose({10.5f, 0.25f, 0})},
      {"a full turn apart, opposite quaternions", pose({0, 0, 0}), pose({0, 0, 360})},
      {"350 degrees apart", pose({0, 0, 0}), pose({0, 0, 350})},
      {"gimbal lock on Y", pose({30, 90, 0}), pose({-30, 90, 45})},
      {"many turns away", pose({7200.5f, -3600, 0}), pose({-7199, 3601, 90})},
      {"negative zeros", pose({-0.0f, -0.0f, 5}, {-0.0f, 0, 0}), pose({0, -0.0f, -5})},
      {"about X alone, zeros of both signs", pose({30, -0.0f, 0}), pose({-45, 0, -0.0f})},
      {"about Z alone", pose({0, 0, -20}), pose({-0.0f, 0, 75})},
      {"equal rotations", pose({12.345f, -7.5f, 33}, {0, 2, 4}), pose({12.345f, -7.5f, 33})},
      {"scales apart", pose({1, 2, 3}, {0, 0, 0}, {1e17f, -2, 0}), pose({3, 2, 1}, {}, {-1e17f, 4, 0})},
      // Beyond the lanes' range: the scalar blend answers, with its NaNs and infinities.
      {"a NaN angle", pose({kNaN, 0, 0}), pose({10, 0, 0})},
      {"an infinite angle", pose({0, -kInf, 0}), pose({0, 10, 0})},
      {"an angle of a million degrees", pose({1.0e6f, 0, 0}), pose({0, 0, 0})},
      {"an infinite position", pose({1, 2, 3}, {kInf, 0, 0}), pose({4, 5, 6})},
      {"a NaN scale", pose({1, 2, 3}), pose({4, 5, 6}, {}, {kNaN, 1, 1})},
  };
  // Besides the normal range this has weights below 0, above 1 and NaN. With 1e-30 the weight is
  // above 0, yet 1 - w rounds to exactly 1 in float.
  const std::vector<float> weights = {0.0f, 0.25f, 0.5f, 0.999f, 1.0f, -1.0f, 2.0f, kNaN, 1e-30f};
  for (const Case& c : cases) {
    for (const float w : weights) {
      for (const bool shortest : {false, true}) {
        expect_same_as_scalar(c.a, c.b, w, shortest, c.what);
        // Swapping the poses also puts a special value on the other side, so a range check that
        // looked at only one of the two inputs would be caught.
        expect_same_as_scalar(c.b, c.a, w, shortest, c.what + ", reversed");
      }
    }
  }
}

TEST(BlendBoneLanes, GivesTheBitsOfTheScalarBlendForRandomPoses) {
  // A fixed seed repeats the same pairs on each run of a build, so the pair number in a failure
  // message is enough to find it again.
  std::mt19937 random(20261217);
  std::uniform_real_distribution<float> angle(-400.0f, 400.0f);
  std::uniform_real_distribution<float> near(-3.0f, 3.0f);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int i = 0; i < 20000; ++i) {
    PoseAccumulator a;
    PoseAccumulator b;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      a.rotation[axis] = angle(random);
      // Half the pairs close together, as the poses of one animation a frame apart.
      b.rotation[axis] = i % 2 == 0 ? a.rotation[axis] + near(random) : angle(random);
      a.position[axis] = near(random);
      b.position[axis] = near(random);
      // Gives scales from -2 to 4, so mirrored and near-zero scales are included.
      a.scale[axis] = 1.0f + near(random);
      b.scale[axis] = 1.0f + near(random);
    }
    // The shortest setting follows i % 3 while closeness follows i % 2, so every six pairs cover
    // all four combinations.
    expect_same_as_scalar(a, b, unit(random), i % 3 == 0, "random pair " + std::to_string(i));
    // Stops at the first differing pair; a systematic difference would otherwise print up to 20000
    // messages.
    if (HasFailure()) return;
  }
}

// The caller's poses may hold anything; the fold adds and multiplies into them as the scalar
// blend folded one bone at a time would, for lists longer than a group of mixes, with bones
// beyond the lanes' range and equal rotations among them.
TEST(FoldBlendedPoses, FoldsTheBitsOfTheScalarBlendBoneByBone) {
  std::mt19937 random(20261218);
  std::uniform_real_distribution<float> angle(-400.0f, 400.0f);
  std::uniform_real_distribution<float> value(-3.0f, 3.0f);
  const std::vector<PoseAccumulator> odd = {
      pose({kNaN, 0, 0}),
      pose({0, 0, 0}, {kInf, 0, 0}),
      pose({1.0e6f, 0, 0}),
      pose({-0.0f, -0.0f, -0.0f}, {-0.0f, -0.0f, -0.0f}, {-0.0f, 1, 1}),
  };
  // No group size from 2 to 18 divides 19, so a grouped loop is left with a partial group at the
  // end.
  constexpr std::size_t kBones = 19;
  std::vector<PoseAccumulator> previous(kBones);
  std::vector<PoseAccumulator> current(kBones);
  // Two poses longer than the bone lists. They have no bone to blend and must come back with their
  // bits unchanged.
  std::vector<PoseAccumulator> caller(kBones + 2);
  for (std::size_t i = 0; i < kBones; ++i) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
      previous[i].rotation[axis] = angle(random);
      current[i].rotation[axis] = angle(random);
      previous[i].position[axis] = value(random);
      current[i].position[axis] = value(random);
      current[i].scale[axis] = value(random);
    }
  }
  current[2].rotation = previous[2].rotation;             // equal rotations
  current[5] = previous[5];                               // equal poses
  current[6].rotation = {previous[6].rotation[0], 0, 0};  // axes at zero
  // Has to follow the line above, which copies the old angle: the two rotations then lie about 0.1
  // degrees apart around X alone.
  previous[6].rotation = {previous[6].rotation[0] + 0.1f, 0, 0};
  // The special bones sit between ordinary ones, so a group that falls back to the scalar blend
  // for one of them must still give its neighbours the right bits.
  previous[7] = odd[0];
  current[9] = odd[1];
  previous[11] = odd[2];
  previous[12] = odd[3];
  current[12] = odd[3];
  current[16].rotation = {0, 0, 360};  // opposite quaternions
  previous[16].rotation = {0, 0, 0};
  // Every fourth pose, from index 3, is an odd one, taken in turn: NaN at 3, an infinite position
  // at 7, a million degrees at 11, negative zeros at 15 and NaN again at 19, which is beyond the
  // bones.
  for (std::size_t i = 0; i < caller.size(); ++i) {
    caller[i] = i % 4 == 3 ? odd[i / 4 % odd.size()]
                           : pose({value(random), value(random), -0.0f}, {-0.0f, 0, value(random)},
                                  {value(random), -0.0f, 1});
  }
  for (const float w : {0.5f, 0.0f, 1.0f, -1.0f, 2.0f, kNaN, 1e-30f, 0.999f}) {
    for (const bool shortest : {false, true}) {
      std::vector<PoseAccumulator> expected = caller;
      for (std::size_t i = 0; i < kBones; ++i) {
        // The reference folds one bone at a time: rotation and position are added to the caller's
        // pose, and scale is multiplied into it.
        const PoseAccumulator mixed = blend_bone_transform(previous[i], current[i], w, shortest);
        for (std::size_t axis = 0; axis < 3; ++axis) {
          expected[i].rotation[axis] += mixed.rotation[axis];
          expected[i].position[axis] += mixed.position[axis];
          expected[i].scale[axis] *= mixed.scale[axis];
        }
      }
      // The fold writes into its first argument, so each weight and mode starts from a new copy of
      // the caller's poses.
      std::vector<PoseAccumulator> folded = caller;
      fold_blended_poses(folded, previous, current, w, shortest);
      for (std::size_t i = 0; i < folded.size(); ++i) {
        EXPECT_TRUE(same_bits(folded[i], expected[i]))
            << "bone " << i << " w " << w << (shortest ? " shortest" : "");
      }
    }
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
