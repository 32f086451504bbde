#pragma once
// The per-frame state machine of an asset's animation controllers, for one wearer: decides which
// state each controller is in, changes state when a transition holds, runs the states' Molang,
// measures how long their animations have played and folds the animations of the current state
// (blended with the previous one while a blend lasts) into the wearer's bone poses.
//
//   ControllerRuntime runtime{...};   // views of the wearer's record, now, restart/resync
//   tick_controllers(set, runtime, start_time, eval, target, buffers, poses, requests);
//   step_animation_events(animations, buffers.event_windows, ...);   // the scripts passed over
//   // buffers.event_windows, .sampled_animations, .settled, .remaining and `requests` are the
//   // scene's to consume
//
// A controller that must start over (restart, resync, or a stored state the set no longer has)
// while `start_time` says when it should have started is first simulated from that time to now
// (controller_catch_up.hpp). Elapsed time is never negative; the wearer's speed envelopes scale
// the own clocks of animations. Nothing is reported: Molang that runs out of budget counts as
// having produced no value. A steady frame allocates nothing once the buffers have grown.
#include <optional>
#include <span>
#include <vector>

#include "controller/controller_runtime.hpp"

namespace brisklume {

void tick_controllers(const ControllerSet& set, ControllerRuntime& runtime,
                      std::optional<float> start_time, MolangEvalState& eval,
                      const AnimationTarget& target, ControllerTickBuffers& buffers,
                      std::span<PoseAccumulator> poses, std::vector<EffectRequest>& requests);

}  // namespace brisklume
