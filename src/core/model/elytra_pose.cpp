/*
 * Turns a pose kind and value into angles for the left wing, mirrors them for the right, and
 * writes both into the bones. A wearer's pose is first derived from its owner queries, with NaN
 * standing for a missing value. Nothing is kept between calls.
 */
#include "model/elytra_pose.hpp"

#include <cmath>
#include <limits>
#include <string_view>

#include "util/owner_query.hpp"

namespace brisklume {
namespace {

constexpr std::string_view kLeftWing = "leftWing";
constexpr std::string_view kRightWing = "rightWing";
// The wings' pivot height before a pose lowers it.
constexpr float kWingPivotHeight = 24.0f;
constexpr float kOnThreshold = 0.5f;

constexpr std::size_t kIsSneaking = 0;
constexpr std::size_t kIsGliding = 8;
constexpr std::size_t kGroundSpeed = 17;
constexpr std::size_t kVerticalSpeed = 18;
// The positions above index the wearer's value block; these checks stop the build if the query
// table is reordered.
static_assert(kOwnerQueries[kIsSneaking].name == "is_sneaking");
static_assert(kOwnerQueries[kIsGliding].name == "is_gliding");
static_assert(kOwnerQueries[kGroundSpeed].name == "ground_speed");
static_assert(kOwnerQueries[kVerticalSpeed].name == "vertical_speed");

struct WingAngles {
  ModelVec3 rotation;  // the left wing's, degrees
  float lift = 0.0f;   // pixels the pivot sits below kWingPivotHeight
};

// 0..1, NaN as 0.
float unit_value(float value) {
  // The negated comparison also catches NaN, which fails every ordering test.
  if (!(value > 0.0f)) return 0.0f;
  return value < 1.0f ? value : 1.0f;
}

WingAngles wing_angles(ElytraPose pose) {
  switch (pose.kind) {
    case ElytraKind::lowered:
      return {{40.0f, 5.0f, -45.0f}, 3.0f};
    case ElytraKind::glide: {
      const float v = unit_value(pose.value);
      const float g = v == 1.0f ? 1.0f : std::pow(v, 1.5f);
      // Value 0 gives x 20 and z -90; value 0.25 gives g 0.125, so x 19.375 and z -80.625; value 1
      // gives the resting 15 and -15.
      return {{5.0f * (1.0f - g) + 15.0f, 0.0f, -75.0f * (1.0f - g) - 15.0f}, 0.0f};
    }
    case ElytraKind::rest:
      break;
  }
  return {{15.0f, 0.0f, -15.0f}, 0.0f};
}

ModelBone* first_bone(std::span<ModelBone> bones, std::string_view name) {
  for (ModelBone& bone : bones) {
    if (bone.name == name) return &bone;
  }
  return nullptr;
}

void pose_wing(ModelBone* wing, const ModelVec3& rotation, float lift) {
  if (wing == nullptr) return;
  const float height = kWingPivotHeight - lift;
  // Measured from the current pivot: lowering from 24 gives 21 and a shift of -3, and repeating it
  // gives 0.
  const float shift = height - wing->pivot[1];
  wing->pivot[1] = height;
  wing->rotation = rotation;
  for (ModelCube& cube : wing->cubes) {
    cube.origin[1] += shift;
    cube.pivot[1] += shift;
  }
}

float value_at(std::span<const float> values, std::size_t index) {
  return index < values.size() ? values[index] : std::numeric_limits<float>::quiet_NaN();
}

}  // namespace

ElytraKind elytra_kind_of_setter(std::int64_t kind) {
  if (kind == 1) return ElytraKind::lowered;
  if (kind == 2) return ElytraKind::glide;
  return ElytraKind::rest;
}

void pose_elytra(std::span<ModelBone> bones, ElytraPose pose) {
  const WingAngles angles = wing_angles(pose);
  const ModelVec3& r = angles.rotation;
  pose_wing(first_bone(bones, kLeftWing), r, angles.lift);
  pose_wing(first_bone(bones, kRightWing), {r[0], -r[1], -r[2]}, angles.lift);
}

ElytraPose wearer_elytra_pose(std::span<const float> owner_values) {
  if (value_at(owner_values, kIsGliding) >= kOnThreshold) {
    const float vertical = value_at(owner_values, kVerticalSpeed);
    const float ground = value_at(owner_values, kGroundSpeed);
    // Falling at -3 with ground speed 4 gives 3 / 5 = 0.6. Climbing gives a negative value and no
    // motion gives 0 / 0, NaN; unit_value turns both into 0.
    const float dive = -vertical / std::sqrt(vertical * vertical + ground * ground);
    return {ElytraKind::glide, unit_value(dive)};
  }
  if (value_at(owner_values, kIsSneaking) >= kOnThreshold) return {ElytraKind::lowered, 0.0f};
  return {ElytraKind::rest, 0.0f};
}

}  // namespace brisklume
