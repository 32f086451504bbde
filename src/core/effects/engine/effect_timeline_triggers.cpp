// The passes of the effect event engine over animation timelines and controller state effects:
// clip runs, clip plays and state effect requests, turned into fires.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <variant>

#include "effects/effect_timing.hpp"
#include "effects/engine/effect_engine_call.hpp"
#include "effects/engine/effect_reference.hpp"
#include "util/float_math.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

// A tracked run continues when its start moved no more than this since the previous frame.
constexpr float kRunStartTolerance = 0.002f;
// A clip play belongs to a run summary whose elapsed time is this close.
constexpr float kRunElapsedTolerance = 0.001f;
// Keeps the guard window of a looping run a little shorter than its loop, so that an event does
// not block its own repeat one loop later.
constexpr float kLoopGuardMarginFloat = static_cast<float>(kLoopGuardMargin);
// A fresh looping run replays 2 max(2, instances) half loops; an entry has at most 8 instances.
constexpr std::uint64_t kMostInstancesPerEntry = 8;
// Clip and controller guards share one key space and are told apart by these offsets: clip 3 gets
// key 35 and controller 3 gets key 67.
constexpr std::uint32_t kClipGuardKeyOffset = 32;
constexpr std::uint32_t kControllerGuardKeyOffset = 64;

// The test comes before the addition because an unsigned sum would wrap: a value too near the
// maximum gives the maximum instead of a small key of another kind.
std::uint32_t offset_key(std::uint32_t value, std::uint32_t offset) {
  return value > std::numeric_limits<std::uint32_t>::max() - offset
             ? std::numeric_limits<std::uint32_t>::max()
             : value + offset;
}

// A clock split into a loop number and the time within that loop. The position is capped at the
// animation's length, so a clock inside the loop delay sits at the end of its loop.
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
    // With start 0, period 3 and length 2, clock 7 gives loop 2 at position 1, while clock 8.5
    // leaves a remainder of 2.5 and is held at 2. Rounding the quotient removes the float error of
    // the division.
    const float r = std::fmod(d, period);
    const double loop = std::round(static_cast<double>(d - r) / static_cast<double>(period));
    // A NaN quotient becomes loop 0 and a huge one is clamped, as the loop number has to fit an
    // integer.
    result.loop = std::isnan(loop) ? 0 : saturate_cast<std::int64_t>(loop);
    result.position = nan_min(r, length);
  } else {
    result.position = nan_min(d, length);
  }
  return result;
}

}  // namespace

// Without every_sound, a sound counts only when it resolves to a named effect; one that merely
// plays does not. A particle event counts whatever its target.
bool EffectEngineCall::has_effect_event(const EffectTimeline& timeline, bool every_sound) const {
  for (std::size_t i = 0; i < timeline.event_count(); ++i) {
    const TimelineEffectEvent event = timeline_event(timeline, i);
    if (event.kind == TimelineEventKind::particle) return true;
    if (event.kind == TimelineEventKind::sound &&
        (every_sound ||
         resolve_effect_alias(set_, event.target, EffectReferenceKind::sound).has_value())) {
      return true;
    }
  }
  return false;
}

GuardRequest EffectEngineCall::clip_run_guard(const EffectClipRun& run,
                                              std::size_t position) const {
  const EffectTimeline& timeline = *run.animation;
  GuardRequest guard;
  guard.window = kTriggerGuardSeconds;
  if (timeline.loops()) {
    // The lower bound of the loop delay gives the shortest loop the run can have, and the window
    // must fit inside that one. A negative bound counts as no delay.
    const float loop = timeline.length() + nan_max(timeline.loop_delay_floor, 0.0f);
    guard.window = nan_min(loop - kLoopGuardMarginFloat, kTriggerGuardSeconds);
  }
  if (run.guarded != 0) {
    guard.mode = GuardMode::given_sub;
    // The event's position is the sub value, so two events of one clip that fire the same entry do
    // not block each other.
    guard.sub = static_cast<std::uint32_t>(position);
    guard.key = offset_key(run.clip, kClipGuardKeyOffset);
  }
  return guard;
}

