#pragma once
// What the effect engine reads of an animation: its length and looping, its timeline events
// (particle and sound events with what their effect and locator names stand for, resolved when
// the bundle loaded; other events only hold their position) and which of them fall due between
// two animation times. The scene hands the engine an adapter over its compiled animation, whose
// `window` is the animation's own timeline window and whose events carry the targets the loader
// stored beside their names:
//
//   class AnimationTimeline final : public EffectTimeline { ... };   // in the scene
//   EffectClipRun run{.animation = &timelines[i], ...};
//
// Implementations only read their animation and allocate nothing.
#include <array>
#include <cstddef>
#include <cstdint>

#include "animation/effect_target.hpp"

namespace brisklume {

enum class TimelineEventKind : std::uint8_t { other = 0, particle = 1, sound = 2 };

struct TimelineEffectEvent {
  float time = 0.0f;  // animation seconds; events are sorted by time
  TimelineEventKind kind = TimelineEventKind::other;
  // The effect (or sound) name's sound and named effect; a particle event's locator's place.
  EffectTarget target{};
};

// Events [begin, end) of the event list, each at animation time loop_base + its own time.
struct TimelineEventRun {
  std::size_t begin = 0;
  std::size_t end = 0;
  float loop_base = 0.0f;
};

// At most two runs: the end of one loop and the start of the next, in firing order.
struct TimelineEventWindow {
  std::array<TimelineEventRun, 2> runs{};
  std::size_t run_count = 0;
};

class EffectTimeline {
 public:
  virtual float length() const = 0;
  // Only a looping animation repeats; holding on the last frame does not count.
  virtual bool loops() const = 0;
  // The lower bound of the static interval of the loop delay; NaN when it has none.
  virtual float loop_delay_floor() const = 0;
  virtual std::size_t event_count() const = 0;
  virtual TimelineEffectEvent event(std::size_t position) const = 0;
  // The events after `previous` and up to `current`, loops unrolled (length + max(loop delay, 0)
  // per loop), nothing before the start offset.
  virtual TimelineEventWindow window(float previous, float current, float start_offset,
                                     float loop_delay) const = 0;

 protected:
  ~EffectTimeline() = default;
};

}  // namespace brisklume
