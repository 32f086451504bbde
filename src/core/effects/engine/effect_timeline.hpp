#pragma once
// What the effect engine reads of an animation: its events with their length and loop mode (a
// view of the animation, whose particle and sound events carry the targets the bundle loader
// resolved from their names) and the lower bound of its loop delay, found once when the
// timeline is made. The scene makes one per animation of an installed bundle and keeps it
// beside the bundle; the engine's triggers point at them:
//
//   std::vector<EffectTimeline> timelines;               // once, at install
//   for (const Animation& a : bundle.animations) timelines.push_back(effect_timeline(a));
//   EffectClipRun run{.animation = &timelines[i], ...};  // every frame
//
// A timeline views its animation's event list: the animation must outlive it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <variant>

#include "animation/animation.hpp"
#include "animation/animation_timeline.hpp"
#include "animation/effect_target.hpp"

namespace brisklume {

struct EffectTimeline {
  TimelineEvents animation;
  // The lower bound of the static interval of the loop delay; NaN when it has none.
  float loop_delay_floor = std::numeric_limits<float>::quiet_NaN();

  std::size_t event_count() const { return animation.events.size(); }
  float length() const { return animation.length; }
  // Only a looping animation repeats; holding on the last frame does not count.
  bool loops() const { return animation.loop == LoopMode::kLoop; }
};

// The timeline of an animation, its loop delay's lower bound worked out.
EffectTimeline effect_timeline(const Animation& animation);

enum class TimelineEventKind : std::uint8_t { other = 0, particle = 1, sound = 2 };

struct TimelineEffectEvent {
  float time = 0.0f;  // animation seconds; events are sorted by time
  TimelineEventKind kind = TimelineEventKind::other;
  // The effect (or sound) name's sound and named effect; a particle event's locator's place.
  EffectTarget target{};
};

// The event at `position` (below event_count()) as the engine reads it; a timeline script is
// kind other with the default target.
inline TimelineEffectEvent timeline_event(const EffectTimeline& timeline, std::size_t position) {
  const AnimationEvent& event = timeline.animation.events[position];
  if (const auto* particle = std::get_if<ParticleEffectEvent>(&event.payload)) {
    return {event.time, TimelineEventKind::particle, particle->target};
  }
  if (const auto* sound = std::get_if<SoundEffectEvent>(&event.payload)) {
    return {event.time, TimelineEventKind::sound, sound->target};
  }
  return {event.time, TimelineEventKind::other, EffectTarget{}};
}

// Events [range.begin, range.end) of the event list, each at animation time loop_base + its own
// time.
struct TimelineEventRun {
  EventRange range;
  float loop_base = 0.0f;
};

// The events after `previous` and up to `current` (timeline_window with the run's start offset
// and loop delay): the end of one loop, then the start of the next.
std::array<TimelineEventRun, 2> timeline_event_runs(const EffectTimeline& timeline, float previous,
                                                    float current, float start_offset,
                                                    float loop_delay);

// The loop period of a timeline that repeats, with the given loop delay; 0 for one that does not.
float loop_period(const EffectTimeline& timeline, float loop_delay);

}  // namespace brisklume
