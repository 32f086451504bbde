#include "effects/engine/effect_clip_plays.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "effects/engine/effect_fires.hpp"
#include "util/float_math.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

// A clip play belongs to a run summary whose elapsed time is this close.
constexpr float kRunElapsedTolerance = 0.001f;

struct LoopPosition {
  std::int64_t loop = 0;
  float position = 0.0f;
  bool before_start = false;
};

// Where clock `clock` falls in a play that started at `start`.
LoopPosition loop_position(float clock, float start, float period, float length) {
  const float d = clock - start;
  LoopPosition result;
  result.before_start = d < 0.0f;
  if (period > 0.0f) {
    const float r = std::fmod(d, period);
    const double loop = std::round(static_cast<double>(d - r) / static_cast<double>(period));
    result.loop = std::isnan(loop) ? 0 : saturate_cast<std::int64_t>(loop);
    result.position = nan_min(r, length);
  } else {
    result.position = nan_min(d, length);
  }
  return result;
}

// The smallest cut-off of the run summaries of a linked play; infinity for a play that is not.
float clip_play_cut_off(const EffectEngineFrame& frame, const EffectClipPlay& play) {
  float cut_off = kInfinity;
  if (play.linked == 0) return cut_off;
  for (const ClipRunSummary& summary : frame.scratch.run_summaries) {
    if (summary.key == play.key &&
        std::fabs(summary.elapsed - play.run_elapsed) <= kRunElapsedTolerance) {
      cut_off = nan_min(cut_off, summary.cut_off);
    }
  }
  return cut_off;
}

// What one play walks: the loops from `first_loop` to the current one, the events up to the
// length (a prefix, as events are sorted by time), and the span between the two positions.
struct PlayWalk {
  const EffectClipPlay* play = nullptr;
  float period = 0.0f;
  LoopPosition previous;
  LoopPosition current;
  std::int64_t first_loop = 0;
  std::size_t counted = 0;
  float cut_off = kInfinity;
};

// Whether the event fires in the play: a particle event, a sound event of a linked play, or one
// whose name is a named effect.
bool fires_in_play(const EffectEngineFrame& frame, const EffectClipPlay& play,
                   const TimelineEffectEvent& event) {
  if (event.kind == TimelineEventKind::particle) return true;
  return event.kind == TimelineEventKind::sound &&
         (play.linked != 0 ||
          resolve_effect_alias(frame.set, event.target, EffectReferenceKind::sound).has_value());
}

// The loops a play walks: back from the current loop by as many as the newest events can fill,
// never before the previous position's loop.
PlayWalk plan_play_walk(const EffectEngineFrame& frame, const EffectClipPlay& play) {
  const EffectTimeline& timeline = *play.animation;
  const float length = timeline.length();
  PlayWalk walk;
  walk.play = &play;
  walk.period = loop_period(timeline, play.loop_delay);
  walk.current = loop_position(play.current_clock, play.start, walk.period, length);
  walk.previous = loop_position(play.previous_clock, play.start, walk.period, length);
  if (walk.previous.before_start) walk.previous = {0, -kInfinity, true};

  std::size_t per_loop = 0;
  while (walk.counted < timeline.event_count() &&
         timeline_event(timeline, walk.counted).time <= length) {
    if (fires_in_play(frame, play, timeline_event(timeline, walk.counted))) ++per_loop;
    ++walk.counted;
  }
  const std::int64_t loops_back =
      static_cast<std::int64_t>(kMostClipPlayEvents / std::max<std::size_t>(per_loop, 1));
  // The current loop is never negative: nothing fires before the play's start.
  walk.first_loop = std::max(walk.previous.loop, walk.current.loop - loops_back - 2);
  walk.cut_off = clip_play_cut_off(frame, play);
  return walk;
}

// Fires one event of the walk in loop `loop`, unless it falls after the cut-off; its age goes
// from the play's current to its previous age across the span of the frame.
void fire_play_event(EffectEngineFrame& frame, const PlayWalk& walk, std::int64_t loop,
                     const TimelineEffectEvent& event) {
  const EffectClipPlay& play = *walk.play;
  const bool linked = play.linked != 0;
  const float clock = static_cast<float>(loop) * walk.period + play.start + event.time;
  if (clock > walk.cut_off) return;
  const float span = play.current_clock - nan_max(play.previous_clock, 0.0f);
  const float q = span > 0.0f ? clamp_nan((play.current_clock - clock) / span, 0.0f, 1.0f) : 0.0f;
  const float age = nan_max(play.age_current + q * (play.age_previous - play.age_current), 0.0f);
  const GuardRequest guard;  // no guard
  if (event.kind == TimelineEventKind::sound && linked) {
    fire_effect_reference(frame, event.target,
                          {kEntryPlace, frame.clock.now - age, -1, kStagedByTimeline}, guard);
  } else {
    const std::uint32_t place =
        event.kind == TimelineEventKind::particle ? event.target.place : kEntryPlace;
    fire_named_entries(frame, event.target, place, age, !linked, guard);
  }
}

// Walks the events after the previous position and up to the current one, in loop and time
// order, firing those after the first `skip`; with `fire` clear it only counts them.
std::size_t walk_play_events(EffectEngineFrame& frame, const PlayWalk& walk, bool fire,
                             std::size_t skip) {
  const EffectClipPlay& play = *walk.play;
  const EffectTimeline& timeline = *play.animation;
  std::size_t seen = 0;
  for (std::int64_t loop = walk.first_loop; loop <= walk.current.loop; ++loop) {
    for (std::size_t i = 0; i < walk.counted; ++i) {
      const TimelineEffectEvent event = timeline_event(timeline, i);
      if (!fires_in_play(frame, play, event)) continue;
      if (loop == walk.previous.loop && !(event.time > walk.previous.position)) continue;
      if (loop == walk.current.loop && !(event.time <= walk.current.position)) continue;
      if (seen++ < skip || !fire) continue;
      fire_play_event(frame, walk, loop, event);
    }
    if (loop == std::numeric_limits<std::int64_t>::max()) break;
  }
  return seen;
}

}  // namespace

void run_clip_plays(EffectEngineFrame& frame, std::span<const EffectClipPlay> plays) {
  const std::size_t count = std::min(plays.size(), kMostClipPlays);
  for (std::size_t index = 0; index < count; ++index) {
    const EffectClipPlay& play = plays[index];
    if (play.animation == nullptr) continue;
    if (!(play.current_clock - play.start >= 0.0f)) continue;
    const PlayWalk walk = plan_play_walk(frame, play);
    const std::size_t total = walk_play_events(frame, walk, false, 0);
    walk_play_events(frame, walk, true,
                     total > kMostClipPlayEvents ? total - kMostClipPlayEvents : 0);
  }
}

}  // namespace brisklume