// A timeline event of a run, `age` seconds ago. A sound plays when `replay_sound` holds; else
// only a sound naming a named effect backdates its instances.
void EffectEngineCall::fire_timeline_event(const EffectClipRun& run, std::size_t position,
                                           float age, bool replay_sound, bool instance_only) {
  const TimelineEffectEvent event = timeline_event(*run.animation, position);
  const GuardRequest guard = clip_run_guard(run, position);
  if (event.kind == TimelineEventKind::sound) {
    if (replay_sound) {
      // The sound is dated back by its age, so the guard compares real event times rather than the
      // frame time.
      fire_effect_reference(event.target, kEntryPlace, -1, kStagedByTimeline, guard, now_ - age);
    } else if (resolve_effect_alias(set_, event.target, EffectReferenceKind::sound)) {
      fire_named_entries(event.target, kEntryPlace, age, true, guard);
    }
  } else if (event.kind == TimelineEventKind::particle) {
    // A particle event brings its own place, whereas the sound branches above use the entry's own.
    fire_named_entries(event.target, event.target.place, age, instance_only, guard);
  }
}

// Fires the events after `from` and up to `to`, both in clip time, with ages measured from `cur`.
// `replay` is the greatest age at which an event fires in full; older ones are passed on as
// instance only.
void EffectEngineCall::replay_clip_window(const EffectClipRun& run, float from, float to,
                                          float replay, float cur, float scale) {
  const EffectTimeline& timeline = *run.animation;
  for (const TimelineEventRun& events :
       timeline_event_runs(timeline, from, to, run.start_offset, run.loop_delay)) {
    const std::size_t end = std::min(events.range.end, timeline.event_count());
    for (std::size_t i = events.range.begin; i < end; ++i) {
      // With cur 4, a loop base of 2, an event at 0.5 and scale 0.5, the event is 0.75 seconds
      // old.
      float age = (cur - (events.loop_base + timeline_event(timeline, i).time)) * scale;
      // An age that is negative or not finite becomes 0, which makes the event count as happening
      // now.
      if (!std::isfinite(age) || !(age > 0.0f)) age = 0.0f;
      fire_timeline_event(run, i, age, replay >= age, replay < age);
    }
  }
}

