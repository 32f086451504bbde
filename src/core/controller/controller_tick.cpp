#include "controller/controller_tick.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "controller/controller_catch_up.hpp"
#include "controller/state_animations.hpp"
#include "controller/state_changes.hpp"
#include "util/float_math.hpp"

namespace brisklume {

namespace {

// Empties the output lists and the summary, and sizes the scratch's pose lists for the poses.
// What the lists hold is left: every application resets the list it writes before a controller
// reads it (the sampling list is reset by each sampling), so a list of the right size is
// reused as it is.
void reset_for_call(const ControllerTickJob& job, ControllerTickScratch& scratch) {
  for (auto* poses : {&scratch.first.sampled, &scratch.first.previous, &scratch.first.current}) {
    poses->resize(job.poses.size());
  }
  for (auto* poses : {&scratch.second.sampled, &scratch.second.previous, &scratch.second.current}) {
    poses->resize(job.second_poses.size());
  }
  ControllerTickOutput& output = *job.output;
  output.event_windows.clear();
  output.sampled_animations.clear();
  output.tracked_effect_instances.clear();
  output.settled = 1;
  output.remaining = -std::numeric_limits<float>::infinity();
}

// The call's frame, with the strides the set asks for; the scratch's clocks are sized by them
// and its pending windows emptied.
TickFrame make_tick_frame(const ControllerTickJob& job, ControllerTickScratch& scratch) {
  const ControllerSet& set = *job.set;
  const std::size_t g = most_state_animations(set);
  const bool keeps_clocks = set.uses_anim_time_update || set.own_clocks;
  scratch.clocks.assign(keeps_clocks ? 2 * g : 0, AnimationTime{});
  scratch.pending_windows.clear();
  return TickFrame{.set = set,
                   .target = job.target,
                   .record = job.record,
                   .eval = *job.eval,
                   .scratch = scratch,
                   .output = *job.output,
                   .requests = *job.requests,
                   .poses = job.poses,
                   .second_poses = job.second_poses,
                   .time_base = job.frame.time_base,
                   .present = job.frame.now,
                   .delay_stride = kDelayCacheFloatsPerSlot * g,
                   .times_stride = keeps_clocks ? 2 * g : 0};
}

// The time since the previous call, which becomes now; 0 without one, for a first call, and when
// the controllers start over or resync.
float elapsed_since_last_tick(const ControllerRecord& record, const ControllerFrameInput& input) {
  if (record.last_tick_time == nullptr) return 0.0f;
  const float last = *record.last_tick_time;
  *record.last_tick_time = input.now;
  if (!std::isfinite(last) || input.restart || input.resync) return 0.0f;
  return nan_max(input.now - last, 0.0f);
}

// Folds the cursor's controller into the settle summary: a state with transitions may still
// change; one without settles once its played-once animations have run out (a looping or
// holding animation never does). The contribution is the longest time an animation still plays.
void add_to_settle_summary(const ControllerCursor& cursor, const ControllerState& state) {
  const TickFrame& frame = cursor.frame;
  const ControllerProgress& progress = cursor.progress;
  const float time_in_state = cursor.pass.now - progress.entry_time;
  bool settled = true;
  float remaining = time_in_state;
  if (!state.transitions.empty()) {
    settled = false;
  } else {
    remaining = -time_in_state;
    for (std::size_t i = 0; i < state.animations.size(); ++i) {
      const Animation* animation = played_animation(frame, state.animations[i]);
      if (animation == nullptr) continue;
      if (animation->loop != LoopMode::kOnce) {
        settled = false;
        break;
      }
      const AnimationDelays delays = animation_delays(
          *animation, *state.animations[i].animation_index, frame.eval,
          static_cast<double>(progress.entry_time) + frame.time_base, cursor.delay_cache);
      const std::optional<std::size_t> own = own_clock_index(cursor, state, *animation, i, 0);
      const float clock = own ? frame.record.animation_times[*own] : time_in_state;
      remaining = nan_max(remaining,
                          nan_max(delays.start_delay, 0.0f) + animation->animation_length - clock);
    }
  }
  ControllerTickOutput& output = frame.output;
  output.settled = output.settled != 0 && settled ? 1 : 0;
  output.remaining = nan_max(output.remaining, remaining);
}

void start_over(ControllerCursor& cursor, std::uint32_t initial_state) {
  ControllerProgress& progress = cursor.progress;
  progress.held_states = 0;
  progress.has_previous = false;
  progress.previous_entry_time = cursor.pass.now;
  enter_state(cursor, initial_state);
  advance_state_animation_times(cursor, cursor.states[progress.current], true);
  step_transitions(cursor);
}

// A controller that goes on from its stored state; a resync (there is no restart here) drops its
// blend and zeroes its clocks first.
void run_on(ControllerCursor& cursor) {
  ControllerProgress& progress = cursor.progress;
  if (cursor.pass.resync_only) {
    progress.has_previous = false;
    const std::size_t half = cursor.times_range.size() / 2;
    const std::span<float> times = cursor.frame.record.animation_times;
    const std::size_t begin = std::min(cursor.times_range.begin, times.size());
    std::fill_n(times.begin() + static_cast<std::ptrdiff_t>(begin),
                std::min(half, times.size() - begin), 0.0f);
    cursor.current_clocks_valid = false;
  }
  run_current_state(cursor, progress.entry_time == cursor.pass.now);
}

// What the tick does with a controller before its states are applied: the last step of a
// caught-up one, the initial state for one that starts over, or the stored state going on.
void advance_controller(ControllerCursor& cursor, bool caught_up, bool restart) {
  if (caught_up) {
    finish_caught_up_controller(cursor);
  } else if (restart || cursor.progress.current >= cursor.states.size()) {
    start_over(cursor, cursor.frame.set.controllers[cursor.controller].initial_state);
  } else {
    run_on(cursor);
  }
}

// The ticked controllers, and which of them start over in this call. Their progress lives in
// the scratch, whose list needs no clearing: each ticked entry is unpacked whole.
struct TickedControllers {
  explicit TickedControllers(std::span<ControllerProgress, kMaxControllers> list)
      : progress(list) {}

