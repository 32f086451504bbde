/*
 * Builds matrices for bones, locators, attachments and game parts, and blends part poses with
 * animation. Two angle conventions meet here: euler_rotation takes degrees and negates y and z,
 * while pose_matrix takes radians with their signs unchanged. Both end in rotation_zyx, which
 * turns about x first, then y, then z. The functions keep no state and depend only on their
 * arguments and constants.
 */
#include "scene/rig/pose_math.hpp"

#include <cmath>

namespace brisklume {
namespace {

// Rz(c)·Ry(b)·Rx(a) in radians, the products taken left to right.
Affine rotation_zyx(float a, float b, float c) {
  const float sa = std::sin(a), ca = std::cos(a);
  const float sb = std::sin(b), cb = std::cos(b);
  const float sc = std::sin(c), cc = std::cos(c);
  // clang-format off
  return {cc * cb, cc * sb * sa - sc * ca, cc * sb * ca + sc * sa, 0,
          sc * cb, sc * sb * sa + cc * ca, sc * sb * ca - cc * sa, 0,
          -sb,     cb * sa,                cb * ca,                0};
  // clang-format on
}

// M·S(scale) for M without translation.
void scale_columns(Affine& m, const std::array<float, 3>& scale) {
  for (std::size_t r = 0; r < 3; ++r) {
    // Scaling columns rather than rows makes the scale act before the rotation, along the
    // unrotated axes.
    for (std::size_t c = 0; c < 3; ++c) m[4 * r + c] *= scale[c];
  }
}

constexpr PoseAccumulator kNeutralPose{};

}  // namespace

Affine euler_rotation(float x, float y, float z) {
  return rotation_zyx(x * kDegreesToRadiansF, -y * kDegreesToRadiansF, -z * kDegreesToRadiansF);
}

Affine pose_matrix(const ModelVec3& position, const ModelVec3& rotation, const ModelVec3& scale) {
  Affine m = rotation_zyx(rotation[0], rotation[1], rotation[2]);
  scale_columns(m, scale);
  m[3] = position[0];
  m[7] = position[1];
  m[11] = position[2];
  return m;
}

Affine bone_local_matrix(std::span<const PoseAccumulator> poses, std::size_t index,
                         const ModelBone& bone) {
  // A bone without an entry in the poses takes the default pose and still gets its own model
  // rotation.
  const PoseAccumulator& pose = index < poses.size() ? poses[index] : kNeutralPose;
  const ModelVec3& q = bone.pivot;
  // The angles are summed before the matrix is built, which in general differs from multiplying
  // two rotations.
  Affine m =
      euler_rotation(pose.rotation[0] + bone.rotation[0], pose.rotation[1] + bone.rotation[1],
                     pose.rotation[2] + bone.rotation[2]);
  scale_columns(m, pose.scale);
  // Animations move a bone toward -z for a positive z, as models store z negated.
  const ModelVec3 moved{q[0] + pose.position[0], q[1] + pose.position[1], q[2] + -pose.position[2]};
  for (std::size_t r = 0; r < 3; ++r) {
    const float* row = &m[4 * r];
    // Writes the translation of T(moved)·R·S·T(-q), so the pivot lands on `moved`. With pivot y
    // 10, scale 2 and no motion this gives -20 + 10 = -10, and the pivot stays at 2·10 - 10 = 10.
    m[4 * r + 3] = row[0] * -q[0] + row[1] * -q[1] + row[2] * -q[2] + moved[r];
  }
  return m;
}

Affine locator_transform(const Affine& bone, const Locator& locator) {
  const Affine rotation =
      euler_rotation(locator.rotation[0], locator.rotation[1], locator.rotation[2]);
  // The offset is taken in the bone's space and the locator's rotation acts before it, so turning
  // a locator does not move its origin.
  return compose_affine(compose_affine(bone, translation(locator.offset)), rotation);
}

Affine scaled_attachment(const Affine& parent, const ModelVec3& pivot, float scale) {
  return compose_affine(parent, about_pivot(pivot, uniform_scale(scale)));
}

Affine game_part_transform(const ModelVec3& rest_pivot, PartPose pose) {
  const ModelVec3 position{pose[0], pose[1], pose[2]};
  const ModelVec3 rotation{pose[3], pose[4], pose[5]};
  const ModelVec3 scale{pose[6], pose[7], pose[8]};
  const ModelVec3 back{-rest_pivot[0], -rest_pivot[1], -rest_pivot[2]};
  // The pose position is where the rest pivot ends up, not an offset from it; that is why the
  // pivot is subtracted before the pose acts.
  Affine m = compose_affine(kGamePartFlip, pose_matrix(position, rotation, scale));
  m = compose_affine(m, translation(back));
  return compose_affine(m, kGamePartFlip);
}

ModelVec3 game_part_pivot(const ModelVec3& rest_pivot) {
  const float x = rest_pivot[0], y = rest_pivot[1], z = rest_pivot[2];
  // A rest pivot of (5, 2, 0) gives (5, 22, 0). Dropping the zero products could change the sign
  // of a zero and would stop a non-finite coordinate from spreading to the others.
  return {x + 0.0f * y + 0.0f * z, 24.0f - y + 0.0f * x + 0.0f * z, -z + 0.0f * x + 0.0f * y};
}

ComposedPartPose compose_part_pose(const ModelVec3& target_position, PartPose delta,
                                   const PoseAccumulator& animation, float weight, bool blend) {
  ComposedPartPose out;
  // One array holds two poses: the base in front, and the base with the animation added behind it.
  float* base = out.data();
  float* combined = out.data() + kPartPoseFloats;
  for (std::size_t i = 0; i < 3; ++i) {
    const float position = delta[i], rotation = delta[3 + i], scale = delta[6 + i];
    // Blending moves the position toward the target, the rotation toward 0 and the scale toward 1.
    // At weight 0.25, position 4 with target 8 becomes 5, rotation 0.8 becomes 0.6 and scale 2
    // becomes 1.75.
    base[i] = blend ? position + weight * (target_position[i] - position) : position;
    base[3 + i] = blend ? rotation * (1.0f - weight) : rotation;
    base[6 + i] = blend ? scale + weight * (1.0f - scale) : scale;
  }
  // Part positions run opposite to the animation's along y, hence the sign.
  const ModelVec3 moved{animation.position[0], -animation.position[1], animation.position[2]};
  for (std::size_t i = 0; i < 3; ++i) {
    combined[i] = base[i] + moved[i];
    combined[3 + i] = base[3 + i] + animation.rotation[i] * kDegreesToRadiansF;
    // When blending, the animation adds its difference from 1: base 1.5 and animation 2 give 2.5.
    // Otherwise they multiply to 3.
    combined[6 + i] =
        blend ? base[6 + i] + animation.scale[i] - 1.0f : base[6 + i] * animation.scale[i];
  }
  return out;
}

}  // namespace brisklume
