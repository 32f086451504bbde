#include "effects/engine/effect_clip_runs.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "effects/effect_timing.hpp"
#include "effects/engine/effect_fires.hpp"
#include "util/float_math.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

// A tracked run continues when its start moved no more than this since the previous frame.
constexpr float kRunStartTolerance = 0.002f;
constexpr float kLoopGuardMarginFloat = static_cast<float>(kLoopGuardMargin);

// The animation times of a run now and at the previous frame, and whether it starts afresh.
struct RunTimes {
  float current = 0.0f;
  float previous = 0.0f;
  bool fresh = false;
};

RunTimes run_times(const EffectEngineFrame& frame, const EffectClipRun& run) {
  const EffectClock& clock = frame.clock;
  const float previous_frame = clock.now - clock.dt;
  RunTimes times{run.current_time, run.current_time - clock.dt, false};
  if (run.explicit_previous != 0) {
    times.previous = run.previous_time;
  } else if (run.clock_relative != 0 && std::isfinite(clock.now) && std::isfinite(previous_frame)) {
    times.current = clock.now - run.clock_start_current + run.clock_base;
    times.previous = previous_frame - run.clock_start_previous + run.clock_base;
  }
  times.fresh = (times.previous >= 0.0f && run.restart != 0) ||
                (run.explicit_previous == 0 && clock.first_frame);
  return times;
}

// The clip slot pairs of the call: those of the previous frame, read while this frame's are
// written over them.
struct ClipSlots {
  std::array<float, 2 * effect_clips> previous{};
  std::size_t pairs = 0;
  std::size_t used = 0;
};

ClipSlots take_clip_slots(const EffectEngineFrame& frame) {
  ClipSlots slots;
  slots.pairs = frame.clip_pairs.size() / 2;
  for (std::size_t i = 0; i < 2 * slots.pairs; ++i) {
    slots.previous[i] = frame.clip_pairs[i];
    frame.clip_pairs[i] = -kInfinity;
  }
  return slots;
}

// Whether the timeline has an event that fires something: a particle event, or a sound event
// whose name is a named effect.
bool has_effect_event(const EffectSet& set, const EffectTimeline& timeline) {
  for (std::size_t i = 0; i < timeline.event_count(); ++i) {
    const TimelineEffectEvent event = timeline_event(timeline, i);
    if (event.kind == TimelineEventKind::particle) return true;
    if (event.kind == TimelineEventKind::sound &&
        resolve_effect_alias(set, event.target, EffectReferenceKind::sound).has_value()) {
      return true;
    }
  }
  return false;
}

// A run with effect events takes the next free pair. A tracked run continues only when a pair
// of the previous frame has its key and the start it then had; else it is fresh.
void record_clip_slot(const EffectEngineFrame& frame, ClipSlots& slots, const EffectClipRun& run,
                      RunTimes& times) {
  if (slots.used >= slots.pairs || !has_effect_event(frame.set, *run.animation)) return;
  if (times.previous >= 0.0f && run.track != 0) {
    const float expected_start = frame.clock.now - frame.clock.dt - times.previous;
    bool continues = false;
    for (std::size_t p = 0; p < slots.pairs && !continues; ++p) {
      const float s0 = slots.previous[2 * p];
      const float s1 = slots.previous[2 * p + 1];
      continues = std::isfinite(s0) && std::isfinite(s1) &&
                  std::round(s1 - s0) - 1.0f == static_cast<float>(run.key) &&
                  std::fabs(s0 - expected_start) <= kRunStartTolerance;
    }
    if (!continues) times.fresh = true;
  }
  const float start = frame.clock.now - run.current_time;
  frame.clip_pairs[2 * slots.used] = start;
  frame.clip_pairs[2 * slots.used + 1] = start + 1.0f + static_cast<float>(run.key);
  ++slots.used;
}

GuardRequest clip_run_guard(const EffectClipRun& run, std::size_t position) {
  const EffectTimeline& timeline = *run.animation;
  GuardRequest guard;
  guard.window = kTriggerGuardSeconds;
  if (timeline.loops()) {
    const float loop = timeline.length() + nan_max(timeline.loop_delay_floor, 0.0f);
    guard.window = nan_min(loop - kLoopGuardMarginFloat, kTriggerGuardSeconds);
  }
  if (run.guarded != 0) {
    guard.mode = GuardMode::given_sub;
    guard.sub = static_cast<std::uint32_t>(position);
    guard.key = saturating_add(run.clip, kPlayGuardKeyFirst);
  }
  return guard;
}

// A timeline event of a run, `age` seconds ago. A sound plays when `replay_sound` holds; else
// only a sound naming a named effect backdates its instances.
void fire_timeline_event(EffectEngineFrame& frame, const EffectClipRun& run, std::size_t position,
                         float age, bool replay_sound, bool instance_only) {
  const TimelineEffectEvent event = timeline_event(*run.animation, position);
  const GuardRequest guard = clip_run_guard(run, position);
  if (event.kind == TimelineEventKind::sound) {
    if (replay_sound) {
      fire_effect_reference(frame, event.target,
                            {kEntryPlace, frame.clock.now - age, -1, kStagedByTimeline}, guard);
    } else if (resolve_effect_alias(frame.set, event.target, EffectReferenceKind::sound)) {
      fire_named_entries(frame, event.target, kEntryPlace, age, true, guard);
    }
  } else if (event.kind == TimelineEventKind::particle) {
    fire_named_entries(frame, event.target, event.target.place, age, instance_only, guard);
  }
}

