/*
 * Moves a controller through its states; progress, clocks and the frame's eval state are all
 * reached through the ControllerCursor. run_current_state advances the clocks, rewrites the
 * state's variables and hands over to step_transitions, which repeats condition, exit, bookkeeping
 * and entry until no condition holds or the limit is reached. Programs read from the shared eval
 * state, so the queries have to be set before they run.
 */
#include "controller/state_changes.hpp"

#include <algorithm>

#include "animation/animation_events.hpp"
#include "controller/pose_blend.hpp"
#include "controller/state_animations.hpp"
#include "util/fault.hpp"
#include "util/float_math.hpp"

namespace brisklume {

namespace {

// The first transition whose condition holds; a condition that runs out of budget does not.
const StateTransition* taken_transition(MolangEvalState& eval, const ControllerState& state) {
  for (const StateTransition& transition : state.transitions) {
    const MolangRunResult result = run_controller_program(eval, transition.condition);
    if (!result.aborted && result.value != 0.0) return &transition;
  }
  return nullptr;
}

void set_held_bit(std::uint32_t& held_states, std::uint64_t state, bool held) {
  // States from 32 on have no bit in the mask, and shifting a 32-bit value that far is undefined,
  // so their flag is dropped.
  if (state >= 32) return;
  const std::uint32_t bit = 1u << state;
  held_states = held ? held_states | bit : held_states & ~bit;
}

// The first change of a call: the state left becomes the one the blend runs from, and its
// clocks move to the previous half.
void remember_previous_state(ControllerCursor& cursor) {
  ControllerProgress& progress = cursor.progress;
  progress.has_previous = true;
  progress.previous = progress.current;
  progress.previous_entry_time = progress.entry_time;
  // Both parts are needed: an entered_this_call flag whose entry time is not this pass's now does
  // not count.
  progress.previous_entered_this_call =
      progress.entry_time == cursor.pass.now && progress.entered_this_call;
  progress.changed_this_call = true;
  // The first half of the range holds the current state's clocks and the second half the previous
  // one's: with 6 floats, 0 to 2 are copied to 3 to 5.
  const std::size_t half = cursor.times_range.size() / 2;
  if (half > 0) {
    std::vector<AnimationTime>& clocks = cursor.frame.scratch.clocks;
    if (clocks.size() >= 2 * half) {
      std::copy_n(clocks.begin(), half, clocks.begin() + static_cast<std::ptrdiff_t>(half));
    }
    const std::span<float> times = cursor.frame.record.animation_times;
    const std::size_t begin = cursor.times_range.begin;
    for (std::size_t i = 0; i < half && begin + half + i < times.size(); ++i) {
      times[begin + half + i] = times[begin + i];
    }
  }
  // Has to be copied before enter_state clears current_clocks_valid.
  cursor.previous_clocks_valid = cursor.current_clocks_valid;
}

// Queues the windows of the state's animations that start at entry, running their scripts at
// time 0 now when the pass fires scripts.
void start_entry_windows(const ControllerCursor& cursor, const ControllerState& state, bool held) {
  const TickFrame& frame = cursor.frame;
  for (const StateAnimation& played : state.animations) {
    const Animation* animation = played_animation(frame, played);
    if (animation == nullptr || animation->events.empty()) continue;
    write_query_value(frame.eval, frame.set.anim_time_query, 0.0);
    if (!state_animation_weight(frame.eval, played, *animation).active) continue;
    const std::size_t index = *played.animation_index;
    const AnimationDelays delays = animation_delays(
        *animation, index, frame.eval, static_cast<double>(cursor.pass.now) + frame.time_base,
        cursor.delay_cache);
    // Written as a negation so that a NaN delay starts at once too; a held hold_on_last_frame
    // animation starts whatever its delay.
    const bool starts =
        !(delays.start_delay > 0.0f) || (held && animation->loop == LoopMode::kHoldOnLastFrame);
    if (!starts) continue;
    AnimationEventWindow window;
    window.mode = 1;
    // The window opens below 0 so that events at time 0 lie inside it and not on its edge.
    window.start = -1.0f;
    if (cursor.pass.fire_scripts) {
      run_timeline_scripts(*animation, -1.0f, 0.0f, delays, frame.eval);
      window.use_alternative = 1;
    }
    window.animation = index;
    window.delays = delays;
    window.marker = 1;
    window.fresh = 1;
    frame.scratch.pending_windows.push_back(window);
  }
}

}  // namespace

void run_state_programs(MolangEvalState& eval, std::span<const MolangProgram> programs) {
  for (const MolangProgram& program : programs) run_program(eval, kEmptyMolangHost, program);
}

void apply_state_variables(MolangEvalState& eval, std::span<const StateVariable> variables) {
  for (const StateVariable& variable : variables) {
    const MolangRunResult input = run_program(eval, kEmptyMolangHost, variable.input);
    if (input.aborted) continue;
    float x = narrow_to_float(input.value);
    if (!variable.remap_curve.empty()) x = sample_blend_curve(variable.remap_curve, x);
    write_variable(eval.variables, variable.variable, x);
  }
}

// Does not save the state being left: step_transitions has to do that first. The target is looked
// up through checked_at before progress changes.
void enter_state(ControllerCursor& cursor, std::uint64_t target) {
  const TickFrame& frame = cursor.frame;
  ControllerProgress& progress = cursor.progress;
  const ControllerState& state = checked_at(cursor.states, target);
  progress.current = target;
  progress.entry_time = cursor.pass.now;
  progress.entered_this_call = true;
  const std::size_t half = cursor.times_range.size() / 2;
  const std::span<float> times = frame.record.animation_times;
  // Only the current half is cleared; the other keeps the clocks that remember_previous_state put
  // there.
  if (half > 0 && cursor.times_range.begin + half <= times.size()) {
    std::fill_n(times.begin() + static_cast<std::ptrdiff_t>(cursor.times_range.begin), half, 0.0f);
  }
  cursor.current_clocks_valid = false;

  const bool held = held_bit(progress.held_states, target);
  set_state_queries(cursor, state, 0.0f, held, cursor.pass.now);
  run_state_programs(frame.eval, state.on_entry);
  for (std::size_t e = 0; e < state.effects.size(); ++e) {
    frame.requests.push_back(EffectRequest{.controller = cursor.controller,
                                           .state = target,
                                           .effect = e,
                                           .kind = state.effects[e].kind == StateEffectKind::kSound
                                                       ? EffectRequestKind::kSound
                                                       : EffectRequestKind::kParticle});
  }
  // Comes after on_entry, so the inputs see what those programs wrote, and before the entry
  // windows, so their weights are worked out with the new variables.
  apply_state_variables(frame.eval, state.variables);
  start_entry_windows(cursor, state, held);
}

void step_transitions(ControllerCursor& cursor) {
  ControllerProgress& progress = cursor.progress;
  std::size_t passes = 0;
  while (progress.current < cursor.states.size()) {
    const std::uint64_t s = progress.current;
    const ControllerState& state = cursor.states[s];
    const float time_in_state = cursor.pass.now - progress.entry_time;
    // Set even for a state without transitions, so that the eval state describes the current state
    // when the call returns.
    set_state_queries(cursor, state, time_in_state, held_bit(progress.held_states, s),
                      progress.entry_time);
    if (state.transitions.empty()) return;
    ++passes;
    const StateTransition* taken = taken_transition(cursor.frame.eval, state);
    if (taken == nullptr) return;
    // on_exit runs while the queries still describe the state being left.
    run_state_programs(cursor.frame.eval, state.on_exit);
    const AnimationFinishFlags finished = animation_finish_flags(
        cursor, state, time_in_state, held_bit(progress.held_states, s), progress.entry_time);
    // Recorded before the entry because a transition can target its own state, and enter_state
    // then reads this very bit.
    set_held_bit(progress.held_states, s, finished.holds_finished);
    // In a chain from A through B to C within one call, A stays the previous state.
    if (passes == 1) remember_previous_state(cursor);
    enter_state(cursor, taken->target);
    // The state entered by the last allowed change has its own conditions tested in the next call
    // at the earliest.
    if (passes == kMaxTransitionsPerCall) return;
  }
}

void run_current_state(ControllerCursor& cursor, bool just_entered) {
  const ControllerProgress& progress = cursor.progress;
  if (progress.current >= cursor.states.size()) return;
  const ControllerState& state = cursor.states[progress.current];
  advance_state_animation_times(cursor, state, just_entered);
  if (!state.variables.empty()) {
    // step_transitions sets the queries too, but only after these variables have been evaluated.
    set_state_queries(cursor, state, cursor.pass.now - progress.entry_time,
                      held_bit(progress.held_states, progress.current), progress.entry_time);
    apply_state_variables(cursor.frame.eval, state.variables);
  }
  step_transitions(cursor);
}

}  // namespace brisklume
