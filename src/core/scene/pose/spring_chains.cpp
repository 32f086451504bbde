/*
 * Converts spring motion between world positions and bone rotations. World capsules and the link
 * limit supply the geometry, while solve_springs takes solved link ends, finds the swing each link
 * made beyond its parent's, and adds it to the bone's pose accumulator. Links are walked in index
 * order, so a parent's motion is known only if it comes before its child.
 */
#include "scene/pose/spring_chains.hpp"

#include <algorithm>
#include <cmath>

#include "effects/draw/effect_vectors.hpp"
#include "scene/rig/pose_math.hpp"
#include "util/float_math.hpp"

namespace brisklume {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kRadiansToDegreesF = 57.29578f;
constexpr float kStraightAngle = 180.0f;
// Below this share of |a|·|b| a cross product counts as parallel: single-precision epsilon.
constexpr float kParallelCross = 1.1920929e-7f;
// Opposite directions turn about a × x unless a lies this close to the x axis.
constexpr float kOppositeAxisShare = 0.9f;
// solve_springs leaves a bone alone below this swing (radians), a frame whose determinant is not
// above kSmallestSpringDeterminant and a scale not above kSmallestSpringScale.
constexpr float kSmallestSpringSwing = 1e-5f;
constexpr float kSmallestSpringDeterminant = 1e-12f;
constexpr float kSmallestSpringScale = 1e-6f;
// Past this |sin y| the Euler angles lose x against z, and z is taken as 0.
constexpr float kGimbalSine = 0.99999f;
constexpr std::size_t kSolvedFloatsPerLink = 6;

constexpr ModelVec3 kAxisX{1.0f, 0.0f, 0.0f};
constexpr ModelVec3 kAxisY{0.0f, 1.0f, 0.0f};

Affine diagonal(const ModelVec3& d) {
  return {d[0], 0, 0, 0, 0, d[1], 0, 0, 0, 0, d[2], 0};
}

Affine frame_matrix(const std::array<float, 9>& r) {
  return {r[0], r[1], r[2], 0, r[3], r[4], r[5], 0, r[6], r[7], r[8], 0};
}

float determinant(const Affine& m) {
  return m[0] * (m[5] * m[10] - m[6] * m[9]) + m[1] * (m[6] * m[8] - m[4] * m[10]) +
         m[2] * (m[4] * m[9] - m[5] * m[8]);
}

// Euler degrees (x, y, z) with euler_rotation(x, y, z) == the 3x3 part of n.
ModelVec3 euler_degrees(const Affine& n) {
  // Rounding can push the sine slightly past 1, where asin would return NaN.
  const float sine_y = clamp_nan(n[8], -1.0f, 1.0f);
  const float y = std::asin(sine_y);
  float x = 0.0f;
  float z = 0.0f;
  if (std::fabs(sine_y) < kGimbalSine) {
    // These entries are sin x and cos x, both multiplied by cos y. As asin keeps y within 90
    // degrees either way, that factor is not negative and atan2 cancels it.
    x = std::atan2(n[9], n[10]);
    z = -std::atan2(n[4], n[0]);
  } else {
    x = std::atan2(-n[6], n[5]);
  }
  return {x * kRadiansToDegreesF, y * kRadiansToDegreesF, z * kRadiansToDegreesF};
}

// Adds the swing to a bone's accumulator: the rotation carried from the world frame into the
// bone's local frame and applied after the bone's current local rotation.
void write_back(const SpringBone& link, const LinkFrame& frame, const AxisAngle& swing,
                PoseAccumulator& pose) {
  const Affine b = frame_matrix(frame.rotation);
  // The negated comparison also rejects NaN, as does the scale test below, which keeps the later
  // divisions by scale finite.
  if (!(std::fabs(determinant(b)) > kSmallestSpringDeterminant)) return;
  for (const float s : pose.scale) {
    if (!(std::fabs(s) > kSmallestSpringScale)) return;
  }
  const std::optional<Affine> b_inverse = invert_affine(b);
  if (!b_inverse) return;
  // The accumulator holds an offset from the link's own rotation. With 30 in the link and 10 in
  // the pose the matrix is built from 40; a result of 55 is stored as 25.
  const ModelVec3 model_angles{pose.rotation[0] + link.rotation[0],
                               pose.rotation[1] + link.rotation[1],
                               pose.rotation[2] + link.rotation[2]};
  const Affine local = euler_rotation(model_angles[0], model_angles[1], model_angles[2]);
  const Affine scale = diagonal(pose.scale);
  const Affine unscale =
      diagonal({1.0f / pose.scale[0], 1.0f / pose.scale[1], 1.0f / pose.scale[2]});
  // The product is local · scale · b⁻¹ · swing · b · unscale. With no swing, b⁻¹ and b cancel,
  // then scale and unscale, leaving the local rotation unchanged.
  Affine n = compose_affine(local, scale);
  n = compose_affine(n, *b_inverse);
  n = compose_affine(n, axis_rotation(swing));
  n = compose_affine(n, b);
  n = compose_affine(n, unscale);
  const ModelVec3 angles = euler_degrees(n);
  for (std::size_t axis = 0; axis < 3; ++axis) {
    pose.rotation[axis] = angles[axis] - link.rotation[axis];
  }
}

}  // namespace

