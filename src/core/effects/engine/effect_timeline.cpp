/*
 * Prepares an animation's events for the engine and maps a span of play time to the events inside
 * it, each run with the clock time at which its loop began.
 */
#include "effects/engine/effect_timeline.hpp"

#include <optional>

#include "molang/interval.hpp"
#include "util/float_math.hpp"

namespace brisklume {

EffectTimeline effect_timeline(const Animation& animation) {
  EffectTimeline timeline;
  timeline.animation = {animation.events, animation.animation_length, animation.loop};
  // The delay is bounded without any query ranges; if no interval results, the floor stays NaN.
  const NullQueryHost no_ranges;
  if (const std::optional<Interval> range =
          plain_expression_interval(no_ranges, animation.loop_delay)) {
    timeline.loop_delay_floor = narrow_to_float(range->lo);
  }
  return timeline;
}

std::array<TimelineEventRun, 2> timeline_event_runs(const EffectTimeline& timeline, float previous,
                                                    float current, float start_offset,
                                                    float loop_delay) {
  const EventWindow window =
      timeline_window(timeline.animation, previous, current, start_offset, loop_delay);
  // The loop bases of EventWindow::run1_time and run2_time.
  const float base1 = window.offset + window.period * static_cast<float>(window.loop_number - 1);
  // With offset 0, period 2 and loop number 3, the bases are 4 and 6, so an event at 0.5 in the
  // second run falls at 6.5.
  const float base2 = window.offset + window.period * static_cast<float>(window.loop_number);
  return {TimelineEventRun{window.run1, base1}, TimelineEventRun{window.run2, base2}};
}

float loop_period(const EffectTimeline& timeline, float loop_delay) {
  if (!timeline.loops()) return 0.0f;
  const float period = nan_max(loop_delay, 0.0f) + timeline.length();
  // The comparison also turns a NaN period into 0.
  return period > 0.0f ? period : 0.0f;
}

}  // namespace brisklume
