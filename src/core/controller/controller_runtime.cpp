#include "controller/controller_runtime.hpp"

#include <algorithm>
#include <cmath>

#include "util/float_math.hpp"

namespace brisklume {

namespace {

constexpr std::uint32_t kStateIndexMask = 0xFFu;
constexpr std::uint32_t kPreviousShift = 8;

// [begin, begin + length) clipped to a list of `size`.
IndexRange clipped_range(std::size_t begin, std::size_t length, std::size_t size) {
  const std::size_t first = std::min(begin, size);
  return {first, first + std::min(length, size - first)};
}

}  // namespace

std::size_t most_state_animations(const ControllerSet& set) {
  std::size_t most = 0;
  for (const ControllerDef& controller : set.controllers) {
    for (const ControllerState& state : controller.states) {
      most = std::max(most, state.animations.size());
    }
  }
  return most;
}

TickContext make_tick_context(const ControllerSet& set, ControllerRuntime& runtime,
                              MolangEvalState& eval, const AnimationTarget& target,
                              ControllerTickBuffers& buffers,
                              std::vector<EffectRequest>& requests) {
  const std::size_t g = most_state_animations(set);
  const bool keeps_clocks = set.uses_anim_time_update || set.own_clocks;
  buffers.animation_time_scratch.assign(keeps_clocks ? 2 * g : 0, AnimationTime{});
  buffers.pending_windows.clear();
  return TickContext{
      .set = set,
      .runtime = runtime,
      .eval = eval,
      .target = target,
      .buffers = buffers,
      .requests = requests,
      .delay_range = {},
      .times_range = {},
      .delay_stride = kDelayCacheFloatsPerSlot * g,
      .times_stride = keeps_clocks ? 2 * g : 0,
      .time_base = runtime.time_base,
      .now = runtime.now,
      .previous_time = runtime.now,
      .resync_only = runtime.resync && !runtime.restart,
      .fire_scripts = set.has_timeline_scripts && runtime.events_enabled && !target.is_static};
}

void select_tick_controller(TickContext& context, std::size_t c) {
  // Strides are at most 10 x 32 floats, so these products cannot overflow.
  context.delay_range = clipped_range(c * context.delay_stride, context.delay_stride,
                                      context.runtime.delay_cache.size());
  context.times_range = {c * context.times_stride, (c + 1) * context.times_stride};
  std::vector<AnimationTime>& scratch = context.buffers.animation_time_scratch;
  std::fill(scratch.begin(), scratch.end(), AnimationTime{});
  context.current_clocks_valid = false;
  context.previous_clocks_valid = false;
}

std::size_t ticked_controller_count(const ControllerSet& set, const ControllerRuntime& runtime) {
  const std::size_t room =
      std::min(runtime.controller_words.size(), runtime.controller_times.size()) / 2;
  return std::min({set.controllers.size(), room, kMaxControllers});
}

ControllerProgress unpack_controller(const ControllerRuntime& runtime, std::size_t c) {
  const std::uint32_t word = runtime.controller_words[2 * c];
  const std::uint32_t previous_plus_one = (word >> kPreviousShift) & kStateIndexMask;
  ControllerProgress progress;
  progress.current = word & kStateIndexMask;
  progress.has_previous = previous_plus_one != 0;
  progress.previous = progress.has_previous ? previous_plus_one - 1 : 0;
  progress.held_states = runtime.controller_words[2 * c + 1];
  progress.entry_time = runtime.controller_times[2 * c];
  progress.previous_entry_time = runtime.controller_times[2 * c + 1];
  return progress;
}

void pack_controller(ControllerRuntime& runtime, std::size_t c,
                     const ControllerProgress& progress) {
  std::uint32_t word = static_cast<std::uint32_t>(progress.current) & kStateIndexMask;
  if (progress.has_previous) {
    word |= ((static_cast<std::uint32_t>(progress.previous) + 1) & kStateIndexMask)
            << kPreviousShift;
  }
  runtime.controller_words[2 * c] = word;
  runtime.controller_words[2 * c + 1] = progress.held_states;
  runtime.controller_times[2 * c] = progress.entry_time;
  runtime.controller_times[2 * c + 1] = progress.previous_entry_time;
}

const Animation* played_animation(const TickContext& context, const StateAnimation& played) {
  if (!played.animation_index || *played.animation_index >= context.target.animations.size()) {
    return nullptr;
  }
  return &context.target.animations[*played.animation_index];
}

bool held_bit(std::uint32_t held_states, std::uint64_t state) {
  return state < 32 && ((held_states >> state) & 1u) != 0;
}

std::optional<std::size_t> own_clock_index(const TickContext& context, const ControllerState& state,
                                           const Animation& animation, std::size_t position,
                                           std::size_t slot) {
  if (!context.set.own_clocks && !animation.anim_time_update && !state.anim_time_update) {
    return std::nullopt;
  }
  const IndexRange range = context.times_range;
  const std::size_t half = range.size() / 2;
  if (half == 0 || position >= half) return std::nullopt;
  const std::size_t half_begin = range.begin + slot * half;
  if (half_begin + half > context.runtime.animation_times.size()) return std::nullopt;
  return half_begin + position;
}

void write_query_value(MolangEvalState& eval, std::optional<std::uint16_t> query, double value) {
  if (!query) return;
  std::vector<double>& values = eval.scope.query_values;
  if (*query >= values.size()) values.resize(std::size_t{*query} + 1, std::nan(""));
  values[*query] = value;
}

AnimationFinishFlags animation_finish_flags(TickContext& context, const ControllerState& state,
                                            float time_in_state, bool held, float entry_time) {
  AnimationFinishFlags flags;
  const std::span<float> delay_cache =
      context.runtime.delay_cache.subspan(context.delay_range.begin, context.delay_range.size());
  for (std::size_t i = 0; i < state.animations.size(); ++i) {
    const Animation* animation = played_animation(context, state.animations[i]);
    if (animation == nullptr) continue;
    const AnimationDelays delays =
        animation_delays(*animation, *state.animations[i].animation_index, context.eval,
                         static_cast<double>(entry_time) + context.time_base, delay_cache);
    const std::optional<std::size_t> own = own_clock_index(context, state, *animation, i, 0);
    const float clock = own ? context.runtime.animation_times[*own] : time_in_state;
    const bool finished = clock >= nan_max(delays.start_delay, 0.0f) + animation->animation_length;
    const bool holds = animation->loop == LoopMode::kHoldOnLastFrame;
    if (held && holds) {
      flags.any_finished = true;
      continue;
    }
    flags.all_finished = flags.all_finished && finished;
    flags.any_finished = flags.any_finished || finished;
    if (holds) flags.holds_finished = flags.holds_finished && finished;
  }
  return flags;
}

void set_state_queries(TickContext& context, const ControllerState& state, float time_in_state,
                       bool held, float entry_time) {
  const ControllerSet& set = context.set;
  write_query_value(context.eval, set.anim_time_query, time_in_state);
  if (!set.all_finished_query && !set.any_finished_query) return;
  const AnimationFinishFlags flags =
      animation_finish_flags(context, state, time_in_state, held, entry_time);
  write_query_value(context.eval, set.all_finished_query, flags.all_finished ? 1.0 : 0.0);
  write_query_value(context.eval, set.any_finished_query, flags.any_finished ? 1.0 : 0.0);
}

}  // namespace brisklume
