/*
 * Works out which timeline scripts fall in a window of animation time and runs them on the
 * caller's eval state. event_window_bounds turns a window into a span, script_event_loops maps
 * that span to loops and event indices, and the resulting cursor yields the scripts one by one. A
 * single window runs its scripts as the cursor yields them. Several windows are first collected in
 * full, then sorted by progress and run, so scripts of different windows interleave.
 */
#include "animation/animation_events.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>

#include "util/float_math.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

// Loops walked besides the ones that hold kMaxScriptsPerWindow scripts: the partial first and
// last loops and one for rounding.
constexpr std::int64_t kExtraLoops = 2;

// Counts the timeline scripts at indices [begin, end); particle and sound events add nothing, and
// a begin at or past end gives 0.
std::uint64_t scripts_in(std::span<const AnimationEvent> events, std::size_t begin,
                         std::size_t end) {
  std::uint64_t count = 0;
  for (std::size_t i = begin; i < end; ++i) count += events[i].script() != nullptr ? 1 : 0;
  return count;
}

// The loop that time `t` (after the start delay) falls in, with a period P > 0.
std::int64_t loop_of(float t, float period) {
  // Taking off the remainder leaves a near multiple of the period, so rounding removes only float
  // error: t 2.5 with period 1 gives 2.0 and loop 2.
  return saturate_cast<std::int64_t>(std::round((t - std::fmod(t, period)) / period));
}

// Where (loop and position in animation time) a time after the start delay falls.
struct TimelinePoint {
  std::int64_t loop = 0;
  float position = 0.0f;
};

// Without looping everything is loop 0. With looping, a time inside the loop delay is held at the
// animation's length: length 1, period 1.5 and t 2.7 give loop 1, remainder 1.2 and position 1.
TimelinePoint timeline_point(float t, float period, float length, bool looping) {
  if (!looping) return {0, nan_min(t, length)};
  return {loop_of(t, period), nan_min(std::fmod(t, period), length)};
}

// Maps the window (a, b] to a range of loops, with a first event index in the first loop and an
// end index in the last. For length 1, loop delay 0.5, no start delay and the window (0.5, 3.2],
// the period is 1.5: the walk starts in loop 0 after the events up to 0.5 and ends in loop 2 with
// the events up to 0.2.
ScriptEventLoops script_event_loops(const Animation& animation, float a, float b,
                                    AnimationDelays delays) {
  const std::span<const AnimationEvent> events = animation.events;
  const float d = delays.start_delay;
  const float length = animation.animation_length;
  const std::size_t n = events_upto(events, length);
  const float period = nan_max(delays.loop_delay, 0.0f) + length;
  ScriptEventLoops loops;
  loops.loop_end = n;
  loops.offset = d;
  if (b - d < 0.0f) {
    loops.first_loop = 1;  // past the last loop: nothing is walked
    return loops;
  }
  const bool looping = animation.loop == LoopMode::kLoop;
  if (looping && !(period > 0.0f)) {
    // Every loop is one instant: the events at time 0 fire once, when the animation starts.
    const std::size_t at_start = events_upto(events, 0.0f);
    // A window that opens at or after the start gets equal start and end indices, which keeps
    // these events from firing again.
    loops.first_start = a < d ? 0 : at_start;
    loops.last_end = at_start;
    return loops;
  }
  if (looping) loops.period = period;
  const TimelinePoint end = timeline_point(b - d, period, length, looping);
  loops.last_loop = end.loop;
  loops.last_end = events_upto(events, end.position);
  if (!(a - d < 0.0f)) {
    const TimelinePoint start = timeline_point(a - d, period, length, looping);
    loops.first_loop = start.loop;
    // Events at or before the start position are passed over, because the span excludes its start.
    loops.first_start = events_upto(events, start.position);
  }

  // Only the last kMaxScriptsPerWindow scripts fire: open no more loops than can hold them.
  const std::uint64_t per_loop = scripts_in(events, 0, n);
  // Avoids dividing by zero when the animation has no scripts.
  const std::uint64_t counted = per_loop == 0 ? 1 : per_loop;
  const std::int64_t room = counted > kMaxScriptsPerWindow
                                ? 0
                                : static_cast<std::int64_t>(kMaxScriptsPerWindow / counted);
  if (loops.first_loop <= loops.last_loop) {
    // With 10 scripts per loop, room is 64 / 10 = 6, so a last loop of 100 is opened no earlier
    // than loop 92.
    const std::int64_t opened = std::max(loops.first_loop, loops.last_loop - room - kExtraLoops);
    if (opened != loops.first_loop) {
      loops.first_loop = opened;
      // The old index belonged to the loop where the window began; a later loop is walked from its
      // first event.
      loops.first_start = 0;
    }
    std::uint64_t walked = 0;
    if (loops.first_loop == loops.last_loop) {
      walked = scripts_in(events, loops.first_start, std::max(loops.first_start, loops.last_end));
    } else {
      const auto between = static_cast<std::uint64_t>(loops.last_loop - loops.first_loop - 1);
      // Sums the rest of the first loop, the whole loops between and the head of the last loop.
      walked = scripts_in(events, loops.first_start, std::max(loops.first_start, n)) +
               between * per_loop + scripts_in(events, 0, loops.last_end);
    }
    // Loops 92 to 100 with 10 scripts each, but 3 in the last, hold 10 + 70 + 3 = 83, so the first
    // 19 are skipped and 64 remain.
    loops.skip = walked > kMaxScriptsPerWindow ? walked - kMaxScriptsPerWindow : 0;
  }
  return loops;
}

