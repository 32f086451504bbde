#pragma once
// The elytra's wings are posed by rule, not by animation: a kind and one number set the rotation
// and height of the two wing bones ("leftWing" and "rightWing"). The host's setter poses a
// slot's model once; the frame poses the scene's own elytra for each wearer from its owner
// queries, so that the wing-tip attach points follow the wings.
//
//   pose_elytra(model.bones, {elytra_kind_of_setter(kind), value});
//   pose_elytra(scene_elytra.bones, wearer_elytra_pose(input.fixed_block));
//
// Posing sets each wing's pivot height absolutely and moves its cubes by the same difference, so
// posing twice changes nothing and switching kinds moves a wing and its cubes together.
#include <cstdint>
#include <span>

#include "model/geometry_model.hpp"

namespace brisklume {

enum class ElytraKind : std::uint8_t {
  rest = 0,
  lowered = 1,  // the crouching pose: wings spread wider and 3 pixels lower
  glide = 2,    // between spread (value 0) and the resting angles (value 1)
};

struct ElytraPose {
  ElytraKind kind = ElytraKind::rest;
  float value = 0.0f;  // read for glide only, clamped to 0..1; NaN counts as 0
};

// The setter's integer: 1 and 2 name their kinds, everything else is the resting pose.
ElytraKind elytra_kind_of_setter(std::int64_t kind);

// Rewrites the first bone named exactly "leftWing" and the first named exactly "rightWing"; the
// right wing mirrors the left's y and z rotation. A missing wing is skipped.
void pose_elytra(std::span<ModelBone> bones, ElytraPose pose);

// A wearer's pose from its 23 owner-query values: gliding (is_gliding at least 0.5) with the
// dive -vertical_speed / |(vertical_speed, ground_speed)| as value, else lowered while sneaking,
// else at rest. A block shorter than the 23 values reads the missing ones as not set.
ElytraPose wearer_elytra_pose(std::span<const float> owner_values);

}  // namespace brisklume