// Walks the clip runs and fires what each passed since the previous frame, or replays its past
// when the run is fresh. The pairs in the state carry each tracked run's start and key to the next
// frame. run_clip_plays reads the summaries pushed here, so this pass has to come before it.
void EffectEngineCall::run_clip_runs() {
  const float previous_frame = now_ - dt_;
  // The summaries serve linked clip plays alone, so they are built only when there is one.
  const bool summarise = std::any_of(triggers_.clip_plays.begin(), triggers_.clip_plays.end(),
                                     [](const EffectClipPlay& play) { return play.linked != 0; });

  // The previous frame's pairs are read while this frame's are written over them.
  const std::size_t pairs = static_cast<std::size_t>(layout_.clip_pairs);
  std::array<float, 2 * effect_clips> previous_pairs{};
  const std::size_t pair_floats = static_cast<std::size_t>(layout_.clip_slots);
  for (std::size_t i = 0; i < 2 * pairs; ++i) {
    previous_pairs[i] = at(pair_floats + i);
    // An infinite start marks an unused pair, which the search below passes over.
    at(pair_floats + i) = -kInfinity;
  }
  std::size_t used = 0;

  const std::size_t count = std::min(triggers_.clip_runs.size(), kMostClipRuns);
  for (std::size_t index = 0; index < count; ++index) {
    const EffectClipRun& run = triggers_.clip_runs[index];
    if (run.animation == nullptr) continue;
    const EffectTimeline& timeline = *run.animation;

    float cur = run.current_time;
    float prev = cur - dt_;
    if (run.explicit_previous != 0) {
      // An explicit previous time wins over the clock.
      prev = run.previous_time;
    } else if (run.clock_relative != 0 && std::isfinite(now_) && std::isfinite(previous_frame)) {
      // With the clock at 10, a start of 4 and a base of 1, the run is at 7. The previous time
      // uses its own start, so a start that moved between the frames is taken into account.
      cur = now_ - run.clock_start_current + run.clock_base;
      prev = previous_frame - run.clock_start_previous + run.clock_base;
    }
    // An explicit previous time says where to resume, so such a run is not replayed merely because
    // this is the engine's first frame.
    bool fresh = (prev >= 0.0f && run.restart != 0) || (run.explicit_previous == 0 && first_frame_);

    // A timeline without effect events takes no pair, which leaves the limited pairs to runs that
    // need them. Once they are used up, a run is neither tracked nor made fresh by tracking.
    if (used < pairs && has_effect_event(timeline, false)) {
      if (prev >= 0.0f && run.track != 0) {
        // A run that went on unbroken had this start in the previous frame; a jump or a restart
        // shifts it.
        const float expected_start = previous_frame - prev;
        bool continues = false;
        for (std::size_t p = 0; p < pairs && !continues; ++p) {
          const float s0 = previous_pairs[2 * p];
          const float s1 = previous_pairs[2 * p + 1];
          continues = std::isfinite(s0) && std::isfinite(s1) &&
                      std::round(s1 - s0) - 1.0f == static_cast<float>(run.key) &&
                      std::fabs(s0 - expected_start) <= kRunStartTolerance;
        }
        if (!continues) fresh = true;
      }
      const float start = now_ - run.current_time;
      at(pair_floats + 2 * used) = start;
      at(pair_floats + 2 * used + 1) = start + 1.0f + static_cast<float>(run.key);
      ++used;
    }

    if (summarise) {
      // Tells linked plays where this run takes over. A fresh run replays its own past, so minus
      // infinity leaves them nothing; otherwise they may fire up to the run's previous time, and
      // no event in this run's window fires twice.
      float cut_off = -kInfinity;
      if (!fresh) cut_off = run.explicit_previous == 1 ? run.previous_time : prev;
      scratch_.run_summaries.push_back({run.key, run.elapsed, cut_off});
    }

    if (fresh) {
      // The clock branch above may have changed `cur`; a replay counts back from the run's own
      // time.
      cur = run.current_time;
      // Converts clip seconds to elapsed seconds: a run at 3 after 6 seconds has scale 2, so an
      // event 1 clip second ago is 2 seconds old. Without a usable elapsed time the two count as
      // equal.
      const float scale = cur > 0.0f && std::isfinite(run.elapsed) && run.elapsed >= 0.0f
                              ? run.elapsed / cur
                              : 1.0f;
      // Infinity replays every past event in full, while 0 does so only for those of age 0.
      const float replay = run.replay_all != 0 ? kInfinity : 0.0f;
      const float period = loop_period(timeline, run.loop_delay);
      if (period > 0.0f) {
        std::uint64_t most = 2;
        if (set_.instance_layout.size() == set_.emitters.size() && !set_.instance_layout.empty()) {
          most = 0;
          for (const EffectInstanceSpan& span : set_.instance_layout) {
            most = std::max(most, span.count);
          }
        }
        // The largest slot count, held between 2 and 8, is doubled: 3 slots give 6 half loops,
        // which is three whole loops. Without a layout, 2 slots are assumed.
        const std::uint64_t windows =
            2 * std::max<std::uint64_t>(2, std::min(most, kMostInstancesPerEntry));
        const float half = period / 2.0f;
        // Goes from the oldest window to the newest, so that later starts follow earlier ones as
        // in live play. With cur 5, period 2 and 4 windows, the spans are 1 to 2, 2 to 3, 3 to 4
        // and 4 to 5.
        for (std::uint64_t j = windows; j >= 1; --j) {
          replay_clip_window(run, cur - static_cast<float>(j) * half,
                             cur - static_cast<float>(j - 1) * half, replay, cur, scale);
        }
      } else if (!timeline.loops()) {
        // A run that does not loop replays everything from its beginning in one window. A looping
        // one whose period is 0 replays nothing.
        replay_clip_window(run, -kInfinity, cur, replay, cur, scale);
      }
      // The replay already reached the current time, so the regular window below would fire its
      // events again.
      continue;
    }

    for (const TimelineEventRun& events :
         timeline_event_runs(timeline, prev, cur, run.start_offset, run.loop_delay)) {
      const std::size_t end = std::min(events.range.end, timeline.event_count());
      for (std::size_t i = events.range.begin; i < end; ++i) {
        // An event in this window happened since the previous frame, so its age is capped at the
        // frame's duration even if the clip clock jumped further.
        float age = nan_min(cur - (events.loop_base + timeline_event(timeline, i).time), dt_);
        if (!std::isfinite(age) || age < 0.0f) age = 0.0f;
        fire_timeline_event(run, i, age, true, false);
      }
    }
  }
}

