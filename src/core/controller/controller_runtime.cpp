/*
 * Translates between a wearer's packed record and the working state of a controller tick, and
 * answers whether a state's animations have played out. Progress is unpacked from two words and
 * two times per controller, changed by the tick and packed back in the same layout. Finish checks
 * read an animation's own clock from the record where it has one, otherwise the time in state. The
 * results go into the Molang query slots of the frame's shared eval state, so the queries must be
 * set for a state before a program that reads them runs.
 */
#include "controller/controller_runtime.hpp"

#include <algorithm>
#include <cmath>

#include "util/float_math.hpp"

namespace brisklume {

namespace {

constexpr std::uint32_t kStateIndexMask = 0xFFu;
constexpr std::uint32_t kPreviousShift = 8;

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

std::size_t ticked_controller_count(const ControllerSet& set, const ControllerRecord& record) {
  // The shorter list decides and an odd last entry is dropped: 7 words and 4 times leave room for
  // 2 controllers.
  const std::size_t room =
      std::min(record.controller_words.size(), record.controller_times.size()) / 2;
  return std::min({set.controllers.size(), room, kMaxControllers});
}

ControllerProgress unpack_controller(const ControllerRecord& record, std::size_t c) {
  ControllerProgress progress;
  unpack_controller(record, c, progress);
  return progress;
}

// Does not check `c` against the lists, so it must lie below ticked_controller_count. Word 0x0401
// gives current state 1 and previous state 4 - 1 = 3.
void unpack_controller(const ControllerRecord& record, std::size_t c, ControllerProgress& into) {
  const std::uint32_t word = record.controller_words[2 * c];
  const std::uint32_t previous_plus_one = (word >> kPreviousShift) & kStateIndexMask;
  // The target may still hold an earlier call's progress; this also clears the per-call flags,
  // which the record does not store.
  into = ControllerProgress{};
  into.current = word & kStateIndexMask;
  into.has_previous = previous_plus_one != 0;
  into.previous = into.has_previous ? previous_plus_one - 1 : 0;
  into.held_states = record.controller_words[2 * c + 1];
  into.entry_time = record.controller_times[2 * c];
  into.previous_entry_time = record.controller_times[2 * c + 1];
}

void pack_controller(const ControllerRecord& record, std::size_t c,
                     const ControllerProgress& progress) {
  std::uint32_t word = static_cast<std::uint32_t>(progress.current) & kStateIndexMask;
  if (progress.has_previous) {
    word |= ((static_cast<std::uint32_t>(progress.previous) + 1) & kStateIndexMask)
            << kPreviousShift;
  }
  record.controller_words[2 * c] = word;
  record.controller_words[2 * c + 1] = progress.held_states;
  record.controller_times[2 * c] = progress.entry_time;
  record.controller_times[2 * c + 1] = progress.previous_entry_time;
}

bool held_bit(std::uint32_t held_states, std::uint64_t state) {
  // The bound comes first because shifting a 32-bit value by 32 or more is undefined; states from
  // 32 on read as not held.
  return state < 32 && ((held_states >> state) & 1u) != 0;
}

std::optional<std::size_t> own_clock_index(const ControllerCursor& cursor,
                                           const ControllerState& state, const Animation& animation,
                                           std::size_t position, std::size_t slot) {
  const IndexRange range = cursor.times_range;
  // The first half belongs to the current state, the second to the previous one. With range 40 to
  // 60, position 3 in slot 1 gives 40 + 10 + 3 = 53.
  const std::size_t half = range.size() / 2;
  if (half == 0 || position >= half) return std::nullopt;
  if (!cursor.frame.set.own_clocks && !animation.anim_time_update && !state.anim_time_update) {
    return std::nullopt;
  }
  const std::size_t half_begin = range.begin + slot * half;
  // The whole half must fit in the record, even if this position alone would.
  if (half_begin + half > cursor.frame.record.animation_times.size()) return std::nullopt;
  return half_begin + position;
}

AnimationFinishFlags animation_finish_flags(const ControllerCursor& cursor,
                                            const ControllerState& state, float time_in_state,
                                            bool held, float entry_time) {
  const TickFrame& frame = cursor.frame;
  // A state without playable animations keeps the defaults: all finished, none finished.
  AnimationFinishFlags flags;
  for (std::size_t i = 0; i < state.animations.size(); ++i) {
    const Animation* animation = played_animation(frame, state.animations[i]);
    if (animation == nullptr) continue;
    const AnimationDelays delays =
        animation_delays(*animation, *state.animations[i].animation_index, frame.eval,
                         static_cast<double>(entry_time) + frame.time_base, cursor.delay_cache);
    // Slot 0 holds the current state's clocks, so `state` must be the current one wherever own
    // clocks are kept.
    const std::optional<std::size_t> own = own_clock_index(cursor, state, *animation, i, 0);
    const float clock = own ? frame.record.animation_times[*own] : time_in_state;
    // A negative start delay counts as 0. Delay 0.5 and length 2 finish at exactly 2.5.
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

void set_state_queries(const ControllerCursor& cursor, const ControllerState& state,
                       float time_in_state, bool held, float entry_time) {
  const ControllerSet& set = cursor.frame.set;
  MolangEvalState& eval = cursor.frame.eval;
  // Written before the finish flags, whose delay evaluation works on the same eval state.
  write_query_value(eval, set.anim_time_query, time_in_state);
  // With neither query bound, the pass over the animations and their delays is skipped.
  if (!set.all_finished_query && !set.any_finished_query) return;
  const AnimationFinishFlags flags =
      animation_finish_flags(cursor, state, time_in_state, held, entry_time);
  write_query_value(eval, set.all_finished_query, flags.all_finished ? 1.0 : 0.0);
  write_query_value(eval, set.any_finished_query, flags.any_finished ? 1.0 : 0.0);
}

}  // namespace brisklume
