#pragma once
// The geometry of spring chains: the body capsules a swinging tip stays out of, the constraint
// that holds a tip at its rest distance within its swing limit, the rotation between two
// directions, and solve_springs, which turns the simulated tips of a chain back into bone
// rotations. The spring stage (spring_stage.hpp) owns the simulation and calls these.
//
//   const std::size_t n = world_capsules(root, kBodyCapsules, capsule_matrices, capsules);
//   p = limit_link(p, anchor, rest_tip, rest_distance, link.settings.limit);
//   solve_springs(links, frames, solved, factor, slot.poses);
//
// Everything is single precision in fixed-size storage; nothing allocates. Degenerate vectors
// and matrices never fail: zero-length directions fall back to fixed axes, and a bone whose
// frame or scale is singular keeps its rotation.
#include <array>
#include <cstddef>
#include <span>

#include "animation/animation_sampling.hpp"
#include "asset/cosmetic_bundle.hpp"
#include "scene/record/spring_area.hpp"
#include "scene/rig/affine.hpp"
#include "scene/rig/rig_cache.hpp"

namespace brisklume {

inline constexpr std::size_t kMostWorldCapsules = 8;
// Pixels added to a capsule's radius before the root's scale applies.
inline constexpr float kCapsuleMargin = 0.1f;

// A segment with a radius on one player bone, in the bone's model pixels.
struct BodyCapsule {
  ModelVec3 start{};
  ModelVec3 end{};
  float radius = 0.0f;
};

// Row i rides on the bone kCapsuleBoneNames[i] of the player rig; no other rig has capsules.
inline constexpr std::array<BodyCapsule, kCapsuleBoneCount> kBodyCapsules = {{
    {{0.0f, 27.0f, 0.0f}, {0.0f, 29.0f, 0.0f}, 4.0f},    // head
    {{0.0f, 14.5f, 0.0f}, {0.0f, 21.5f, 0.0f}, 2.5f},    // body
    {{-6.0f, 14.0f, 0.0f}, {-6.0f, 22.0f, 0.0f}, 2.0f},  // rightArm
    {{6.0f, 14.0f, 0.0f}, {6.0f, 22.0f, 0.0f}, 2.0f},    // leftArm
    {{-1.9f, 2.0f, 0.0f}, {-1.9f, 10.0f, 0.0f}, 2.0f},   // rightLeg
    {{1.9f, 2.0f, 0.0f}, {1.9f, 10.0f, 0.0f}, 2.0f},     // leftLeg
}};

// A capsule in the spring world frame: turned by the root, not moved by it.
struct WorldCapsule {
  ModelVec3 start{};
  ModelVec3 end{};
  float radius = 0.0f;
};

// One link of a chain as the bones hold it this frame, in the spring world frame (the root's
// rotation applied to the bone's world matrix, not the root's translation).
struct LinkFrame {
  ModelVec3 anchor{};
  ModelVec3 tip{};
  float rest = 0.0f;                // |tip - anchor|
  std::array<float, 9> rotation{};  // the bone's world 3x3, row by row
};

struct AxisAngle {
  ModelVec3 axis{1.0f, 0.0f, 0.0f};  // unit length
  float angle = 0.0f;                // radians
};

// Writes min(rows, matrices, 8, out) capsules: row i's segment carried by bone matrix i and then
// by the root's 3x3 part, its radius (radius + kCapsuleMargin) times the length of the root's
// first column. Returns the count written.
std::size_t world_capsules(const Affine& root, std::span<const BodyCapsule> rows,
                           std::span<const Affine> bone_matrices, std::span<WorldCapsule> out);

// The end point at distance `length` from `anchor`: toward `current` when that lies within
// `limit_degrees` (clamped to 0..180) of the rest direction rest_end - anchor, else on the limit
// cone nearest to it. A length that is not above 0 (NaN too) gives rest_end unchanged; a current
// end on the anchor counts as the rest direction.
ModelVec3 limit_link(const ModelVec3& current, const ModelVec3& anchor, const ModelVec3& rest_end,
                     float length, float limit_degrees);

// The unit axis and angle in 0..pi that turn direction a into direction b. Zero vectors and
// parallel ones give angle 0 about x; opposite ones give pi about an axis normal to a.
AxisAngle rotation_between(const ModelVec3& a, const ModelVec3& b);

// The rotation by `angle` radians about the unit `axis`, as a transform with zero translation.
Affine axis_rotation(const AxisAngle& rotation);

// Turns each link's bone so that the chain follows the simulated tips: a link swings from its
// parent's solved position (when its parent link comes earlier), its bone's accumulator rotation
// takes min(factor, 1) of the swing, and its children start from the full swing. Links run up to
// min(links, frames, solved floats / 6); solved holds 6 floats per link, the tip first. Nothing
// happens when the factor is not above 0; a link's bone keeps its rotation when the swing is
// below 1e-5 radians, its index is past `poses`, its world frame is singular or its scale is
// near 0.
void solve_springs(std::span<const SpringBone> links, std::span<const LinkFrame> frames,
                   std::span<const float> solved, float factor, std::span<PoseAccumulator> poses);

}  // namespace brisklume
