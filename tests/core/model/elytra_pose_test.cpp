/*
 * Checks how elytra wings are posed, from the wearer's raw values down to the bones.
 * wearer_elytra_pose turns a block of floats into a kind and a value, elytra_kind_of_setter maps a
 * number to a kind, and pose_elytra writes a pose into the wing bones it finds by name. A pose may
 * land on bones that are already posed, so some tests apply several in a row to the same model.
 * The wings mostly come from the built-in elytra text.
 */
#include "model/elytra_pose.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "model/builtin_models.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// NaN compares false with both < and >, so a plain range clamp can let it through. One glide case
// uses it.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// Gives the caller a resting model of its own to pose. If the text did not parse, std::get throws
// and the test fails there.
GeometryModel elytra() {
  auto parsed = parse_baked_geometry(kElytraGeometryText);
  return std::get<GeometryModel>(std::move(parsed));
}

// The reference points into model.bones, so it holds while the model lives and its vector is not
// resized. Throwing on an unknown name fails the test instead of returning a dangling bone.
const ModelBone& bone(const GeometryModel& model, const std::string& name) {
  for (const ModelBone& b : model.bones) {
    if (b.name == name) return b;
  }
  throw std::runtime_error("no bone " + name);
}

// The tolerance covers expected angles rounded to three decimals, such as 18.232 for 18.23223.
void expect_rotation(const ModelBone& wing, const ModelVec3& expected, const std::string& what) {
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(wing.rotation[i], expected[i], 1e-3f) << what << ", axis " << i;
  }
}

TEST(PoseElytra, LoweredMovesBothWingsAndTheirCubesAndRestRestoresThem) {
  GeometryModel model = elytra();
  // Both references are read again after later pose_elytra calls, which relies on posing to edit
  // the bones in place.
  const ModelBone& left = bone(model, "leftWing");
  const ModelBone& right = bone(model, "rightWing");
  ASSERT_EQ(left.cubes.size(), 1u);
  const float cube_pivot = left.cubes[0].pivot[1];
  EXPECT_EQ(left.pivot[1], 24.0f);
  EXPECT_EQ(left.cubes[0].origin[1], 4.0f);

  // The pivot drops from 24 to 21 and the cube must follow by the same 3, from 4 to 1. Moving the
  // pivot alone would change where the box sits relative to its hinge.
  pose_elytra(model.bones, {ElytraKind::lowered, 0.0f});
  for (const ModelBone* wing : {&left, &right}) {
    EXPECT_EQ(wing->pivot[1], 21.0f) << wing->name;
    EXPECT_EQ(wing->cubes[0].origin[1], 1.0f) << wing->name;
    EXPECT_EQ(wing->cubes[0].pivot[1], cube_pivot - 3.0f) << wing->name;
  }
  // The right wing mirrors the left in y and z.
  expect_rotation(left, {40.0f, 5.0f, -45.0f}, "left, lowered");
  expect_rotation(right, {40.0f, -5.0f, 45.0f}, "right, lowered");

  // Posing twice changes nothing; the resting pose brings everything back.
  pose_elytra(model.bones, {ElytraKind::lowered, 0.0f});
  // Taking the drop off the current height a second time would give -2 here.
  EXPECT_EQ(left.cubes[0].origin[1], 1.0f);
  pose_elytra(model.bones, {ElytraKind::rest, 0.0f});
  for (const ModelBone* wing : {&left, &right}) {
    EXPECT_EQ(wing->pivot[1], 24.0f) << wing->name;
    EXPECT_EQ(wing->cubes[0].origin[1], 4.0f) << wing->name;
    EXPECT_EQ(wing->cubes[0].pivot[1], cube_pivot) << wing->name;
  }
  expect_rotation(left, {15.0f, 0.0f, -15.0f}, "left, at rest");
  expect_rotation(right, {15.0f, 0.0f, 15.0f}, "right, at rest");
}

// The resting angles get the weight value^1.5 and the spread ones the remainder. At 0.5 the weight
// is 0.3536, so x is 20 - 5 * 0.3536 = 18.232 and z is -90 + 75 * 0.3536, about -63.48. Values
// outside 0 to 1 act like the nearer end: -3 as 0, 7 as 1.
TEST(PoseElytra, GlideBlendsFromSpreadToRestWithTheClampedValue) {
  struct Case {
    float value;
    ModelVec3 left;
  };
  const std::vector<Case> cases = {
      {0.5f, {18.232f, 0.0f, -63.484f}},  // g = 0.5^1.5
      {0.0f, {20.0f, 0.0f, -90.0f}},     {1.0f, {15.0f, 0.0f, -15.0f}},
      {-3.0f, {20.0f, 0.0f, -90.0f}},    {7.0f, {15.0f, 0.0f, -15.0f}},
      {kNan, {20.0f, 0.0f, -90.0f}},  // the frame's rule: not above 0 reads as 0
  };
  for (const Case& c : cases) {
    // A fresh model for each case keeps the previous pose from influencing the result.
    GeometryModel model = elytra();
    pose_elytra(model.bones, {ElytraKind::glide, c.value});
    const std::string what = "value " + std::to_string(c.value);
    expect_rotation(bone(model, "leftWing"), c.left, what);
    expect_rotation(bone(model, "rightWing"), {c.left[0], -c.left[1], -c.left[2]}, what);
    EXPECT_EQ(bone(model, "leftWing").pivot[1], 24.0f) << what;
  }
}

