/*
 * Checks the scalar blend in its three parts: the weight that the old pose keeps as time passes,
 * the curve lookup that can shape that weight, and the mix of two bone poses by a weight. The
 * parts are tested separately with values that can be worked out by hand. Times and weights
 * outside the normal range, including NaN, are part of the contract, so the tables list them
 * beside the ordinary cases.
 */
#include "controller/pose_blend.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

BlendTransition seconds(float s) {
  return {BlendKind::kSeconds, s, {}};
}
// The duration stays 0, as the time span of a curve comes from its points.
BlendTransition curve(std::vector<CurvePoint> points) {
  return {BlendKind::kCurve, 0.0f, std::move(points)};
}

// For a duration the weight is 1 - elapsed / duration, so 0.1 into 0.5 gives 0.8, and it is held
// between 0 and 1. A curve gives its own value, held to the same range. Anything that cannot be
// placed in time, such as a NaN, an empty curve or a duration of 0, gives 0 and so ends the blend
// at once.
TEST(BlendTransitionWeight, FallsFromOneToZeroOverTheBlend) {
  struct Case {
    std::string what;
    BlendTransition blend;
    float elapsed;
    float weight;
  };
  // The two curve cases ending at 0.5 mark a hard edge: at the last point the weight is still 0.5,
  // and just past it 0, although sampling the curve alone would go on giving 0.5.
  const std::vector<Case> cases = {
      {"no blend", {}, 0.0f, 0.0f},
      {"a fifth into half a second", seconds(0.5f), 0.1f, 0.8f},
      {"at its end", seconds(0.5f), 0.5f, 0.0f},
      {"past its end", seconds(0.5f), 2.0f, 0.0f},
      {"at the change", seconds(0.5f), 0.0f, 1.0f},
      {"a clock that went back", seconds(0.5f), -1.0f, 1.0f},
      {"a duration of 0", seconds(0.0f), 0.0f, 0.0f},
      {"an endless blend", seconds(kInf), 100.0f, 1.0f},
      {"a NaN time", seconds(0.5f), kNaN, 0.0f},
      {"a curve inside", curve({{0.0f, 1.0f}, {1.0f, 0.0f}}), 0.25f, 0.75f},
      {"a curve at its last point", curve({{0.0f, 1.0f}, {1.0f, 0.5f}}), 1.0f, 0.5f},
      {"past a curve's last point", curve({{0.0f, 1.0f}, {1.0f, 0.5f}}), 1.5f, 0.0f},
      {"a curve above 1", curve({{0.0f, 3.0f}, {1.0f, 3.0f}}), 0.5f, 1.0f},
      {"a curve below 0", curve({{0.0f, -3.0f}, {1.0f, -3.0f}}), 0.5f, 0.0f},
      {"an empty curve", curve({}), 0.0f, 0.0f},
      {"a NaN time on a curve", curve({{0.0f, 1.0f}, {1.0f, 0.0f}}), kNaN, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(blend_transition_weight(c.blend, c.elapsed), c.weight) << c.what;
  }
}

// Between two points the value is linear: at 2.0 on the ramp, halfway from (1, 10) to (3, 20), it
// is 15. Outside the points the nearest end value is held, and without points x itself comes back.
TEST(SampleBlendCurve, InterpolatesBetweenPointsAndHoldsTheEnds) {
  const std::vector<CurvePoint> ramp = {{0.0f, 0.0f}, {1.0f, 10.0f}, {3.0f, 20.0f}};
  // The two points at time 1 form a jump. Approaching it the curve heads for 2, so 0.5 gives 1.5,
  // and from 1 on it starts at 5; dividing by the zero width between them must be avoided.
  const std::vector<CurvePoint> step = {{0.0f, 1.0f}, {1.0f, 2.0f}, {1.0f, 5.0f}, {2.0f, 6.0f}};
  struct Case {
    std::string what;
    std::vector<CurvePoint> points;
    float x;
    float value;
  };
  const std::vector<Case> cases = {
      {"no points keep x", {}, 2.5f, 2.5f},
      {"below the first", ramp, -4.0f, 0.0f},
      {"at an inner point", ramp, 1.0f, 10.0f},
      {"between points", ramp, 0.5f, 5.0f},
      {"in a later segment", ramp, 2.0f, 15.0f},
      {"above the last", ramp, 9.0f, 20.0f},
      {"two points at one time: the later from it on", step, 1.0f, 5.0f},
      {"just before them", step, 0.5f, 1.5f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(sample_blend_curve(c.points, c.x), c.value) << c.what;
  }
  // Checked apart from the table because a NaN never compares equal. The lookup passes it on;
  // blend_transition_weight is what turns it into 0.
  EXPECT_TRUE(std::isnan(sample_blend_curve(ramp, kNaN)));
}

PoseAccumulator pose(std::array<float, 3> rotation, std::array<float, 3> position = {0, 0, 0},
                     std::array<float, 3> scale = {1, 1, 1}) {
  return {rotation, position, scale};
}

// The weight is the share of the second pose: a quarter of the way to 90 degrees is 22.5. The
// result is compared as plain angles, not modulo a full turn, so 355 and -5 count as different
// answers even though they turn the bone the same way. That pins down which of the equivalent
// angles is chosen.
TEST(BlendBoneTransform, MixesRotationsAsQuaternions) {
  // Tolerance for the round trip through quaternions, in degrees.
  constexpr float kDegrees = 1e-3f;
  struct Case {
    std::string what;
    std::array<float, 3> a;
    std::array<float, 3> b;
    float w;
    bool shortest;
    std::array<float, 3> rotation;
  };
  const std::vector<Case> cases = {
      {"half of a Y turn", {0, 0, 0}, {0, 90, 0}, 0.5f, false, {0, 45, 0}},
      {"a quarter of an X turn", {0, 0, 0}, {90, 0, 0}, 0.25f, false, {22.5f, 0, 0}},
      {"two axes", {0, 0, 0}, {0, 0, -60}, 0.5f, false, {0, 0, -30}},
      {"the long way round 350 degrees", {0, 0, 0}, {0, 0, 350}, 0.5f, false, {0, 0, 175}},
      // The short way gives -5 degrees; of the angles for that rotation, 355 and -5 lie equally
      // far from the linear mix 175, and the tie is broken away from zero.
      {"the short way round 350 degrees", {0, 0, 0}, {0, 0, 350}, 0.5f, true, {0, 0, 355}},
      // A full turn is the opposite quaternion: without the short way the angles are mixed.
      {"a full turn, mixed as angles", {0, 0, 0}, {0, 0, 360}, 0.5f, false, {0, 0, 180}},
      // With it the two coincide; 0 and 360 are a tie around the mix 180, broken the same way.
      {"a full turn the short way", {0, 0, 0}, {0, 0, 360}, 0.5f, true, {0, 0, 360}},
  };
  for (const Case& c : cases) {
    const PoseAccumulator out = blend_bone_transform(pose(c.a), pose(c.b), c.w, c.shortest);
    for (std::size_t axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(out.rotation[axis], c.rotation[axis], kDegrees) << c.what << " axis " << axis;
    }
  }
}

// At weight 0.25 the position goes from 0 to 0 + 0.25 * 4 = 1 and from 4 to 3, and the scale from
// 1 to 1.5 and from 2 to 1.5. All of these are exact in float, so no tolerance is needed.
TEST(BlendBoneTransform, MixesPositionAndScaleAndKeepsEqualRotationsExactly) {
  const PoseAccumulator a = pose({12.345f, -7.5f, 33.0f}, {0, 2, 4}, {1, 1, 2});
  const PoseAccumulator b = pose({12.345f, -7.5f, 33.0f}, {4, 2, 0}, {3, 1, 0});
  const PoseAccumulator mid = blend_bone_transform(a, b, 0.25f, false);
  // Equal rotations must come back unchanged; a trip through quaternions could alter the last bits
  // and make a still bone tremble.
  EXPECT_EQ(mid.rotation, a.rotation);
  EXPECT_EQ(mid.position, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(mid.scale, (std::array<float, 3>{1.5f, 1, 1.5f}));

  const PoseAccumulator c = pose({0, 90, 0}, {8, 8, 8}, {2, 2, 2});
  // Weights at or beyond either end return that pose exactly, with no extrapolation and no
  // rounding from the quaternion path.
  EXPECT_EQ(blend_bone_transform(a, c, 0.0f, true), a);
  EXPECT_EQ(blend_bone_transform(a, c, -1.0f, true), a);
  EXPECT_EQ(blend_bone_transform(a, c, 1.0f, true), c);
  EXPECT_EQ(blend_bone_transform(a, c, 5.0f, true), c);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
