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
const StateTransition* taken_transition(TickContext& context, const ControllerState& state) {
  for (const StateTransition& transition : state.transitions) {
    const MolangRunResult result =
        run_program(context.eval, kEmptyMolangHost, transition.condition);
    if (!result.aborted && result.value != 0.0) return &transition;
  }
  return nullptr;
}

void set_held_bit(std::uint32_t& held_states, std::uint64_t state, bool held) {
  if (state >= 32) return;
  const std::uint32_t bit = 1u << state;
  held_states = held ? held_states | bit : held_states & ~bit;
}

// The first change of a call: the state left becomes the one the blend runs from, and its
// clocks move to the previous half.
void remember_previous_state(TickContext& context, ControllerProgress& progress) {
  progress.has_previous = true;
  progress.previous = progress.current;
  progress.previous_entry_time = progress.entry_time;
  progress.previous_entered_this_call =
      progress.entry_time == context.now && progress.entered_this_call;
  progress.changed_this_call = true;
  const std::size_t half = context.times_range.size() / 2;
  if (half > 0) {
    std::vector<AnimationTime>& scratch = context.buffers.animation_time_scratch;
    if (scratch.size() >= 2 * half) {
      std::copy_n(scratch.begin(), half, scratch.begin() + static_cast<std::ptrdiff_t>(half));
    }
    const std::span<float> times = context.runtime.animation_times;
    const std::size_t begin = context.times_range.begin;
    for (std::size_t i = 0; i < half && begin + half + i < times.size(); ++i) {
      times[begin + half + i] = times[begin + i];
    }
  }
  context.previous_clocks_valid = context.current_clocks_valid;
}

// Queues the windows of the state's animations that start at entry, running their scripts at
// time 0 now when the context fires scripts.
void start_entry_windows(TickContext& context, const ControllerState& state, bool held) {
  const std::span<float> delay_cache =
      context.runtime.delay_cache.subspan(context.delay_range.begin, context.delay_range.size());
  for (const StateAnimation& played : state.animations) {
    const Animation* animation = played_animation(context, played);
    if (animation == nullptr || animation->events.empty()) continue;
    write_query_value(context.eval, context.set.anim_time_query, 0.0);
    if (!state_animation_weight(context, played, *animation).active) continue;
    const std::size_t index = *played.animation_index;
    const AnimationDelays delays =
        animation_delays(*animation, index, context.eval,
                         static_cast<double>(context.now) + context.time_base, delay_cache);
    const bool starts =
        !(delays.start_delay > 0.0f) || (held && animation->loop == LoopMode::kHoldOnLastFrame);
    if (!starts) continue;
    AnimationEventWindow window;
    window.mode = 1;
    window.start = -1.0f;
    if (context.fire_scripts) {
      run_timeline_scripts(*animation, -1.0f, 0.0f, delays, context.eval);
      window.use_alternative = 1;
    }
    window.animation = index;
    window.delays = delays;
    window.marker = 1;
    window.fresh = 1;
    context.buffers.pending_windows.push_back(window);
  }
}

}  // namespace

void run_state_programs(TickContext& context, std::span<const MolangProgram> programs) {
  for (const MolangProgram& program : programs) {
    run_program(context.eval, kEmptyMolangHost, program);
  }
}

void apply_state_variables(TickContext& context, std::span<const StateVariable> variables) {
  for (const StateVariable& variable : variables) {
    const MolangRunResult input = run_program(context.eval, kEmptyMolangHost, variable.input);
    if (input.aborted) continue;
    float x = narrow_to_float(input.value);
    if (!variable.remap_curve.empty()) x = sample_blend_curve(variable.remap_curve, x);
    write_variable(context.eval.variables, variable.variable, x);
  }
}

void enter_state(TickContext& context, std::size_t controller,
                 std::span<const ControllerState> states, ControllerProgress& progress,
                 std::uint64_t target) {
  const ControllerState& state = checked_at(states, target);
  progress.current = target;
  progress.entry_time = context.now;
  progress.entered_this_call = true;
  const std::size_t half = context.times_range.size() / 2;
  const std::span<float> times = context.runtime.animation_times;
  if (half > 0 && context.times_range.begin + half <= times.size()) {
    std::fill_n(times.begin() + static_cast<std::ptrdiff_t>(context.times_range.begin), half, 0.0f);
  }
  context.current_clocks_valid = false;

  const bool held = held_bit(progress.held_states, target);
  set_state_queries(context, state, 0.0f, held, context.now);
  run_state_programs(context, state.on_entry);
  for (std::size_t e = 0; e < state.effects.size(); ++e) {
    context.requests.push_back(EffectRequest{
        .controller = controller,
        .state = target,
        .effect = e,
        .kind = state.effects[e].kind == StateEffectKind::kSound ? EffectRequestKind::kSound
                                                                 : EffectRequestKind::kParticle});
  }
  apply_state_variables(context, state.variables);
  start_entry_windows(context, state, held);
}

void step_transitions(TickContext& context, std::size_t controller,
                      std::span<const ControllerState> states, ControllerProgress& progress) {
  std::size_t passes = 0;
  while (progress.current < states.size()) {
    const std::uint64_t s = progress.current;
    const ControllerState& state = states[s];
    const float time_in_state = context.now - progress.entry_time;
    set_state_queries(context, state, time_in_state, held_bit(progress.held_states, s),
                      progress.entry_time);
    if (state.transitions.empty()) return;
    ++passes;
    const StateTransition* taken = taken_transition(context, state);
    if (taken == nullptr) return;
    run_state_programs(context, state.on_exit);
    const AnimationFinishFlags finished = animation_finish_flags(
        context, state, time_in_state, held_bit(progress.held_states, s), progress.entry_time);
    set_held_bit(progress.held_states, s, finished.holds_finished);
    if (passes == 1) remember_previous_state(context, progress);
    enter_state(context, controller, states, progress, taken->target);
    if (passes == kMaxTransitionsPerCall) return;
  }
}

void run_current_state(TickContext& context, std::size_t controller,
                       std::span<const ControllerState> states, ControllerProgress& progress,
                       bool just_entered) {
  if (progress.current >= states.size()) return;
  const ControllerState& state = states[progress.current];
  advance_state_animation_times(context, state, just_entered);
  if (!state.variables.empty()) {
    set_state_queries(context, state, context.now - progress.entry_time,
                      held_bit(progress.held_states, progress.current), progress.entry_time);
    apply_state_variables(context, state.variables);
  }
  step_transitions(context, controller, states, progress);
}

}  // namespace brisklume