// Latest clock time at which a play may still fire. An unlinked play, or a linked one without a
// matching run, has no limit; of several matching runs the earliest limit holds.
float EffectEngineCall::clip_play_cut_off(const EffectClipPlay& play) const {
  float cut_off = kInfinity;
  if (play.linked == 0) return cut_off;
  for (const ClipRunSummary& summary : scratch_.run_summaries) {
    if (summary.key == play.key &&
        std::fabs(summary.elapsed - play.run_elapsed) <= kRunElapsedTolerance) {
      cut_off = nan_min(cut_off, summary.cut_off);
    }
  }
  return cut_off;
}

// Fires the events each clip play passed between its previous and its current clock. Every play is
// walked twice: once to count the events and once to fire the most recent ones up to
// kMostClipPlayEvents. Linked plays also respect the cut-off of the matching run.
void EffectEngineCall::run_clip_plays() {
  const std::size_t count = std::min(triggers_.clip_plays.size(), kMostClipPlays);
  for (std::size_t index = 0; index < count; ++index) {
    const EffectClipPlay& play = triggers_.clip_plays[index];
    if (play.animation == nullptr) continue;
    const EffectTimeline& timeline = *play.animation;
    const bool linked = play.linked != 0;
    const float length = timeline.length();
    const float period = loop_period(timeline, play.loop_delay);

    const LoopPosition current = loop_position(play.current_clock, play.start, period, length);
    // Written as a negated comparison so that a NaN clock is skipped along with a play that has
    // not begun.
    if (!(play.current_clock - play.start >= 0.0f)) continue;
    LoopPosition previous = loop_position(play.previous_clock, play.start, period, length);
    // Minus infinity lets an event at time 0 of the first loop fire, since the walk wants times
    // strictly after the previous position.
    if (previous.before_start) previous = {0, -kInfinity, true};

    // The events that count: those up to the length (a prefix, as events are sorted by time).
    std::size_t counted = 0;
    std::size_t per_loop = 0;
    // A linked play fires all its sounds; an unlinked one only those that resolve to a named
    // effect, whose instances it can backdate.
    const auto fires_in_play = [&](const TimelineEffectEvent& event) {
      if (event.kind == TimelineEventKind::particle) return true;
      return event.kind == TimelineEventKind::sound &&
             (linked ||
              resolve_effect_alias(set_, event.target, EffectReferenceKind::sound).has_value());
    };
    while (counted < timeline.event_count() && timeline_event(timeline, counted).time <= length) {
      if (fires_in_play(timeline_event(timeline, counted))) ++per_loop;
      ++counted;
    }
    // Number of loops that hold the permitted events, so a long gap does not walk loops whose
    // events would be dropped anyway. The lower limit of 1 avoids a division by zero.
    const std::int64_t loops_back =
        static_cast<std::int64_t>(kMostClipPlayEvents / std::max<std::size_t>(per_loop, 1));
    // The current loop is never negative: nothing fires before the play's start.
    const std::int64_t first_loop = std::max(previous.loop, current.loop - loops_back - 2);
    const float cut_off = clip_play_cut_off(play);

    // Walks the events after the previous position and up to the current one, in loop and time
    // order; with `fire` clear it only counts them.
    const auto walk = [&](bool fire, std::size_t skip) {
      std::size_t seen = 0;
      for (std::int64_t loop = first_loop; loop <= current.loop; ++loop) {
        for (std::size_t i = 0; i < counted; ++i) {
          const TimelineEffectEvent event = timeline_event(timeline, i);
          if (!fires_in_play(event)) continue;
          // With the previous clock at 0.8 of loop 1 and the current one at 0.3 of loop 2, events
          // after 0.8 fire first and then those up to and including 0.3. Loops in between fire
          // whole.
          if (loop == previous.loop && !(event.time > previous.position)) continue;
          if (loop == current.loop && !(event.time <= current.position)) continue;
          // The count goes up before either test decides, so skipped events are numbered the same
          // way in both walks.
          if (seen++ < skip || !fire) continue;
          // Loop 2 with period 3, start 10 and an event at 0.5 gives clock 16.5.
          const float clock = static_cast<float>(loop) * period + play.start + event.time;
          if (clock > cut_off) continue;
          const float span = play.current_clock - nan_max(play.previous_clock, 0.0f);
          // Share of the way back from the current clock to the previous one, used to blend the
          // two ages. With clocks 10 and 8, an event at 9 gives 0.5, and ages 1 and 4 then give
          // 2.5.
          const float q =
              span > 0.0f ? clamp_nan((play.current_clock - clock) / span, 0.0f, 1.0f) : 0.0f;
          const float age =
              nan_max(play.age_current + q * (play.age_previous - play.age_current), 0.0f);
          const GuardRequest guard;  // no guard
          // Only a linked play starts sounds; for an unlinked one a sound event goes on as
          // instance only, like its particles.
          if (event.kind == TimelineEventKind::sound && linked) {
            fire_effect_reference(event.target, kEntryPlace, -1, kStagedByTimeline, guard,
                                  now_ - age);
          } else {
            const std::uint32_t place =
                event.kind == TimelineEventKind::particle ? event.target.place : kEntryPlace;
            fire_named_entries(event.target, place, age, !linked, guard);
          }
        }
        // Leaves before the increment, which would overflow at the largest loop number.
        if (loop == std::numeric_limits<std::int64_t>::max()) break;
      }
      return seen;
    };
    // The counting walk finds how many events are due. If they exceed the limit by 5, the firing
    // walk skips the 5 oldest.
    const std::size_t total = walk(false, 0);
    walk(true, total > kMostClipPlayEvents ? total - kMostClipPlayEvents : 0);
  }
}

