/*
 * Moves the frame's root by the hold of a slot, faded by the hold's weight. wearer_root_matrix
 * picks the slot, and blend_hold splits its transform into rotation, uniform scale and
 * translation, weighs each and puts them together again. Blending the parts and not the matrix
 * entries keeps a half-way hold a proper rotation with a uniform scale.
 */
#include "scene/animate/wearer_root.hpp"

#include <array>
#include <cmath>

namespace brisklume {
namespace {

struct Quaternion {
  float w = 1.0f;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// The unit quaternion of rotation r (row by row), found from its largest diagonal term so that
// no square root is taken of a small number; its scalar part is never negative.
Quaternion rotation_quaternion(const std::array<float, 9>& r) {
  const float trace = r[0] + r[4] + r[8];
  Quaternion q;
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {0.25f * s, (r[7] - r[5]) / s, (r[2] - r[6]) / s, (r[3] - r[1]) / s};
  } else if (r[0] > r[4] && r[0] > r[8]) {
    const float s = std::sqrt(1.0f + r[0] - r[4] - r[8]) * 2.0f;
    q = {(r[7] - r[5]) / s, 0.25f * s, (r[1] + r[3]) / s, (r[2] + r[6]) / s};
  } else if (r[4] > r[8]) {
    const float s = std::sqrt(1.0f + r[4] - r[0] - r[8]) * 2.0f;
    q = {(r[2] - r[6]) / s, (r[1] + r[3]) / s, 0.25f * s, (r[5] + r[7]) / s};
  } else {
    const float s = std::sqrt(1.0f + r[8] - r[0] - r[4]) * 2.0f;
    q = {(r[3] - r[1]) / s, (r[2] + r[6]) / s, (r[5] + r[7]) / s, 0.25f * s};
  }
  const float length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  q = {q.w / length, q.x / length, q.y / length, q.z / length};
  // q and -q are the same rotation. A scalar part of 0 or more keeps the angle found in blend_hold
  // within half a turn, so the blend takes the shorter way.
  if (q.w < 0.0f) q = {-q.w, -q.x, -q.y, -q.z};
  return q;
}

// The rotation by `angle` radians about the unit axis, row by row.
std::array<float, 9> axis_rotation_matrix(float ux, float uy, float uz, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  const float t = 1.0f - c;
  return {t * ux * ux + c,      t * ux * uy - s * uz, t * ux * uz + s * uy,
          t * ux * uy + s * uz, t * uy * uy + c,      t * uy * uz - s * ux,
          t * ux * uz - s * uy, t * uy * uz + s * ux, t * uz * uz + c};
}

}  // namespace

Affine blend_hold(const Affine& hold, float weight) {
  // A full hold is returned untouched, without the rounding of taking it apart.
  if (weight >= 1.0f) return hold;
  const UniformScale scale = uniform_scale_of(hold);
  if (!scale.valid) return kIdentityAffine;
  const float s = scale.scale;
  // The scale is divided out because rotation_quaternion expects a pure rotation; elements 3, 7
  // and 11 are the translation and are left out.
  const std::array<float, 9> unit{hold[0] / s, hold[1] / s, hold[2] / s, hold[4] / s, hold[5] / s,
                                  hold[6] / s, hold[8] / s, hold[9] / s, hold[10] / s};
  const Quaternion q = rotation_quaternion(unit);
  const float vector_length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  std::array<float, 9> turn{1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Below this length the axis would come from dividing by almost nothing, so the turn stays the
  // identity.
  if (vector_length > kSmallestHoldRotation) {
    // A quarter turn has both parts near 0.707: atan2 gives 45 degrees, doubled to 90, and a
    // weight of 0.5 leaves 45.
    const float angle = 2.0f * std::atan2(vector_length, q.w) * weight;
    turn =
        axis_rotation_matrix(q.x / vector_length, q.y / vector_length, q.z / vector_length, angle);
  }
  // A scale of 3 at weight 0.5 becomes 2, and at weight 0 it is 1.
  const float blended_scale = 1.0f + (s - 1.0f) * weight;
  Affine out;
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) out[4 * r + c] = turn[3 * r + c] * blended_scale;
    out[4 * r + 3] = weight * hold[4 * r + 3];
  }
  return out;
}

// Later holds are ignored once one is found, so slot order decides between two. The hold is
// composed on the right and so acts in the frame root's own space.
Affine wearer_root_matrix(std::span<const AssetSlot> slots, const Affine& frame_root) {
  for (const AssetSlot& slot : slots) {
    if (slot.hold.valid != 0 && slot.hold.weight > 0.0f) {
      return compose_affine(frame_root, blend_hold(slot.hold.transform, slot.hold.weight));
    }
  }
  return frame_root;
}

}  // namespace brisklume
