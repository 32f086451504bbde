#pragma once
// Mixing two bone poses, and the curves that say how far a blend has come.
//
//   float w = blend_transition_weight(previous_state.blend, now - entry_time);  // 1 -> 0
//   PoseAccumulator shown = blend_bone_transform(previous[i], current[i], 1.0f - w, shortest);
//
// A blend transition gives the weight with which the previous state's pose still shows: over
// `seconds` it falls linearly from 1 to 0, along a curve it follows the curve until the curve's
// last point and is 0 beyond it. Rotations are mixed as quaternions (Euler angles in degrees,
// X, then Y and Z negated) and turned back into the Euler angles nearest to the plain linear mix
// of the two rotations, so that a blend does not jump by whole turns. Positions and scales mix
// linearly. Nothing here allocates.
#include <numbers>
#include <span>

#include "animation/animation_sampling.hpp"
#include "controller/controller_def.hpp"

namespace brisklume {

// The constants of the rotation mix, shared with its lane form (pose_blend_lanes.hpp). Above
// kBlendNearlyParallel the two rotations are so close that a normalised linear mix is as good as
// a slerp; below its negative they are opposite and the Euler angles are mixed instead.
inline constexpr float kBlendNearlyParallel = 0.9995f;
inline constexpr float kBlendPi = std::numbers::pi_v<float>;
inline constexpr float kBlendTwoPi = 2.0f * kBlendPi;
inline constexpr float kBlendRadiansPerDegree = kBlendPi / 180.0f;
inline constexpr float kBlendDegreesPerRadian = 180.0f / kBlendPi;

// The weight in [0, 1] of the previous state `elapsed` seconds after the change: 0 without a
// blend, for a duration not above 0, an empty curve, past the curve's last point and whenever
// the result is not a number.
float blend_transition_weight(const BlendTransition& blend, float elapsed);

// The curve's value at x: linear between the points (sorted by time), the end values beyond
// them. Without points the result is x itself; a NaN x with points gives NaN.
float sample_blend_curve(std::span<const CurvePoint> points, float x);

// The pose `w` of the way from `a` to `b`: `a` at w <= 0, `b` at w >= 1. With `shortest` the
// rotation takes the shorter way round. Equal rotations are kept exactly.
PoseAccumulator blend_bone_transform(const PoseAccumulator& a, const PoseAccumulator& b, float w,
                                     bool shortest);

}  // namespace brisklume
