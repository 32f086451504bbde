#pragma once
// Turning the states of a controller into a bone pose, once its transitions are settled for the
// frame: each state animation's clock is measured, its weight evaluated, and it is sampled into
// the pose lists of the tick's scratch; while a blend transition lasts the previous state's pose
// is mixed into the current one bone by bone (pose_blend.hpp), and the result is folded into the
// caller's poses (rotation and position added, scale multiplied).
//
//   advance_state_animation_times(cursor, state, just_entered);   // after a tick's transitions
//   step_transitions(cursor);                                     // state_changes.hpp
//   apply_controller_states(cursor);                              // pose, windows, fold
//
// Every sampled animation with events also leaves an AnimationEventWindow in the output, so
// that the scene can step the events the frame passed over.
#include <cstddef>
#include <span>

#include "controller/controller_runtime.hpp"
#include "util/float_math.hpp"

namespace brisklume {

// Which pose lists an application writes.
enum class StateApplyTarget : std::uint8_t {
  kCurrent = 0,     // the current lists
  kPrevious = 1,    // the previous lists, while a blend lasts
  kEventsOnly = 2,  // no pose: only the event windows
};

// Slot of a state's clocks: the current state's (first half) or the previous state's.
inline constexpr std::size_t kCurrentSlot = 0;
inline constexpr std::size_t kPreviousSlot = 1;

struct StateAnimationWeight {
  bool active = false;
  float weight = 0.0f;
};

// One state to apply, and how.
struct StateApplication {
  const ControllerState& state;
  std::size_t slot = kCurrentSlot;  // whose clocks: the current or the previous state's
  float time_in_state = 0.0f;
  float entry_time = 0.0f;
  bool held = false;          // the state's held bit: finished hold_on_last_frame animations hold
  bool just_entered = false;  // no event windows
  StateApplyTarget target = StateApplyTarget::kCurrent;
  bool frozen = false;  // own clocks do not advance, and no event windows
};

// The own clock of the animation at `position` of `state` in `slot`, advanced by the pass's
// multiplier times its elapsed time (or by the anim_time_update program, the animation's own
// before the state's) unless `frozen`, and stored; no own clock when it has none.
AnimationTime animation_time(const ControllerCursor& cursor, const ControllerState& state,
                             const Animation& animation, std::size_t position, std::size_t slot,
                             bool frozen);

// Advances the clocks of the current state's animations into the clock scratch (frozen when
// `just_entered`) and marks the current clocks valid.
void advance_state_animation_times(ControllerCursor& cursor, const ControllerState& state,
                                   bool just_entered);

// The state animation's weight clamped to [0, 1] times the animation's blend_weight; active when
// above 0 and neither program ran out of budget. Inline: it runs for every animation of every
// applied state, and most of its programs are constants that need no run.
inline StateAnimationWeight state_animation_weight(MolangEvalState& eval,
                                                   const StateAnimation& played,
                                                   const Animation& animation) {
  const MolangRunResult state_weight = run_controller_program(eval, played.weight);
  const MolangRunResult blend_weight = run_controller_program(eval, animation.blend_weight);
  if (state_weight.aborted || blend_weight.aborted) return {};
  const float weight = narrow_to_float(clamp_nan(state_weight.value, 0.0, 1.0)) *
                       narrow_to_float(blend_weight.value);
  return {weight > 0.0f, weight};
}

// Applies one state: its animations with their clocks of the application's slot, sampled into
// the lists of its target, with an event window for each that has events (none when just
// entered or frozen).
void apply_state_animations(ControllerCursor& cursor, const StateApplication& application);

// Applies the cursor's controller after its transitions: the current state, blended with the
// previous one while its blend lasts (the previous state is dropped once its weight is 0), and
// folds the result into the caller's poses. Moves the windows queued by state entries to the
// event windows.
void apply_controller_states(ControllerCursor& cursor);

// The catch-up's application: event windows only, no pose, and the previous state kept.
void apply_catch_up_states(ControllerCursor& cursor);

}  // namespace brisklume
