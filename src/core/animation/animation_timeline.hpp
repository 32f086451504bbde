#pragma once
// Which of an animation's events fall due between two frames, also when the animation looped
// (possibly many times) in between. Both forms only read the Animation and allocate nothing.
//
// Particles and sounds (the effect engine):
//   EventWindow w = timeline_window(animation, previous_time, now, offset, delays.loop_delay);
//   for (i in w.run1) start(animation.events[i], w.run1_time(animation.events[i].time));
//   for (i in w.run2) start(animation.events[i], w.run2_time(animation.events[i].time));
//
// Timeline scripts (the controller tick), with the fraction of the frame at which each falls:
//   ScriptEventCursor cursor(animation.events, loops, window);
//   while (std::optional<TimelineScriptStep> step = events_between(cursor)) run(*step);
//
// A window (from, to] holds an event at exactly `to` and not one at exactly `from`, so
// consecutive windows report every event once. Events later than the animation's length never
// fall due.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "animation/animation.hpp"
#include "molang/program.hpp"
#include "wearer/reaction_envelopes.hpp"

namespace brisklume {

// Positions [begin, end) in an animation's event list.
struct EventRange {
  std::size_t begin = 0;
  std::size_t end = 0;

  bool empty() const { return end <= begin; }
  friend bool operator==(const EventRange&, const EventRange&) = default;
};

// The events of one animation inside a window: run 1 ends one loop, run 2 starts the next.
struct EventWindow {
  EventRange run1;
  float offset = 0.0f;  // where loop 0 begins on the caller's clock
  float period = 0.0f;  // max(loop delay, 0) + length when looping, else 0
  std::int64_t loop_number = 0;
  EventRange run2;  // always starts at the first event

  // The caller's clock time of an event of run 1 or run 2 at animation time `event_time`.
  float run1_time(float event_time) const {
    return offset + period * static_cast<float>(loop_number - 1) + event_time;
  }
  float run2_time(float event_time) const {
    return offset + period * static_cast<float>(loop_number) + event_time;
  }
};

// What a window reads of an animation: its events (sorted by time), length and loop mode.
struct TimelineEvents {
  std::span<const AnimationEvent> events;
  float length = 0.0f;
  LoopMode loop = LoopMode::kOnce;
};

// The events of `animation` inside (from, to] on the caller's clock, where loop 0 starts at
// `offset`; `loop_delay` as animation_delays gave it. Every event up to the length appears at
// most once, however many loops the window skips; a window that goes back in time is empty.
// Times that are not numbers count as not below 0, in loop 0, at the animation's length.
EventWindow timeline_window(const TimelineEvents& animation, float from, float to, float offset,
                            float loop_delay);
EventWindow timeline_window(const Animation& animation, float from, float to, float offset,
                            float loop_delay);

// The loops a cursor walks, as its builder chose them: loops first_loop to last_loop, the first
// starting at first_start, the last ending at last_end, the ones between covering [0, loop_end).
// The builder bounds the range: the cursor opens every loop in it.
struct ScriptEventLoops {
  std::int64_t first_loop = 0;
  std::int64_t last_loop = 0;
  std::size_t first_start = 0;
  std::size_t last_end = 0;
  std::size_t loop_end = 0;
  float offset = 0.0f;
  float period = 0.0f;
  std::uint64_t skip = 0;  // script events passed over before the first one is yielded
};

// The window a script's progress is measured in, optionally warped by the wearer's speed
// envelopes over a window of `warp_length` seconds (the caller's frame).
struct ScriptEventWindow {
  float start = 0.0f;
  float duration = 0.0f;
  const ReactionEnvelopes* envelopes = nullptr;
  float warp_length = 0.0f;
};

// One timeline script that fell due, and where in the window: 0 at its start, 1 at its end.
struct TimelineScriptStep {
  const AnimationEvent* event = nullptr;
  const MolangProgram* program = nullptr;
  std::int64_t loop_number = 0;
  float progress = 0.0f;
};

class ScriptEventCursor {
 public:
  // Throws a Fault when a run of `loops` would reach past the event list.
  ScriptEventCursor(std::span<const AnimationEvent> events, const ScriptEventLoops& loops,
                    const ScriptEventWindow& window);

 private:
  friend std::optional<TimelineScriptStep> events_between(ScriptEventCursor& cursor);

  // The next script event of the walk with its loop, or none when every loop is done.
  std::optional<std::size_t> next_script();
  float progress_of(const AnimationEvent& event, std::int64_t loop) const;

  std::span<const AnimationEvent> events_;
  ScriptEventLoops loops_;
  ScriptEventWindow window_;
  std::int64_t next_loop_ = 0;
  bool loops_done_ = false;
  std::size_t position_ = 0;  // the current run [position_, run_end_) of loop run_loop_
  std::size_t run_end_ = 0;
  std::int64_t run_loop_ = 0;
};

// The cursor's next timeline script, particle and sound events passed over; none when exhausted.
std::optional<TimelineScriptStep> events_between(ScriptEventCursor& cursor);

}  // namespace brisklume
