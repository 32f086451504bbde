/*
 * Turns a stretch of clock time into the events that fall inside it. timeline_window maps both
 * ends to a loop number and a position, and answers with at most two index ranges, however many
 * loops went by. ScriptEventCursor instead opens each loop its builder chose, and events_between
 * pulls one script event per call, using up the skip count before it yields any. The cursor only
 * views the event list and the envelopes, so both must outlive it.
 */
#include "animation/animation_timeline.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "util/fault.hpp"
#include "util/float_math.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

// Each step halves [0, 1], so 24 steps narrow it to 2^-24, the spacing of floats just below 1.
constexpr int kWarpBisectionSteps = 24;

// Where a time x >= 0 falls in a loop of period p > 0: its position and its loop number.
struct LoopPosition {
  float position;
  std::int64_t loop;
};

LoopPosition loop_position(float x, float period) {
  const float position = std::fmod(x, period);
  // Rounding, not truncating, keeps a quotient that lands just under a whole number from losing a
  // loop. With x = 7.5 and period 2, position is 1.5 and loop is 6 / 2 = 3.
  return {position, saturate_cast<std::int64_t>(std::round((x - position) / period))};
}

std::int64_t saturating_increment(std::int64_t value) {
  return value == std::numeric_limits<std::int64_t>::max() ? value : value + 1;
}

}  // namespace

EventWindow timeline_window(const TimelineEvents& animation, float from, float to, float offset,
                            float loop_delay) {
  const std::span<const AnimationEvent> events = animation.events;
  const float length = animation.length;
  const float a = from - offset;
  const float b = to - offset;
  EventWindow window;
  window.offset = offset;
  if (b < 0.0f) return window;

  if (animation.loop != LoopMode::kLoop) {
    // A window opening before loop 0 starts at index 0, so that events at time 0 are still
    // included.
    const std::size_t start = a < 0.0f ? 0 : events_upto(events, nan_min(a, length));
    window.run1 = {start, std::max(events_upto(events, nan_min(b, length)), start)};
    // run1_time multiplies the period by loop_number - 1, so 1 stands for loop 0.
    window.loop_number = 1;
    return window;
  }

  const float period = nan_max(loop_delay, 0.0f) + length;
  window.period = nan_max(period, 0.0f);
  if (!(period > 0.0f)) {
    // Every time sits at position 0.
    const std::size_t start = a < 0.0f ? 0 : events_upto(events, 0.0f);
    window.run1 = {start, std::max(events_upto(events, 0.0f), start)};
    window.loop_number = 1;
    return window;
  }

  const std::size_t whole_loop = events_upto(events, length);
  const LoopPosition end = loop_position(b, period);
  // A position inside the loop delay is past the length and counts as the length.
  const std::size_t end_index = events_upto(events, nan_min(end.position, length));
  std::size_t start = 0;
  std::int64_t start_loop = 0;
  if (!(a < 0.0f)) {
    const LoopPosition begin = loop_position(a, period);
    start = events_upto(events, nan_min(begin.position, length));
    start_loop = begin.loop;
  }
  // Both loop numbers are at least 0, so the difference cannot overflow.
  const std::int64_t loops_crossed = end.loop - start_loop;
  if (loops_crossed < 0) return window;  // both runs still empty, loop number 0
  if (loops_crossed == 0) {
    window.run1 = {start, std::max(end_index, start)};
    // Run 1 lies in loop loop_number - 1, hence one more than the loop both ends share.
    window.loop_number = saturating_increment(end.loop);
    return window;
  }
  // With two or more loops crossed, the end of the last skipped loop starts where the window's
  // end position is, so every event is reported once.
  const std::size_t tail_start = loops_crossed == 1 ? start : end_index;
  // With length 2, loop delay 1 and offset 0, the window (1, 4] has period 3: run 1 takes loop 0's
  // events in (1, 2], run 2 loop 1's events up to 1, and loop_number is 1.
  window.run1 = {tail_start, std::max(whole_loop, tail_start)};
  window.run2 = {0, end_index};
  window.loop_number = end.loop;
  return window;
}

EventWindow timeline_window(const Animation& animation, float from, float to, float offset,
                            float loop_delay) {
  return timeline_window(
      TimelineEvents{animation.events, animation.animation_length, animation.loop}, from, to,
      offset, loop_delay);
}

ScriptEventCursor::ScriptEventCursor(std::span<const AnimationEvent> events,
                                     const ScriptEventLoops& loops, const ScriptEventWindow& window)
    : events_(events),
      loops_(loops),
      window_(window),
      next_loop_(loops.first_loop),
      loops_done_(loops.first_loop > loops.last_loop) {
  // next_script indexes the events without a bounds check and relies on these three limits.
  check(loops.first_start <= events.size() && loops.last_end <= events.size() &&
            loops.loop_end <= events.size(),
        "script event cursor reaches past the event list");
}

std::optional<std::size_t> ScriptEventCursor::next_script() {
  for (;;) {
    while (position_ < run_end_) {
      const std::size_t index = position_++;
      if (events_[index].script()) return index;
    }
    if (loops_done_) return std::nullopt;
    const std::int64_t loop = next_loop_;
    const std::size_t start = loop == loops_.first_loop ? loops_.first_start : 0;
    const std::size_t end = loop == loops_.last_loop ? loops_.last_end : loops_.loop_end;
    position_ = start;
    run_end_ = std::max(end, start);
    run_loop_ = loop;
    // Setting a flag instead of stepping past last_loop avoids overflow when it is the largest
    // int64.
    if (loop == loops_.last_loop) {
      loops_done_ = true;
    } else {
      ++next_loop_;
    }
  }
}

float ScriptEventCursor::progress_of(const AnimationEvent& event, std::int64_t loop) const {
  float u = 0.0f;
  if (window_.duration > 0.0f) {
    // Loop 2 of period 3 at offset 10 puts an event at 0.5 on clock time 16.5; in a window from 16
    // lasting 1 second, u is 0.5.
    const float time = static_cast<float>(loop) * loops_.period + loops_.offset + event.time;
    u = clamp_nan((time - window_.start) / window_.duration, 0.0f, 1.0f);
  }
  if (window_.envelopes == nullptr) return u;
  const ReactionEnvelopes& envelopes = *window_.envelopes;
  const float length = window_.warp_length;
  const float total = integrate_reaction_envelopes(envelopes, length, length);
  if (std::isnan(u) || !(total > 0.0f)) return u;
  // The plain fraction of the window whose warped time is the fraction u of the warped total.
  float lo = 0.0f;
  float hi = 1.0f;
  for (int step = 0; step < kWarpBisectionSteps; ++step) {
    const float mid = (lo + hi) / 2.0f;
    // The bisection relies on the integral not falling as time grows.
    if (integrate_reaction_envelopes(envelopes, length, length * mid) < u * total) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return (lo + hi) / 2.0f;
}

std::optional<TimelineScriptStep> events_between(ScriptEventCursor& cursor) {
  for (;;) {
    const std::optional<std::size_t> index = cursor.next_script();
    if (!index) return std::nullopt;
    // Only script events use up the skip count, and skipped ones never pay for progress_of.
    if (cursor.loops_.skip > 0) {
      --cursor.loops_.skip;
      continue;
    }
    const AnimationEvent& event = cursor.events_[*index];
    return TimelineScriptStep{&event, &event.script()->program, cursor.run_loop_,
                              cursor.progress_of(event, cursor.run_loop_)};
  }
}

}  // namespace brisklume
