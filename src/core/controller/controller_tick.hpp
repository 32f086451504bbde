#pragma once
// The per-frame state machine of an asset's animation controllers, for one wearer: decides which
// state each controller is in, changes state when a transition holds, runs the states' Molang,
// measures how long their animations have played and folds the animations of the current state
// (blended with the previous one while a blend lasts) into the wearer's bone poses.
//
//   thread_local ControllerTickScratch scratch;   // reused for every wearer, never shared
//   ControllerTickJob job{.set = &set, .target = target, .frame = {.now = now, ...},
//                         .record = {...}, .eval = &eval, .poses = poses,
//                         .requests = &requests, .output = &output};
//   if (tick_controllers(job, scratch)) {          // false: the job is invalid, nothing written
//     step_animation_events(animations, output.event_windows, ...,
//                           scratch.collected_scripts);   // the scripts the frame passed over
//   }
//   // output.event_windows, .sampled_animations, .tracked_effect_instances, .settled,
//   // .remaining and `requests` are the scene's to consume
//
// A controller that must start over (restart, resync, or a stored state the set no longer has)
// while the frame's start time says when it should have started is first simulated from that
// time to now (controller_catch_up.hpp). Elapsed time is never negative; the wearer's speed
// envelopes scale the own clocks of animations. Nothing is reported: Molang that runs out of
// budget counts as having produced no value. A steady frame allocates nothing once the scratch,
// the output lists and the request list have grown.
#include <span>
#include <vector>

#include "controller/controller_runtime.hpp"

namespace brisklume {

// One call of the tick for one wearer. Inputs are read only; the record and the eval state are
// the wearer's state, read and written; the rest are outputs the caller owns.
struct ControllerTickJob {
  const ControllerSet* set = nullptr;
  AnimationTarget target{};
  ControllerFrameInput frame{};
  // Controllers beyond the room of the record's words and times are not ticked; what does not
  // fit in its delay cache, clocks and failed words is not kept.
  ControllerRecord record{};
  MolangEvalState* eval = nullptr;  // the wearer's variables over the caller's scope
  // The poses the controllers' animations are folded into (not reset first), one per bone of
  // the bone target; bones beyond a span are left out. An empty second span: no second target.
  std::span<PoseAccumulator> poses{};
  std::span<PoseAccumulator> second_poses{};
  std::vector<EffectRequest>* requests = nullptr;  // appended to
  ControllerTickOutput* output = nullptr;          // its contents replaced

  // Whether the job can run: the set, the eval state, the request list and the output are
  // given, and every controller that is ticked has 1 to kMaxControllerStates states (the most
  // whose held bits the record keeps) with its initial state among them. Transition targets are
  // the set's own affair: its reader keeps them among the states, and the tick checks each one
  // it takes.
  bool validate() const;
};

// Runs the job with the caller's scratch; false, with nothing written, when it does not validate.
bool tick_controllers(const ControllerTickJob& job, ControllerTickScratch& scratch);

}  // namespace brisklume