std::size_t world_capsules(const Affine& root, std::span<const BodyCapsule> rows,
                           std::span<const Affine> bone_matrices, std::span<WorldCapsule> out) {
  const std::size_t n =
      std::min({rows.size(), bone_matrices.size(), kMostWorldCapsules, out.size()});
  // The length of the root's first column serves as the scale for every radius, which presumes a
  // root that scales evenly.
  const float scale = length(ModelVec3{root[0], root[4], root[8]});
  for (std::size_t i = 0; i < n; ++i) {
    const BodyCapsule& row = rows[i];
    out[i].start = transform_direction(root, transform_point(bone_matrices[i], row.start));
    out[i].end = transform_direction(root, transform_point(bone_matrices[i], row.end));
    // The margin is added before scaling, so it shrinks and grows with the body.
    out[i].radius = (row.radius + kCapsuleMargin) * scale;
  }
  return n;
}

// Keeps a link's end at a fixed length from its anchor and within a cone around the rest
// direction. A turn of 50 degrees under a limit of 30 keeps its axis but stops at 30.
ModelVec3 limit_link(const ModelVec3& current, const ModelVec3& anchor, const ModelVec3& rest_end,
                     float length_to_keep, float limit_degrees) {
  if (!(length_to_keep > 0.0f)) return rest_end;
  const ModelVec3 rest = rest_end - anchor;
  ModelVec3 now = current - anchor;
  // An end lying on its anchor has no direction, so the rest direction stands in and the turn
  // becomes zero.
  if (!(length(now) > 0.0f)) now = rest;
  const float limit = nan_min(nan_max(limit_degrees, 0.0f), kStraightAngle) * kDegreesToRadiansF;
  const AxisAngle turn = rotation_between(rest, now);
  // A NaN limit leaves the turn unlimited.
  const float angle = std::isnan(limit) ? turn.angle : nan_min(turn.angle, limit);
  const float rest_length = length(rest);
  const ModelVec3 direction = rest_length > 0.0f ? rest * (1.0f / rest_length) : kAxisY;
  const ModelVec3 turned = transform_direction(axis_rotation({turn.axis, angle}), direction);
  return anchor + turned * length_to_keep;
}

// Finds the shortest turn taking a's direction to b's; lengths do not matter. For (1, 0, 0) and
// (0, 2, 0) the cross product is (0, 0, 2) and the dot product 0, giving a quarter turn about z.
AxisAngle rotation_between(const ModelVec3& a, const ModelVec3& b) {
  const float length_a = length(a);
  const float length_b = length(b);
  if (!(length_a > 0.0f) || !(length_b > 0.0f)) return {};
  const ModelVec3 c = cross(a, b);
  const float m = length(c);
  const float d = dot(a, b);
  if (m > kParallelCross * length_a * length_b) return {c * (1.0f / m), std::atan2(m, d)};
  if (d >= 0.0f) return {};
  // A half turn has no unique axis. Choosing the helper axis by a's direction keeps this cross
  // product from vanishing before the division by its length.
  const ModelVec3 normal =
      std::fabs(a[0]) < kOppositeAxisShare * length_a ? cross(a, kAxisX) : cross(a, kAxisY);
  return {normal * (1.0f / length(normal)), kPi};
}

// Expects a unit axis. At angle 0 the terms containing the axis drop out and the identity remains,
// whatever the axis is.
Affine axis_rotation(const AxisAngle& rotation) {
  const ModelVec3& u = rotation.axis;
  const float c = std::cos(rotation.angle);
  const float s = std::sin(rotation.angle);
  const float t = 1.0f - c;
  return {c + t * u[0] * u[0],        t * u[0] * u[1] - s * u[2], t * u[0] * u[2] + s * u[1], 0,
          t * u[1] * u[0] + s * u[2], c + t * u[1] * u[1],        t * u[1] * u[2] - s * u[0], 0,
          t * u[2] * u[0] - s * u[1], t * u[2] * u[1] + s * u[0], c + t * u[2] * u[2],        0};
}

void solve_springs(std::span<const SpringBone> links, std::span<const LinkFrame> frames,
                   std::span<const float> solved, float factor, std::span<PoseAccumulator> poses) {
  // A zero, negative or NaN factor leaves the poses as they are; values above 1 count as 1.
  if (!(factor > 0.0f)) return;
  const float weight = nan_min(factor, 1.0f);
  // Incomplete trailing values are ignored: 20 floats make 3 links.
  const std::size_t n = std::min(
      {solved.size() / kSolvedFloatsPerLink, frames.size(), links.size(), kMostSpringLinks});
  std::array<Affine, kMostSpringLinks> chain;
  for (std::size_t i = 0; i < n; ++i) {
    const SpringBone& link = links[i];
    const LinkFrame& frame = frames[i];
    const Affine& parent = link.parent && *link.parent < i ? chain[*link.parent] : kIdentityAffine;
    // Moving the anchor and tip by the parent's motion leaves only the link's own swing. If the
    // parent swung 20 degrees and this end lies 30 from its original rest in the same plane, the
    // swing is 10.
    const ModelVec3 anchor = transform_point(parent, frame.anchor);
    const ModelVec3 rest = transform_point(parent, frame.tip) - anchor;
    const std::size_t at = i * kSolvedFloatsPerLink;
    const ModelVec3 swung = ModelVec3{solved[at], solved[at + 1], solved[at + 2]} - anchor;
    const AxisAngle swing = rotation_between(rest, swung);
    // Stored with the full, unweighted swing and before the skip below, so children are measured
    // from the solved position even when this bone's pose is left alone.
    chain[i] = compose_affine(about_pivot(anchor, axis_rotation(swing)), parent);
    if (!(swing.angle * weight > kSmallestSpringSwing) || link.bone >= poses.size()) continue;
    write_back(link, frame, {swing.axis, swing.angle * weight}, poses[link.bone]);
  }
}

}  // namespace brisklume