// Follows the same steps as the free run_state_requests over an EffectEngineFrame, but works on
// this call's own guards and keys.
void EffectEngineCall::run_state_requests() {
  const std::size_t count = std::min(triggers_.state_requests.size(), kMostStateRequests);
  for (std::size_t index = 0; index < count; ++index) {
    const StateEffectRequest& request = triggers_.state_requests[index];
    if (request.reference == nullptr) continue;
    const StateEffect& reference = *request.reference;
    const bool is_sound = reference.kind == StateEffectKind::kSound;
    const std::uint32_t place = reference.target.place;
    const std::uint32_t key = offset_key(request.controller, kControllerGuardKeyOffset);
    const auto a = static_cast<std::int32_t>(request.controller);

    if (request.age > 0.0f && request.immediate == 0) {
      // Entered earlier: only instances whose particles can still show are backdated, and the
      // guards learn of the fire so that it does not repeat.
      if (is_sound && target_sound(set_, reference.target)) continue;
      const NamedEffect* named = target_named(set_, reference.target);
      if (named == nullptr) continue;
      std::size_t first = named->first;
      std::size_t end = named->end;
      if (request.has_entry != 0) {
        // A request that names one entry narrows the range to it, and is dropped when the entry is
        // not part of the named effect.
        if (request.entry < first || request.entry >= end) continue;
        first = request.entry;
        end = first + 1;
      }
      const float time = now_ - request.age;
      const GuardRequest from_place{GuardMode::from_place, 0, kTriggerGuardSeconds, key};
      for (std::size_t entry = first; entry < end; ++entry) {
        if (const auto guard = find_guard(entry, key, guard_sub(entry, from_place, place))) {
          float& last = at(layout_.guards + *guard);
          // Only a later time replaces the stored one. It is written whether or not the entry is
          // backdated, so an instance too old to show still blocks a repeat.
          if (!std::isfinite(last) || last < time) last = time;
        }
        if (may_backdate(entry, request.age)) {
          collect(place, time, a, request.state, entry, true);
        }
      }
      continue;
    }

    // An immediate request aged 0.5 at time 10 fires at 9.5; a negative age fires at the present
    // time.
    const float time = now_ - nan_max(request.age, 0.0f);
    const GuardRequest guard{GuardMode::from_place, 0, kTriggerGuardSeconds, key};
    if (is_sound) {
      fire_effect_reference(reference.target, place, a, request.state, guard, time);
      continue;
    }
    const NamedEffect* named = target_named(set_, reference.target);
    if (named == nullptr) continue;
    for (std::size_t entry = named->first; entry < named->end; ++entry) {
      // The guard is asked for each entry separately, so one entry that fired recently does not
      // hold back the rest of the effect.
      if (guard_allows(entry, guard, place, time)) {
        collect(place, time, a, request.state, entry, false);
      }
    }
  }
}

}  // namespace brisklume