void run_script(MolangEvalState& eval, const MolangProgram& program) {
  run_program(eval, kEmptyMolangHost, program);
}

// Stable by collection order; std::stable_sort would allocate.
void sort_by_progress(std::span<CollectedScript> scripts) {
  std::sort(scripts.begin(), scripts.end(), [](const CollectedScript& a, const CollectedScript& b) {
    // std::strong_order also ranks not-a-number values, which a plain less-than would not, and
    // std::sort needs a consistent ordering.
    const std::strong_ordering progress = std::strong_order(a.progress, b.progress);
    return progress != 0 ? progress < 0 : a.order < b.order;
  });
}

}  // namespace

EventWindowBounds event_window_bounds(const AnimationEventWindow& window, float previous_frame,
                                      float frame) {
  const float end = window.time;
  if (window.mode == 1 || window.use_alternative != 0) {
    // Only the value 1 selects the alternative start; another nonzero value still lands here but
    // uses the plain start.
    return {window.use_alternative == 1 ? window.alternative_start : window.start, end};
  }
  if (std::isfinite(previous_frame) && std::isfinite(frame) && window.frame_based == 1) {
    // Both ends come from the frame times here, so window.time plays no part.
    return {previous_frame - window.entry_time_again + window.offset,
            frame - window.entry_time + window.offset};
  }
  // The window reaches back by one frame: time 2.0 with frames 10.0 and 10.5 gives (1.5, 2.0].
  return {end - (frame - previous_frame), end};
}

ScriptEventCursor timeline_script_cursor(const Animation& animation, float start, float end,
                                         AnimationDelays delays, const ReactionEnvelopes* warp,
                                         float frame_length) {
  const ScriptEventWindow window{
      .start = start, .duration = end - start, .envelopes = warp, .warp_length = frame_length};
  return ScriptEventCursor(animation.events, script_event_loops(animation, start, end, delays),
                           window);
}

void run_timeline_scripts(const Animation& animation, float start, float end,
                          AnimationDelays delays, MolangEvalState& eval) {
  ScriptEventCursor cursor = timeline_script_cursor(animation, start, end, delays, nullptr, 0.0f);
  while (const std::optional<TimelineScriptStep> step = events_between(cursor)) {
    run_script(eval, *step->program);
  }
}

void step_animation_events(const AnimationEventStep& step, MolangEvalState& eval,
                           std::vector<CollectedScript>& scratch) {
  const std::span<const Animation> animations = step.animations;
  const std::span<const AnimationEventWindow> windows = step.windows;
  // One window needs no interleaving, so neither the scratch list nor the envelopes are used.
  if (windows.size() == 1) {
    const AnimationEventWindow& window = windows.front();
    if (window.animation >= animations.size()) return;
    const EventWindowBounds bounds = event_window_bounds(window, step.previous_frame, step.frame);
    run_timeline_scripts(animations[window.animation], bounds.start, bounds.end, window.delays,
                         eval);
    return;
  }
  std::array<CollectedScript, kFixedCollectedScripts> fixed;
  std::size_t fixed_count = 0;
  // It must start empty, since emptiness is also the sign that the fixed area is still in use.
  scratch.clear();  // used once the fixed area is full
  std::size_t collected = 0;
  for (std::size_t w = 0; w < windows.size(); ++w) {
    const AnimationEventWindow& window = windows[w];
    if (window.animation >= animations.size()) continue;
    const EventWindowBounds bounds = event_window_bounds(window, step.previous_frame, step.frame);
    // The index counts windows as listed, including those passed over for an animation out of
    // range.
    const ReactionEnvelopes* warp = w < step.warped_windows ? step.envelopes : nullptr;
    ScriptEventCursor cursor =
        timeline_script_cursor(animations[window.animation], bounds.start, bounds.end,
                               window.delays, warp, step.frame - step.previous_frame);
    while (const std::optional<TimelineScriptStep> next = events_between(cursor)) {
      // Only a pointer to the program is kept, so the programs must stay in place until the last
      // loop has run them.
      const CollectedScript script{next->progress, next->program, collected++};
      if (scratch.empty() && fixed_count < fixed.size()) {
        fixed[fixed_count++] = script;
        continue;
      }
      // The 17th script moves the 16 fixed ones over first, so that the sort sees one contiguous
      // list.
      if (scratch.empty()) scratch.assign(fixed.begin(), fixed.end());
      scratch.push_back(script);
    }
  }
  const std::span<CollectedScript> scripts =
      scratch.empty() ? std::span(fixed.data(), fixed_count) : std::span(scratch);
  sort_by_progress(scripts);
  for (const CollectedScript& script : scripts) run_script(eval, *script.program);
}

}  // namespace brisklume
