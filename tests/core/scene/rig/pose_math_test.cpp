/*
 * Checks the matrix helpers behind posing: products, pivots, inverses and scales of affine
 * matrices, then the rotations, bone, locator and game part transforms built from them. Most tests
 * push a point through a matrix and compare where it lands, which makes sign and order mistakes
 * visible. Exact comparison is kept for results that must carry no rounding error; the rest use a
 * tolerance.
 */
#include "scene/rig/pose_math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "core/scene/pose_test_support.hpp"
#include "scene/rig/affine.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using test::expect_near;
using test::kNear;
using test::move_point;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;

// The rotation is in degrees, as bone_local_matrix adds it to the pose's rotation before turning.
ModelBone bone_at(ModelVec3 pivot, ModelVec3 rotation = {}) {
  ModelBone bone;
  bone.pivot = pivot;
  bone.rotation = rotation;
  return bone;
}

TEST(Affine, ProductsReadBothSidesWithTheImplicitLastRow) {
  // Twelve floats hold three rows of four, with the translation in the fourth column. The first
  // entry of a·b is 1*2 + 2*0 + 3*1 = 5, and its first translation is 1*1 + 2*2 + 3*(-1) + 4 = 6;
  // the final 4 comes from the implied last row 0, 0, 0, 1.
  const Affine a{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const Affine b{2, 0, 1, 1, 0, 1, 0, 2, 1, 0, 3, -1};
  EXPECT_EQ(compose_affine(a, b), (Affine{5, 2, 10, 6, 17, 6, 26, 18, 29, 10, 42, 30}));
  EXPECT_EQ(compose_affine(b, a), (Affine{11, 14, 17, 21, 5, 6, 7, 10, 28, 32, 36, 39}));
  EXPECT_EQ(compose_affine(kIdentityAffine, a), a);
  EXPECT_EQ(compose_affine(a, kIdentityAffine), a);
}

TEST(Affine, AboutPivotKeepsThePivotInPlace) {
  const ModelVec3 pivot{-5, 22, 3};
  const Affine scaled = about_pivot(pivot, uniform_scale(2.0f));
  EXPECT_EQ(move_point(scaled, pivot), pivot);
  // The point lies (1, 1, 1) from the pivot; doubled, that offset becomes (2, 2, 2) and gives (-3,
  // 24, 5).
  EXPECT_EQ(move_point(scaled, {-4, 23, 4}), (ModelVec3{-3, 24, 5}));
  const Affine turned = about_pivot(pivot, euler_rotation(0, 0, 90));
  expect_near(move_point(turned, pivot), pivot, "pivot under a rotation");
  expect_near(move_point(turned, {-4, 22, 3}), {-5, 21, 3}, "x under Rz(-90) about the pivot");
}

TEST(Affine, InverseFailsWhereAnAxisIsFlattenedOrNotFinite) {
  struct Case {
    const char* what;
    Affine m;
  };
  // A determinant of 1e-15 is refused here, while the next test accepts 1e-9, so the cut-off lies
  // between them. In the overflow row 1e20 times 1e20 is 1e40, beyond the largest float of about
  // 3.4e38, so finite entries alone do not make a matrix invertible.
  const Case cases[] = {
      {"zero x scale", {0, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3}},
      {"zero y scale", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
      {"zero z scale", {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0}},
      {"two equal rows", {1, 2, 3, 0, 1, 2, 3, 0, 0, 0, 1, 0}},
      {"determinant 1e-15", {1e-5f, 0, 0, 0, 0, 1e-5f, 0, 0, 0, 0, 1e-5f, 0}},
      {"NaN entry", {1, 0, 0, 0, 0, kNaN, 0, 0, 0, 0, 1, 0}},
      {"infinite entry", {kInf, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
      {"determinant overflows", {1e20f, 0, 0, 0, 0, 1e20f, 0, 0, 0, 0, 1, 0}},
  };
  for (const Case& c : cases) EXPECT_FALSE(invert_affine(c.m).has_value()) << c.what;
}

TEST(Affine, InverseUndoesTheMatrixOnBothSides) {
  struct Case {
    const char* what;
    Affine m;
  };
  const Affine turned = compose_affine(translation({3, -7, 11}), euler_rotation(30, -45, 120));
  const Case cases[] = {
      {"identity", kIdentityAffine},
      {"turned and moved", turned},
      {"scaled unevenly", pose_matrix({1, 2, 3}, {0.3f, 0.2f, -1.1f}, {2, 0.5f, -3})},
      {"sheared", {1, 0.5f, 0, 4, 0, 1, -0.25f, -2, 0.75f, 0, 1, 9}},
      {"small but invertible", {1e-3f, 0, 0, 1, 0, 1e-3f, 0, 1, 0, 0, 1e-3f, 1}},
  };
  for (const Case& c : cases) {
    const std::optional<Affine> inverse = invert_affine(c.m);
    ASSERT_TRUE(inverse.has_value()) << c.what;
    expect_near(compose_affine(c.m, *inverse), kIdentityAffine, std::string(c.what) + ", A·inv");
    expect_near(compose_affine(*inverse, c.m), kIdentityAffine, std::string(c.what) + ", inv·A");
  }
  // Moving back is exact, so no tolerance is needed; any negative zeros still compare equal to
  // zero.
  EXPECT_EQ(invert_affine(translation({1, 2, 3})), translation({-1, -2, -3}));
}

TEST(Affine, UniformScaleIsTheCubeRootOfTheDeterminant) {
  struct Case {
    const char* what;
    Affine m;
    bool valid;
    float scale;
  };
  const Affine turned = compose_affine(translation({3, -7, 11}), euler_rotation(30, -45, 120));
  // Uneven scales 1, 2 and 4 have determinant 8 and so count as a uniform 2. An invalid result
  // still carries the computed number, such as -1 for a mirror or 1e-7 for a tiny scale, so
  // callers must read valid before using scale.
  const Case cases[] = {
      {"identity", kIdentityAffine, true, 1.0f},
      {"turned and moved", turned, true, 1.0f},
      {"scaled by 2 and turned", compose_affine(turned, uniform_scale(2.0f)), true, 2.0f},
      {"uneven scales 1, 2, 4", pose_matrix({}, {}, {1, 2, 4}), true, 2.0f},
      {"scale 1e-3", uniform_scale(1e-3f), true, 1e-3f},
      {"mirrored", pose_matrix({}, {}, {1, 1, -1}), false, -1.0f},
      {"flattened", pose_matrix({}, {}, {1, 0, 1}), false, 0.0f},
      {"scale 1e-7", uniform_scale(1e-7f), false, 1e-7f},
      {"NaN entry", {1, 0, 0, 0, 0, kNaN, 0, 0, 0, 0, 1, 0}, false, kNaN},
      {"infinite entry", {kInf, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, false, kInf},
  };
  for (const Case& c : cases) {
    const UniformScale scale = uniform_scale_of(c.m);
    EXPECT_EQ(scale.valid, c.valid) << c.what;
    // NaN never equals itself, so it is matched by kind; infinity can be compared directly.
    if (!std::isfinite(c.scale)) {
      EXPECT_EQ(std::isnan(scale.scale), std::isnan(c.scale)) << c.what;
      if (!std::isnan(c.scale)) {
        EXPECT_EQ(scale.scale, c.scale) << c.what;
      }
    } else {
      // The relative part suits scales from 1e-3 to 2, but it vanishes for the flattened case,
      // whose expected scale is 0; the 1e-9 covers that one.
      EXPECT_NEAR(scale.scale, c.scale, 1e-6f * std::fabs(c.scale) + 1e-9f) << c.what;
    }
  }
}

// Degrees (x, y, z) give Rz(-z)·Ry(-y)·Rx(x): x turns the right-handed way, y and z the other.
TEST(PoseMath, EulerRotationTurnsXOneWayAndYAndZTheOther) {
  struct Case {
    ModelVec3 degrees;
    ModelVec3 from;
    ModelVec3 to;
  };
  // The combined rows fix the order. For (0, 90, 90), y first takes +x to +z, which z then leaves
  // alone; z first would have ended at -y.
  const Case cases[] = {
      {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{-90, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {{0, 90, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 90, 0}, {0, 0, 1}, {-1, 0, 0}},
      {{0, -90, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, 0, 90}, {1, 0, 0}, {0, -1, 0}},
      {{0, 0, 90}, {0, 1, 0}, {1, 0, 0}},
      {{0, 0, -90}, {1, 0, 0}, {0, 1, 0}},
      {{180, 0, 0}, {0, 1, 0}, {0, -1, 0}},
      // x is applied first, z last.
      {{90, 90, 0}, {0, 1, 0}, {-1, 0, 0}},
      {{0, 90, 90}, {1, 0, 0}, {0, 0, 1}},
      {{90, 0, 90}, {0, 1, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    const Affine r = euler_rotation(c.degrees[0], c.degrees[1], c.degrees[2]);
    const std::string what = "degrees (" + std::to_string(c.degrees[0]) + ", " +
                             std::to_string(c.degrees[1]) + ", " + std::to_string(c.degrees[2]) +
                             ")";
    expect_near(move_point(r, c.from), c.to, what);
    // Entries 3, 7 and 11 are the translation column, which a pure rotation must leave at zero
    // exactly.
    EXPECT_EQ(r[3], 0.0f) << what;
    EXPECT_EQ(r[7], 0.0f) << what;
    EXPECT_EQ(r[11], 0.0f) << what;
  }
  // Degrees become radians in single precision with the float constant.
  const Affine r = euler_rotation(30, 0, 0);
  // Exact equality is intended: computing in double or with a more precise constant could change
  // the last bit.
  EXPECT_EQ(r[5], std::cos(30.0f * 0.017453292f));
  EXPECT_EQ(r[9], std::sin(30.0f * 0.017453292f));
}

TEST(PoseMath, PoseMatrixKeepsTheSignsOfRadians) {
  struct Case {
    const char* what;
    ModelVec3 position, rotation, scale, from, to;
  };
  // Unlike euler_rotation, no axis is reversed: a quarter turn about y takes +x to -z here and to
  // +z there. In the last row (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0) and moved to
  // (10, 2, 0).
  const Case cases[] = {
      {"x", {0, 0, 0}, {kHalfPi, 0, 0}, {1, 1, 1}, {0, 1, 0}, {0, 0, 1}},
      {"y", {0, 0, 0}, {0, kHalfPi, 0}, {1, 1, 1}, {1, 0, 0}, {0, 0, -1}},
      {"z", {0, 0, 0}, {0, 0, kHalfPi}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}},
      {"scale then move", {1, 2, 3}, {0, 0, 0}, {2, 3, 4}, {1, 1, 1}, {3, 5, 7}},
      {"scale, turn, move", {10, 0, 0}, {0, 0, kHalfPi}, {2, 1, 1}, {1, 0, 0}, {10, 2, 0}},
  };
  for (const Case& c : cases) {
    expect_near(move_point(pose_matrix(c.position, c.rotation, c.scale), c.from), c.to, c.what);
  }
}

TEST(PoseMath, BoneLocalMatrixPosesAboutThePivot) {
  const ModelVec3 pivot{4, 10, -2};
  struct Case {
    const char* what;
    PoseAccumulator pose;
    ModelVec3 bone_rotation;
    ModelVec3 from, to;
  };
  PoseAccumulator moved;
  moved.position = {1, 2, 5};
  PoseAccumulator turned;
  turned.rotation = {0, 0, 45};
  PoseAccumulator scaled;
  scaled.scale = {2, 3, 1};
  PoseAccumulator all;
  all.rotation = {90, 0, 0};
  all.position = {0, 0, 1};
  all.scale = {1, 2, 1};
  // The pose's z position is subtracted, so the pivot's -2 with a move of 5 ends at -7. Pose and
  // model rotations are summed in degrees: 45 + 45 turns the offset (1, 0, 0) to (0, -1, 0). In
  // the last row the offset (0, 1, 0) is scaled to (0, 2, 0), turned to (0, 0, 2) and moved by -1
  // in z, ending at (4, 10, -1).
  const Case cases[] = {
      {"neutral keeps the pivot", {}, {}, pivot, pivot},
      {"z position moves toward -z", moved, {}, pivot, {5, 12, -7}},
      {"rotations add", turned, {0, 0, 45}, {5, 10, -2}, {4, 9, -2}},
      {"model rotation alone", {}, {0, 0, 90}, {5, 10, -2}, {4, 9, -2}},
      {"scale about the pivot", scaled, {}, {5, 11, -2}, {6, 13, -2}},
      {"scale, then turn, then move", all, {}, {4, 11, -2}, {4, 10, -1}},
  };
  for (const Case& c : cases) {
    // A neutral pose sits at index 0 so that reading the wrong entry fails the cases that have a
    // pose.
    const std::vector<PoseAccumulator> poses{PoseAccumulator{}, c.pose};
    const Affine local = bone_local_matrix(poses, 1, bone_at(pivot, c.bone_rotation));
    expect_near(move_point(local, c.from), c.to, c.what);
  }
}

TEST(PoseMath, BoneBeyondThePoseListIsNeutral) {
  PoseAccumulator moved;
  moved.position = {3, 3, 3};
  const std::vector<PoseAccumulator> poses{moved};
  const ModelBone bone = bone_at({1, 2, 3}, {0, 30, 0});
  EXPECT_EQ(bone_local_matrix(poses, 1, bone), bone_local_matrix({}, 0, bone));
  EXPECT_EQ(bone_local_matrix(poses, 7, bone),
            bone_local_matrix(std::vector<PoseAccumulator>{PoseAccumulator{}}, 0, bone));
  // Index 0 does have a pose and must differ; otherwise the equalities above would also hold for
  // code that ignores poses.
  EXPECT_NE(bone_local_matrix(poses, 0, bone), bone_local_matrix({}, 0, bone));
}

TEST(PoseMath, LocatorOffsetsBeforeItTurns) {
  Locator locator;
  locator.offset = {0, 2, 0};
  locator.rotation = {0, 0, 90};
  // The bone scales by 2 and moves x by 10. The locator's origin (0, 2, 0) becomes (10, 4, 0). Its
  // x axis turns to (0, -1, 0) before the offset is added, giving (0, 1, 0) and then (10, 2, 0).
  // Turning the offset as well would have put the origin at (14, 0, 0).
  const Affine bone = compose_affine(translation({10, 0, 0}), uniform_scale(2.0f));
  const Affine m = locator_transform(bone, locator);
  expect_near(move_point(m, {0, 0, 0}), {10, 4, 0}, "locator origin");
  expect_near(move_point(m, {1, 0, 0}), {10, 2, 0}, "locator x");
}

TEST(PoseMath, GamePartAtRestIsTheIdentity) {
  // Values such as 1.9 and -7.7 have no exact float form. They are included because a part at rest
  // must give the identity exactly, with no rounding residue.
  const ModelVec3 rests[] = {{0, 0, 0}, {0, 24, 0}, {-5, 22, 0}, {1.9f, 12, 0}, {0.3f, -7.7f, 13}};
  for (const ModelVec3& rest : rests) {
    // The nine floats are position, rotation in radians and scale.
    const float pose[kPartPoseFloats] = {rest[0], rest[1], rest[2], 0, 0, 0, 1, 1, 1};
    EXPECT_EQ(game_part_transform(rest, pose), kIdentityAffine)
        << rest[0] << ", " << rest[1] << ", " << rest[2];
  }
}

TEST(PoseMath, GamePartMovesInTheHostFrame) {
  const ModelVec3 rest{-5, 2, 0};
  const ModelVec3 pivot = game_part_pivot(rest);
  EXPECT_EQ(pivot, (ModelVec3{-5, 22, 0}));
  struct Case {
    const char* what;
    std::array<float, kPartPoseFloats> pose;
    ModelVec3 from, to;
  };
  // The first row moves the part by (1, 2, 3) from its rest, which is (1, -2, -3) in the model.
  // Reversing both y and z leaves a turn about x with its sign but flips one about z, hence +y to
  // +z in one row and +x to -y in the other.
  const Case cases[] = {
      // The host's y and z point the other way from the model's.
      {"moved", {-4, 4, 3, 0, 0, 0, 1, 1, 1}, {0, 0, 0}, {1, -2, -3}},
      {"turned about x keeps the pivot", {-5, 2, 0, kHalfPi, 0, 0, 1, 1, 1}, pivot, pivot},
      {"turned about x", {-5, 2, 0, kHalfPi, 0, 0, 1, 1, 1}, {-5, 23, 0}, {-5, 22, 1}},
      {"turned about z", {-5, 2, 0, 0, 0, kHalfPi, 1, 1, 1}, {-4, 22, 0}, {-5, 21, 0}},
      {"scaled about the pivot", {-5, 2, 0, 0, 0, 0, 2, 3, 1}, {-4, 23, 0}, {-3, 25, 0}},
  };
  for (const Case& c : cases) {
    expect_near(move_point(game_part_transform(rest, c.pose), c.from), c.to, c.what);
  }
}

TEST(PoseMath, GamePartPivotSpoilsEveryOtherCoordinateWhenOneIsNotFinite) {
  struct Case {
    ModelVec3 rest;
    std::array<bool, 3> nan;
  };
  // One bad coordinate turns the other two into NaN, as in a matrix product where zero times
  // infinity is NaN. An infinite coordinate itself stays infinite, with z changing sign, so a
  // caller cannot rely on the remaining coordinates being usable.
  const Case cases[] = {
      {{kNaN, 1, 2}, {true, true, true}},
      {{1, kNaN, 2}, {true, true, true}},
      {{1, 2, kInf}, {true, true, false}},
      {{kInf, 1, 2}, {false, true, true}},
  };
  for (const Case& c : cases) {
    const ModelVec3 pivot = game_part_pivot(c.rest);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(std::isnan(pivot[i]), c.nan[i])
          << c.rest[0] << ", " << c.rest[1] << ", " << c.rest[2] << ": coordinate " << i;
    }
  }
  EXPECT_EQ(game_part_pivot({1, 2, kInf})[2], -kInf);
}

TEST(PoseMath, ComposePartPoseBlendsTheDeltaThenAddsTheAnimation) {
  const ModelVec3 target{4, 8, 12};
  const float delta[kPartPoseFloats] = {0, 4, 8, 1, 2, -1, 2, 2, 0.5f};
  PoseAccumulator animation;
  animation.position = {1, 2, 3};
  animation.rotation = {180, 0, -90};
  animation.scale = {2, 1, 0.5f};
  const float k = 0.017453292f;
  struct Case {
    const char* what;
    bool blend;
    ComposedPartPose expected;
  };
  // Floats 0 to 8 are the base pose and 9 to 17 the same pose with the animation on top. Blending
  // at 0.5 goes halfway to the target, to zero rotation and to unit scale; without blend the
  // weight has no effect. The animation's y is subtracted, so 4 - 2 = 2, and its degrees become
  // radians. Scale is combined in two ways: multiplied without blend, 2 * 2 = 4, but added as its
  // distance from 1 with blend, 1.5 + (2 - 1) = 2.5.
  const Case cases[] = {
      {"without blend",
       false,
       {0, 4, 8, 1, 2, -1, 2, 2, 0.5f,  //
        1, 2, 11, 1 + 180 * k, 2, -1 + -90 * k, 4, 2, 0.25f}},
      {"with blend",
       true,
       {2, 6, 10, 0.5f, 1, -0.5f, 1.5f, 1.5f, 0.75f,  //
        3, 4, 13, 0.5f + 180 * k, 1, -0.5f + -90 * k, 2.5f, 1.5f, 0.25f}},
  };
  for (const Case& c : cases) {
    const ComposedPartPose out = compose_part_pose(target, delta, animation, 0.5f, c.blend);
    for (std::size_t i = 0; i < kComposedPartPoseFloats; ++i) {
      EXPECT_FLOAT_EQ(out[i], c.expected[i]) << c.what << ", float " << i;
    }
  }
  // A full-weight blend lands on the target with no rotation and unit scale.
  const ComposedPartPose full = compose_part_pose(target, delta, PoseAccumulator{}, 1.0f, true);
  EXPECT_EQ((std::array<float, 9>{full[9], full[10], full[11], full[12], full[13], full[14],
                                  full[15], full[16], full[17]}),
            (std::array<float, 9>{4, 8, 12, 0, 0, 0, 1, 1, 1}));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