TEST(PoseElytra, TheSetterKnowsOnlyKindsOneAndTwo) {
  const std::vector<std::pair<std::int64_t, ElytraKind>> cases = {
      {0, ElytraKind::rest}, {1, ElytraKind::lowered}, {2, ElytraKind::glide},
      {7, ElytraKind::rest}, {-1, ElytraKind::rest},   {INT64_MAX, ElytraKind::rest},
  };
  for (const auto& [kind, expected] : cases) {
    EXPECT_EQ(elytra_kind_of_setter(kind), expected) << kind;
  }
  // Kind 7 poses exactly as kind 0 after another pose.
  GeometryModel seven = elytra();
  GeometryModel zero = elytra();
  // Both models leave the resting pose first, so the comparison covers the way back from another
  // pose and not just an untouched model.
  pose_elytra(seven.bones, {ElytraKind::lowered, 0.0f});
  pose_elytra(zero.bones, {ElytraKind::lowered, 0.0f});
  pose_elytra(seven.bones, {elytra_kind_of_setter(7), 0.3f});
  pose_elytra(zero.bones, {elytra_kind_of_setter(0), 0.3f});
  for (std::size_t i = 0; i < seven.bones.size(); ++i) {
    EXPECT_EQ(seven.bones[i].pivot, zero.bones[i].pivot);
    EXPECT_EQ(seven.bones[i].rotation, zero.bones[i].rotation);
  }
}

TEST(PoseElytra, AModelWithoutWingsOrWithOneWingKeepsTheRest) {
  GeometryModel model;
  model.bones.resize(2);
  model.bones[0].name = "leftwing";  // not exactly "leftWing"
  model.bones[0].pivot = {1.0f, 2.0f, 3.0f};
  model.bones[1].name = "rightWing";
  pose_elytra(model.bones, {ElytraKind::lowered, 0.0f});
  EXPECT_EQ(model.bones[0].pivot, (ModelVec3{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(model.bones[0].rotation, (ModelVec3{}));
  // No pivot was given to this bone, yet it ends at 21: lowering sets the height itself instead of
  // taking 3 off. The missing left wing does not stop the right one from being posed.
  EXPECT_EQ(model.bones[1].pivot[1], 21.0f);
}

TEST(WearerElytraPose, GlidingBeatsSneakingAndTheDiveSetsTheValue) {
  struct Case {
    std::string what;
    float sneaking, gliding, ground, vertical;
    ElytraKind kind;
    float value;
  };
  const std::vector<Case> cases = {
      {"standing", 0, 0, 0, 0, ElytraKind::rest, 0.0f},
      {"sneaking", 1, 0, 0, 0, ElytraKind::lowered, 0.0f},
      {"falling straight down", 1, 1, 0, -2, ElytraKind::glide, 1.0f},
      {"level", 0, 1, 3, 0, ElytraKind::glide, 0.0f},
      {"climbing", 0, 1, 3, 4, ElytraKind::glide, 0.0f},
      {"a 3-4-5 dive", 0, 0.5f, 4, -3, ElytraKind::glide, 0.6f},
      {"hovering (0/0)", 0, 1, 0, 0, ElytraKind::glide, 0.0f},
      {"just under the threshold", 0.49f, 0.49f, 0, -1, ElytraKind::rest, 0.0f},
  };
  for (const Case& c : cases) {
    // Entries not named below stay 0. Gliding at 0.5 counts and 0.49 does not, and it wins when
    // sneaking is set too.
    std::array<float, 23> values{};
    values[0] = c.sneaking;
    values[8] = c.gliding;
    values[17] = c.ground;
    values[18] = c.vertical;
    // The value is the downward share of the speed, -vertical / sqrt(ground^2 + vertical^2), with
    // 0 as its floor. The dive gives 3 / 5 = 0.6, climbing would give -4 / 5 and reads as 0, and
    // so does hovering, where the division is 0 / 0.
    const ElytraPose pose = wearer_elytra_pose(values);
    EXPECT_EQ(pose.kind, c.kind) << c.what;
    EXPECT_NEAR(pose.value, c.value, 1e-6f) << c.what;
  }
  // A short block reads as nothing set, and gliding at the end of the block needs its speeds.
  const std::array<float, 9> glide_only{0, 0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(wearer_elytra_pose(glide_only).kind, ElytraKind::glide);
  EXPECT_EQ(wearer_elytra_pose(glide_only).value, 0.0f);
  EXPECT_EQ(wearer_elytra_pose({}).kind, ElytraKind::rest);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
