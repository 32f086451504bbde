#include "scene/pose/spring_chains.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/scene/pose_test_support.hpp"
#include "effects/draw/effect_vectors.hpp"
#include "scene/rig/pose_math.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using test::expect_near;

constexpr float kPiF = 3.14159265f;

float degrees_between(const ModelVec3& a, const ModelVec3& b) {
  return std::acos(dot(a, b) / (length(a) * length(b))) * 57.29578f;
}

TEST(WorldCapsules, TurnAndScaleWithTheRootButIgnoreItsTranslation) {
  Affine root = uniform_scale(2.0f);
  root[3] = 100.0f;  // a translation the capsules must not take
  root[7] = -50.0f;
  std::vector<Affine> bones(kCapsuleBoneCount, kIdentityAffine);
  bones[1] = translation({0.0f, 0.0f, 3.0f});  // the body bone moved back 3 pixels
  std::array<WorldCapsule, kMostWorldCapsules> out;
  ASSERT_EQ(world_capsules(root, kBodyCapsules, bones, out), kCapsuleBoneCount);
  expect_near(out[0].start, {0.0f, 54.0f, 0.0f}, "head start");
  expect_near(out[0].end, {0.0f, 58.0f, 0.0f}, "head end");
  EXPECT_NEAR(out[0].radius, 8.2f, 1e-5f);  // the margin is added before the scale
  expect_near(out[1].start, {0.0f, 29.0f, 6.0f}, "body start, its bone applied first");
  EXPECT_NEAR(out[2].radius, 4.2f, 1e-5f);

  // Fewer matrices than rows: only as many capsules as both.
  EXPECT_EQ(world_capsules(root, kBodyCapsules, std::span(bones).first(2), out), 2u);
}

TEST(LimitLink, KeepsTheLengthAndTheSwingWithinTheLimit) {
  const ModelVec3 anchor{1.0f, 2.0f, 3.0f};
  const ModelVec3 rest_end = anchor + ModelVec3{0.0f, -4.0f, 0.0f};
  const ModelVec3 sideways = anchor + ModelVec3{5.0f, 0.0f, 0.0f};  // 90 degrees from rest
  struct Case {
    std::string what;
    ModelVec3 current;
    float length;
    float limit;
    float expected_degrees;
  };
  const std::vector<Case> cases = {
      {"90 degrees held at a 30 degree limit", sideways, 2.0f, 30.0f, 30.0f},
      {"within the limit the current direction stays", sideways, 2.0f, 120.0f, 90.0f},
      {"a limit past 180 counts as 180", anchor + ModelVec3{0.0f, 4.0f, 0.0f}, 3.0f, 500.0f,
       180.0f},
      {"a negative limit counts as 0", sideways, 2.0f, -10.0f, 0.0f},
      {"an end on the anchor takes the rest direction", anchor, 2.0f, 30.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const ModelVec3 end = limit_link(c.current, anchor, rest_end, c.length, c.limit);
    EXPECT_NEAR(length(end - anchor), c.length, 1e-5f) << c.what;
    EXPECT_NEAR(degrees_between(end - anchor, rest_end - anchor), c.expected_degrees, 2e-3f)
        << c.what;
    if (c.expected_degrees > 0.0f && c.expected_degrees < 180.0f) {
      EXPECT_GT(end[0], anchor[0]) << c.what << ": toward the current end";
      EXPECT_NEAR(end[2], anchor[2], 1e-5f) << c.what << ": in its plane";
    }
  }
  // A limit of 0 always gives the rest direction at the kept length.
  expect_near(limit_link(sideways, anchor, rest_end, 2.0f, 0.0f), anchor + ModelVec3{0, -2, 0},
              "limit 0");
  // No length to keep: the rest end itself.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const float none : {0.0f, -1.0f, nan}) {
    EXPECT_EQ(limit_link(sideways, anchor, rest_end, none, 30.0f), rest_end) << none;
  }
}

TEST(RotationBetween, FindsTheAxisAndAngleAndFallsBackOnFixedAxes) {
  struct Case {
    std::string what;
    ModelVec3 a, b;
    ModelVec3 axis;
    float angle;
  };
  const std::vector<Case> cases = {
      {"opposite along x turns about z", {1, 0, 0}, {-2, 0, 0}, {0, 0, 1}, kPiF},
      {"opposite along z turns about y", {0, 0, 1}, {0, 0, -1}, {0, 1, 0}, kPiF},
      {"parallel gives no turn", {1, 0, 0}, {3, 0, 0}, {1, 0, 0}, 0.0f},
      {"a quarter turn", {0, -1, 0}, {2, 0, 0}, {0, 0, 1}, kPiF / 2},
      {"a zero vector gives no turn", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 0.0f},
  };
  for (const Case& c : cases) {
    const AxisAngle turn = rotation_between(c.a, c.b);
    expect_near(turn.axis, c.axis, c.what);
    EXPECT_NEAR(turn.angle, c.angle, 1e-6f) << c.what;
    // The turn really carries a onto b's direction.
    if (length(c.a) > 0.0f) {
      const ModelVec3 turned = transform_direction(axis_rotation(turn), c.a);
      expect_near(turned * (1.0f / length(turned)), c.b * (1.0f / length(c.b)), c.what);
    }
  }
}