  std::size_t count = 0;
  std::span<ControllerProgress, kMaxControllers> progress;
  std::array<std::size_t, kMaxControllers> listed;  // the first `listed_count` start over
  std::size_t listed_count = 0;
  std::array<bool, kMaxControllers> is_listed{};
};

// Unpacks the controllers' progress from the record; restart, resync and a stored state the set
// no longer has start a controller over.
void unpack_controllers(const ControllerTickJob& job, TickedControllers& ticked) {
  const ControllerSet& set = *job.set;
  ticked.count = ticked_controller_count(set, job.record);
  for (std::size_t c = 0; c < ticked.count; ++c) {
    unpack_controller(job.record, c, ticked.progress[c]);
    if (job.frame.restart || job.frame.resync ||
        ticked.progress[c].current >= set.controllers[c].states.size()) {
      ticked.listed[ticked.listed_count++] = c;
      ticked.is_listed[c] = true;
    }
  }
}

}  // namespace

bool ControllerTickJob::validate() const {
  if (set == nullptr || eval == nullptr || requests == nullptr || output == nullptr) return false;
  const std::size_t count = ticked_controller_count(*set, record);
  for (std::size_t c = 0; c < count; ++c) {
    const ControllerDef& controller = set->controllers[c];
    const std::size_t states = controller.states.size();
    if (states == 0 || states > kMaxControllerStates || controller.initial_state >= states) {
      return false;
    }
  }
  return true;
}

bool tick_controllers(const ControllerTickJob& job, ControllerTickScratch& scratch) {
  if (!job.validate()) return false;
  const ControllerSet& set = *job.set;
  const ControllerFrameInput& input = job.frame;
  reset_for_call(job, scratch);
  const float elapsed = elapsed_since_last_tick(job.record, input);
  const float current_multiplier =
      input.envelopes != nullptr ? current_reaction_multiplier(*input.envelopes) : 1.0f;
  const float tick_multiplier =
      input.envelopes != nullptr ? reaction_tick_multiplier(*input.envelopes, elapsed) : 1.0f;
  const TickFrame frame = make_tick_frame(job, scratch);
  write_query_value(frame.eval, set.delta_time_query, elapsed);
  TickedControllers ticked(scratch.progress);
  unpack_controllers(job, ticked);

  std::optional<CatchUpResult> caught;
  const std::optional<float> start = input.start_time;
  if (start && std::isfinite(*start) && *start < input.now && ticked.listed_count > 0) {
    caught = run_controller_catch_up(frame, *start, current_multiplier,
                                     {ticked.listed.data(), ticked.listed_count},
                                     {ticked.progress.data(), ticked.count});
  }
  TickPass present{
      .now = input.now,
      .previous_time = input.now,
      .elapsed = elapsed,
      .multiplier = tick_multiplier,
      .resync_only = input.resync && !input.restart,
      .fire_scripts = set.has_timeline_scripts && input.events_enabled && !job.target.is_static,
      .fresh_start = caught && caught->fresh_start};

  for (std::size_t c = 0; c < ticked.count; ++c) {
    const bool caught_up = caught && ticked.is_listed[c];
    ControllerCursor cursor =
        open_controller(frame, caught_up ? caught_up_pass(present, *caught) : present, c,
                        ticked.progress[c], ticked.is_listed[c]);
    advance_controller(cursor, caught_up, input.restart);
    // The windows of later controllers keep the time the catch-up reached; it counts only
    // where a window takes the alternative start.
    if (caught_up) present.reached_time = caught->reached_time;
    apply_controller_states(cursor);
    write_query_value(frame.eval, set.delta_time_query, elapsed);
    if (cursor.progress.current < cursor.states.size()) {
      add_to_settle_summary(cursor, cursor.states[cursor.progress.current]);
    }
    pack_controller(job.record, c, cursor.progress);
  }
  if (caught) drop_continued_instances(frame.output, input.now);
  return true;
}

}  // namespace brisklume
