#pragma once
// The matrices of a pose: Euler rotations, a bone's local matrix from its pose accumulator, the
// game parts the host moves, locators and the slot scale at an attachment. Plain values in,
// plain values out; nothing here allocates or reads the scene.
//
//   Affine local = bone_local_matrix(slot_poses, i, model.bones[i]);
//   Affine world = compose_affine(parent, local);
//   Affine part = game_part_transform(rest_pivot, pose);   // 9 floats from the host
//
// Angles in models and pose accumulators are degrees, made radians by multiplying with
// kDegreesToRadiansF in single precision; an Euler triple (x, y, z) is Rz(-z)·Ry(-y)·Rx(x), the
// x angle keeping its sign. Game-part rotations from the host are radians and keep all signs.
// Each rotation costs one sine and one cosine per axis, in float.
#include <array>
#include <cstddef>
#include <span>

#include "animation/animation_sampling.hpp"
#include "model/geometry_model.hpp"
#include "scene/rig/affine.hpp"

namespace brisklume {

inline constexpr float kDegreesToRadiansF = 0.017453292f;

// The host's part frame and model space differ by the flip (x, y, z) -> (x, 24 - y, -z), which is
// its own inverse.
inline constexpr Affine kGamePartFlip{1, 0, 0, 0, 0, -1, 0, 24, 0, 0, -1, 0};

// Rz(-z)·Ry(-y)·Rx(x) of angles in degrees, with zero translation.
Affine euler_rotation(float x, float y, float z);

// T(position)·Rz(c)·Ry(b)·Rx(a)·S(scale) with the rotation (a, b, c) in radians, not negated.
Affine pose_matrix(const ModelVec3& position, const ModelVec3& rotation, const ModelVec3& scale);

// The matrix of `bone` in its parent's space, posed by poses[index] (the neutral pose when the
// index is at or beyond the list): T(pivot + p)·R·S(s)·T(-pivot), with R the Euler rotation of
// the pose's rotation plus the bone's own, and p the pose's position with z negated.
Affine bone_local_matrix(std::span<const PoseAccumulator> poses, std::size_t index,
                         const ModelBone& bone);

// A locator's matrix on a bone whose world matrix is `bone`: B·T(offset)·R(rotation).
Affine locator_transform(const Affine& bone, const Locator& locator);

// The parent matrix of a slot root that hangs from an outside bone: the bone's matrix times the
// slot's uniform scale about the bone's pivot, parent·T(pivot)·S(k, k, k)·T(-pivot).
Affine scaled_attachment(const Affine& parent, const ModelVec3& pivot, float scale);

// A game part's pose as the host sends it: position (3), rotation in radians (3), scale (3).
inline constexpr std::size_t kPartPoseFloats = 9;
using PartPose = std::span<const float, kPartPoseFloats>;

// The model-space transform of a game part posed relative to its rest pivot (host part frame):
// F·T(position)·Rz·Ry·Rx·S(scale)·T(-rest pivot)·F with F = kGamePartFlip. The identity when the
// position is the rest pivot, the rotation zero and the scale one.
Affine game_part_transform(const ModelVec3& rest_pivot, PartPose pose);

// The part's pivot in model space, (x + 0y + 0z, 24 - y + 0x + 0z, -z + 0x + 0y): F applied to
// the rest pivot, with the zero terms kept so that a coordinate that is not finite makes the
// other two NaN (an infinite one stays infinite in its own place).
ModelVec3 game_part_pivot(const ModelVec3& rest_pivot);

// compose_part_pose's result: the base delta D (position, rotation, scale), then the combined
// pose (position, rotation, scale).
inline constexpr std::size_t kComposedPartPoseFloats = 2 * kPartPoseFloats;
using ComposedPartPose = std::array<float, kComposedPartPoseFloats>;

// A game part's pose under an animation. Without blend the base is the part's delta; with blend
// it moves by `weight` toward `target_position`, no rotation and unit scale. The animation pose
// then adds its position (y negated: animations count y the other way from the host's part
// frame) and its rotation made radians, and its scale multiplies the base's, or with blend adds
// to it less one.
ComposedPartPose compose_part_pose(const ModelVec3& target_position, PartPose delta,
                                   const PoseAccumulator& animation, float weight, bool blend);

}  // namespace brisklume
