#pragma once
// The spring stage of a wearer's frame: spring bones (tails, ears, ribbons) swing behind the
// wearer's motion instead of following the animation rigidly. For one wearer it refreshes the
// body capsules, simulates the tip of every spring link of every slot as a damped particle on a
// fixed 60 Hz step (at most 4 steps a frame; a longer pause drops the rest instead of catching
// up), pushes the tips out of the capsules, turns the tips into bone rotations (solve_springs,
// spring_chains.hpp) and poses the bones again from the first simulated slot.
//
//   const float factor = spring_physics_factor(scene.motion, input.motion);
//   const bool on = spring_physics_on(scene, input.wearer_id, input.motion, factor);
//   pose_scene(scene, 0);
//   run_spring_stage(scene, input.wearer_id, root, factor, on);
//
// The state of a wearer's springs lives in its row of each slot's wearer table (the slot's
// springs area, record/spring_area.hpp): per link the tip and its velocity, then the root matrix
// and time of the last step. It resets, instead of whipping or spreading NaN, on the first frame,
// after a jump of more than kSpringTeleportDistance, when time goes back, when a value stops
// being finite, and after a frame without physics. A link whose bone is missing or a spring area
// too short for the slot's links leaves the slot's springs alone for the frame.
//
// All working data lives in fixed arrays (kMostSpringLinks links, kMostWorldCapsules capsules);
// nothing allocates.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "scene/record/spring_area.hpp"
#include "scene/rig/affine.hpp"
#include "scene/scene.hpp"

namespace brisklume {

inline constexpr float kSpringStepsPerSecond = 60.0f;
inline constexpr std::uint32_t kMostSpringSteps = 4;
// A root that moved further than this (model pixels) since the last step resets the springs.
inline constexpr float kSpringTeleportDistance = 4.0f;

// min(P[scene], wearer 0 ? 1 : 0) with P = 1, 0.5, 0 for full, reduced and still.
float spring_physics_factor(MotionLevel scene, MotionLevel wearer);

// Springs run for a wearer at full motion with a factor above 0, unless the scene's physics mode
// is none, or one wearer that is another.
bool spring_physics_on(const Scene& scene, std::uint64_t wearer, MotionLevel wearer_motion,
                       float factor);

// Steps the springs of every slot that has a part model, a bundle with spring links, a wearer
// table and a row for `wearer` (after the animation step made it), then poses the scene again
// from the lowest such slot. Without physics it only marks those rows for a reset. `root` is the
// wearer's root matrix in model pixels. Returns the slot the scene was posed again from.
std::optional<std::size_t> run_spring_stage(Scene& scene, std::uint64_t wearer, const Affine& root,
                                            float factor, bool physics_on);

}  // namespace brisklume