// Two links hanging down from the origin: link 0 on bone 0 from y 0 to -4, link 1 on bone 1
// from -4 to -8, child of link 0.
struct TwoLinks {
  std::vector<SpringBone> links;
  std::vector<LinkFrame> frames;
  std::vector<PoseAccumulator> poses = std::vector<PoseAccumulator>(2);

  TwoLinks() {
    links.resize(2);
    links[0].bone = 0;
    links[1].bone = 1;
    links[1].parent = 0;
    frames.resize(2);
    frames[0].anchor = {0, 0, 0};
    frames[0].tip = {0, -4, 0};
    frames[1].anchor = {0, -4, 0};
    frames[1].tip = {0, -8, 0};
    for (LinkFrame& frame : frames) {
      frame.rest = 4.0f;
      frame.rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    }
  }
};

// The tip of a link of length `radius` swung `degrees` about +z from hanging straight down.
std::vector<float> swung(float degrees) {
  const float a = degrees * kDegreesToRadiansF;
  const float s = std::sin(a);
  const float c = std::cos(a);
  return {4 * s, -4 * c, 0, 0, 0, 0, 8 * s, -8 * c, 0, 0, 0, 0};
}

TEST(SolveSprings, HalfStrengthTurnsTheBoneHalfWhileChildrenFollowTheWholeSwing) {
  TwoLinks chain;
  solve_springs(chain.links, chain.frames, swung(40.0f), 0.5f, chain.poses);
  // 20 degrees about +z is an Euler z of -20 (z turns the other way).
  expect_near(chain.poses[0].rotation, {0.0f, 0.0f, -20.0f}, "the swinging bone");
  // The child's tip lies where the whole 40 degree swing carried it: nothing left to turn. Had
  // it started from the half swing it would turn too.
  expect_near(chain.poses[1].rotation, {0.0f, 0.0f, 0.0f}, "the child");

  // At full strength the bone takes the whole swing, on top of its model rotation.
  TwoLinks full;
  full.links[0].rotation = {0.0f, 0.0f, 5.0f};
  const Affine turned = euler_rotation(0.0f, 0.0f, 5.0f);  // the bone's world frame
  full.frames[0].rotation = {turned[0], turned[1], turned[2], turned[4], turned[5],
                             turned[6], turned[8], turned[9], turned[10]};
  solve_springs(full.links, full.frames, swung(40.0f), 3.0f, full.poses);  // 3 counts as 1
  expect_near(full.poses[0].rotation, {0.0f, 0.0f, -40.0f}, "full strength");
}

TEST(SolveSprings, LeavesBonesAloneWhereThereIsNothingToDoOrItCannot) {
  struct Case {
    std::string what;
    std::vector<float> solved;
    float factor;
    std::uint16_t bone;             // of link 0
    std::array<float, 9> rotation;  // of link 0's frame
    ModelVec3 scale;                // of bone 0's accumulator
  };
  const std::array<float, 9> identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  const std::array<float, 9> flat{1, 0, 0, 0, 0, 0, 0, 0, 1};
  const std::vector<Case> cases = {
      {"tips at rest", swung(0.0f), 1.0f, 0, identity, {1, 1, 1}},
      {"no physics", swung(40.0f), 0.0f, 0, identity, {1, 1, 1}},
      {"NaN physics",
       swung(40.0f),
       std::numeric_limits<float>::quiet_NaN(),
       0,
       identity,
       {1, 1, 1}},
      {"a bone past the accumulators", swung(40.0f), 1.0f, 7, identity, {1, 1, 1}},
      {"a flattened frame", swung(40.0f), 1.0f, 0, flat, {1, 1, 1}},
      {"a zero scale", swung(40.0f), 1.0f, 0, identity, {1, 0, 1}},
      {"too few solved floats", std::vector<float>(5, 1.0f), 1.0f, 0, identity, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    TwoLinks chain;
    chain.links[0].bone = c.bone;
    chain.links[1].bone = 9;  // out of range: only link 0 could write
    chain.frames[0].rotation = c.rotation;
    chain.poses[0].scale = c.scale;
    PoseAccumulator expected;
    expected.scale = c.scale;
    solve_springs(chain.links, chain.frames, c.solved, c.factor, chain.poses);
    EXPECT_EQ(chain.poses[0], expected) << c.what;
    EXPECT_EQ(chain.poses[1], PoseAccumulator{}) << c.what;
  }
}

TEST(SolveSprings, AParentIndexNotBelowTheLinkIsIgnored) {
  TwoLinks chain;
  chain.links[0].parent = 1;  // later: link 0 starts from the identity
  chain.links[1].parent = 1;  // itself: likewise
  // Link 1's tip swung 90 degrees about its own anchor, link 0 at rest.
  std::vector<float> solved = swung(0.0f);
  solved[6] = 4.0f;
  solved[7] = -4.0f;
  solve_springs(chain.links, chain.frames, solved, 1.0f, chain.poses);
  expect_near(chain.poses[0].rotation, {0.0f, 0.0f, 0.0f}, "link 0");
  expect_near(chain.poses[1].rotation, {0.0f, 0.0f, -90.0f}, "link 1 from its own rest");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
