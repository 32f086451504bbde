#include "controller/controller_tick.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "controller/controller_catch_up.hpp"
#include "controller/state_animations.hpp"
#include "controller/state_changes.hpp"
#include "util/float_math.hpp"

namespace brisklume {

namespace {

void reset_buffers(ControllerTickBuffers& buffers, std::size_t first_bones,
                   std::size_t second_bones) {
  for (auto* poses : {&buffers.scratch_poses, &buffers.previous_poses, &buffers.current_poses}) {
    poses->assign(first_bones, PoseAccumulator{});
  }
  for (auto* poses : {&buffers.second_scratch_poses, &buffers.second_previous_poses,
                      &buffers.second_current_poses}) {
    poses->assign(second_bones, PoseAccumulator{});
  }
  buffers.event_windows.clear();
  buffers.sampled_animations.clear();
  buffers.pending_windows.clear();
  buffers.tracked_effect_instances.clear();
  buffers.settled = 1;
  buffers.remaining = -std::numeric_limits<float>::infinity();
}

// The time since the previous call, which becomes now; 0 without one, for a first call, and when
// the controllers start over or resync.
float elapsed_since_last_tick(ControllerRuntime& runtime) {
  if (runtime.last_tick_time == nullptr) return 0.0f;
  const float last = *runtime.last_tick_time;
  *runtime.last_tick_time = runtime.now;
  if (!std::isfinite(last) || runtime.restart || runtime.resync) return 0.0f;
  return nan_max(runtime.now - last, 0.0f);
}

// Folds controller `c` into the settle summary: a state with transitions may still change; one
// without settles once its played-once animations have run out (a looping or holding animation
// never does). The contribution is the longest time an animation still plays.
void add_to_settle_summary(TickContext& context, const ControllerState& state,
                           const ControllerProgress& progress) {
  const float time_in_state = context.now - progress.entry_time;
  bool settled = true;
  float remaining = time_in_state;
  if (!state.transitions.empty()) {
    settled = false;
  } else {
    remaining = -time_in_state;
    const std::span<float> delay_cache =
        context.runtime.delay_cache.subspan(context.delay_range.begin, context.delay_range.size());
    for (std::size_t i = 0; i < state.animations.size(); ++i) {
      const Animation* animation = played_animation(context, state.animations[i]);
      if (animation == nullptr) continue;
      if (animation->loop != LoopMode::kOnce) {
        settled = false;
        break;
      }
      const AnimationDelays delays = animation_delays(
          *animation, *state.animations[i].animation_index, context.eval,
          static_cast<double>(progress.entry_time) + context.time_base, delay_cache);
      const std::optional<std::size_t> own = own_clock_index(context, state, *animation, i, 0);
      const float clock = own ? context.runtime.animation_times[*own] : time_in_state;
      remaining = nan_max(remaining,
                          nan_max(delays.start_delay, 0.0f) + animation->animation_length - clock);
    }
  }
  ControllerTickBuffers& buffers = context.buffers;
  buffers.settled = buffers.settled != 0 && settled ? 1 : 0;
  buffers.remaining = nan_max(buffers.remaining, remaining);
}

void start_over(TickContext& context, std::size_t c, std::span<const ControllerState> states,
                std::uint32_t initial_state, ControllerProgress& progress) {
  progress.held_states = 0;
  progress.has_previous = false;
  progress.previous_entry_time = context.now;
  enter_state(context, c, states, progress, initial_state);
  advance_state_animation_times(context, states[progress.current], true);
  step_transitions(context, c, states, progress);
}

void run_on(TickContext& context, std::size_t c, std::span<const ControllerState> states,
            ControllerProgress& progress) {
  if (context.runtime.resync) {
    progress.has_previous = false;
    const std::size_t half = context.times_range.size() / 2;
    const std::span<float> times = context.runtime.animation_times;
    const std::size_t begin = std::min(context.times_range.begin, times.size());
    std::fill_n(times.begin() + static_cast<std::ptrdiff_t>(begin),
                std::min(half, times.size() - begin), 0.0f);
    context.current_clocks_valid = false;
  }
  run_current_state(context, c, states, progress, progress.entry_time == context.now);
}

}  // namespace

void tick_controllers(const ControllerSet& set, ControllerRuntime& runtime,
                      std::optional<float> start_time, MolangEvalState& eval,
                      const AnimationTarget& target, ControllerTickBuffers& buffers,
                      std::span<PoseAccumulator> poses, std::vector<EffectRequest>& requests) {
  reset_buffers(buffers, poses.size(), target.second_poses.size());
  const float elapsed = elapsed_since_last_tick(runtime);
  const float current_multiplier =
      runtime.envelopes != nullptr ? current_reaction_multiplier(*runtime.envelopes) : 1.0f;
  const float tick_multiplier =
      runtime.envelopes != nullptr ? reaction_tick_multiplier(*runtime.envelopes, elapsed) : 1.0f;

  TickContext context = make_tick_context(set, runtime, eval, target, buffers, requests);
  context.elapsed = elapsed;
  context.multiplier = current_multiplier;
  write_query_value(eval, set.delta_time_query, elapsed);

  const std::size_t count = ticked_controller_count(set, runtime);
  std::array<ControllerProgress, kMaxControllers> progress;
  std::array<std::size_t, kMaxControllers> listed;
  std::array<bool, kMaxControllers> is_listed{};
  std::size_t listed_count = 0;
  for (std::size_t c = 0; c < count; ++c) {
    progress[c] = unpack_controller(runtime, c);
    const bool starts_over = runtime.restart || runtime.resync ||
                             progress[c].current >= set.controllers[c].states.size();
    if (starts_over) {
      listed[listed_count++] = c;
      is_listed[c] = true;
    }
  }

  std::optional<CatchUpResult> caught;
  if (start_time && std::isfinite(*start_time) && *start_time < runtime.now && listed_count > 0) {
    caught = run_controller_catch_up(context, *start_time, {listed.data(), listed_count},
                                     {progress.data(), count});
  }
  context.elapsed = elapsed;
  context.multiplier = tick_multiplier;

  for (std::size_t c = 0; c < count; ++c) {
    const ControllerDef& controller = set.controllers[c];
    const std::span<const ControllerState> states = controller.states;
    ControllerProgress& p = progress[c];
    select_tick_controller(context, c);
    context.listed = is_listed[c];
    const bool simulated = caught && is_listed[c];
    if (simulated) {
      finish_caught_up_controller(context, c, states, p, *caught, current_multiplier);
    } else if (runtime.restart || p.current >= states.size()) {
      start_over(context, c, states, controller.initial_state, p);
    } else {
      run_on(context, c, states, p);
    }
    apply_controller_states(context, states, p, poses);
    if (simulated) {
      context.elapsed = elapsed;
      context.multiplier = tick_multiplier;
      context.catch_up_step = 0;
    }
    write_query_value(eval, set.delta_time_query, elapsed);
    if (p.current < states.size()) add_to_settle_summary(context, states[p.current], p);
    pack_controller(runtime, c, p);
  }
  if (caught) drop_continued_instances(buffers, runtime.now);
}

}  // namespace brisklume