// How a fresh run replays: events up to `replay` seconds ago fire as ordinary events, older ones
// only backdate; ages are animation time before `current`, scaled to real time.
struct ClipReplay {
  float replay = 0.0f;
  float current = 0.0f;
  float scale = 1.0f;
};

void replay_clip_window(EffectEngineFrame& frame, const EffectClipRun& run, float from, float to,
                        const ClipReplay& replay) {
  const EffectTimeline& timeline = *run.animation;
  for (const TimelineEventRun& events :
       timeline_event_runs(timeline, from, to, run.start_offset, run.loop_delay)) {
    const std::size_t end = std::min(events.range.end, timeline.event_count());
    for (std::size_t i = events.range.begin; i < end; ++i) {
      const float time = events.loop_base + timeline_event(timeline, i).time;
      float age = (replay.current - time) * replay.scale;
      if (!std::isfinite(age) || !(age > 0.0f)) age = 0.0f;
      fire_timeline_event(frame, run, i, age, replay.replay >= age, replay.replay < age);
    }
  }
}

// The most instances of any entry: the largest count of the instance layout, else 2.
std::uint64_t most_instances(const EffectSet& set) {
  std::uint64_t most = 2;
  if (set.instance_layout.size() == set.emitters.size() && !set.instance_layout.empty()) {
    most = 0;
    for (const EffectInstanceSpan& span : set.instance_layout) most = std::max(most, span.count);
  }
  return most;
}

// A fresh looping run replays the 2 max(2, instances) half loops before now, oldest first, so
// that every instance the entries keep can be filled; one that does not loop replays all of its
// past.
void replay_fresh_run(EffectEngineFrame& frame, const EffectClipRun& run) {
  const EffectTimeline& timeline = *run.animation;
  ClipReplay replay;
  replay.current = run.current_time;
  replay.scale = replay.current > 0.0f && std::isfinite(run.elapsed) && run.elapsed >= 0.0f
                     ? run.elapsed / replay.current
                     : 1.0f;
  replay.replay = run.replay_all != 0 ? kInfinity : 0.0f;
  const float period = loop_period(timeline, run.loop_delay);
  if (period > 0.0f) {
    const std::uint64_t windows =
        2 * std::max<std::uint64_t>(2, std::min(most_instances(frame.set), kMaxEntryInstances));
    const float half = period / 2.0f;
    for (std::uint64_t j = windows; j >= 1; --j) {
      replay_clip_window(frame, run, replay.current - static_cast<float>(j) * half,
                         replay.current - static_cast<float>(j - 1) * half, replay);
    }
  } else if (!timeline.loops()) {
    replay_clip_window(frame, run, -kInfinity, replay.current, replay);
  }
}

// A run that carries on fires the events since its previous time, each at most a frame step ago.
void fire_run_window(EffectEngineFrame& frame, const EffectClipRun& run, const RunTimes& times) {
  const EffectTimeline& timeline = *run.animation;
  for (const TimelineEventRun& events : timeline_event_runs(timeline, times.previous, times.current,
                                                            run.start_offset, run.loop_delay)) {
    const std::size_t end = std::min(events.range.end, timeline.event_count());
    for (std::size_t i = events.range.begin; i < end; ++i) {
      const float time = events.loop_base + timeline_event(timeline, i).time;
      float age = nan_min(times.current - time, frame.clock.dt);
      if (!std::isfinite(age) || age < 0.0f) age = 0.0f;
      fire_timeline_event(frame, run, i, age, true, false);
    }
  }
}

}  // namespace

void run_clip_runs(EffectEngineFrame& frame, const EffectTriggers& triggers) {
  const bool summarise = std::any_of(triggers.clip_plays.begin(), triggers.clip_plays.end(),
                                     [](const EffectClipPlay& play) { return play.linked != 0; });
  ClipSlots slots = take_clip_slots(frame);
  const std::size_t count = std::min(triggers.clip_runs.size(), kMostClipRuns);
  for (std::size_t index = 0; index < count; ++index) {
    const EffectClipRun& run = triggers.clip_runs[index];
    if (run.animation == nullptr) continue;
    RunTimes times = run_times(frame, run);
    record_clip_slot(frame, slots, run, times);
    if (summarise) {
      float cut_off = -kInfinity;
      if (!times.fresh) cut_off = run.explicit_previous == 1 ? run.previous_time : times.previous;
      frame.scratch.run_summaries.push_back({run.key, run.elapsed, cut_off});
    }
    if (times.fresh) {
      replay_fresh_run(frame, run);
    } else {
      fire_run_window(frame, run, times);
    }
  }
}

}  // namespace brisklume
