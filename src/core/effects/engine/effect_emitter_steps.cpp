/*
 * Moves the entries' own lifetimes along before the triggers get their turn, working on the start,
 * stop and tag floats of the wearer's instances. Rephasing rewrites those floats in place, while
 * starts go through push_effect_event as ordinary events. The self-starting step skips expression
 * lifetimes and the expression step skips everything else, so no entry is started by both. Both of
 * them ask the newest instance whether the entry has started or is running, and take a start on a
 * rhythm of the absolute clock from spawn_bucket_time, except for a self-starting entry that does
 * not loop, which starts now.
 */
#include "effects/engine/effect_emitter_steps.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "effects/effect_timing.hpp"
#include "effects/engine/effect_fires.hpp"
#include "effects/engine/effect_reference.hpp"
#include "util/float_math.hpp"

namespace brisklume {

namespace {

const EmitterLifetimeLooping* looping_of(const EffectEntry& entry) {
  return std::get_if<EmitterLifetimeLooping>(&entry.lifetime);
}

const EmitterLifetimeExpression* expression_of(const EffectEntry& entry) {
  return std::get_if<EmitterLifetimeExpression>(&entry.lifetime);
}

// The period of a looping entry that keeps its phase on the clock; 0 for any other.
double looping_period(const EffectEntry& entry) {
  const EmitterLifetimeLooping* looping = looping_of(entry);
  if (looping == nullptr || entry.spawn_mode == SpawnMode::manual) return 0.0;
  const double period =
      static_cast<double>(looping->active_time) + static_cast<double>(looping->sleep_time);
  // A NaN period fails the comparison and becomes 0 as well, so the caller's test for a positive
  // period is enough before dividing by it.
  return period > 0.0 ? period : 0.0;
}

// When an entry that starts by itself starts: on the absolute clock's latest cycle start whose
// particles can all have died for a looping one, on the bucket of its spawn rhythm for a steady
// one, now for a manual one, else on a twentieth of a second; never after now.
float spawn_bucket_time(const EffectEngineFrame& frame, std::size_t entry) {
  const EffectEntry& emitter = frame.set.emitters[entry];
  const double bound = entry_lifetime_bound(frame.set, emitter);
  const float now = frame.clock.now;
  const double origin = frame.clock.origin;
  const double clock = static_cast<double>(now) + origin;
  double bucket = std::floor(clock * kSpawnBucketsPerSecond) / kSpawnBucketsPerSecond - origin;
  const auto* looping = looping_of(emitter);
  const double period = looping == nullptr ? 0.0
                                           : static_cast<double>(looping->active_time) +
                                                 static_cast<double>(looping->sleep_time);
  if (looping != nullptr && period > 0.0 && emitter.spawn_mode != SpawnMode::manual) {
    // Taking the bound off first leaves the start at least that old. With a period of 4 and a
    // bound of 1, clock 10.5 gives floor(9.5 / 4) = 2 and a start at 8, but clock 8.5 still gives
    // the cycle that began at 4.
    bucket = std::floor((clock - nan_max(bound, 0.0)) / period) * period - origin;
  } else if (emitter.spawn_mode == SpawnMode::manual) {
    bucket = now;
  } else if (emitter.spawn_mode == SpawnMode::steady) {
    const double rate = emitter.count_or_rate.rate();
    if (std::isfinite(rate) && rate > 0.0) {
      // The rate is capped at what max_particles can sustain: 10 particles living up to 2 s allow
      // 5 a second, so a rate of 20 still gives buckets 0.2 s apart.
      const double effective =
          bound > 0.0 ? nan_min(rate, static_cast<double>(emitter.max_particles) / bound) : rate;
      if (effective > 0.0) bucket = std::floor(clock * effective) / effective - origin;
    }
  }
  return narrow_to_float(nan_min(bucket, static_cast<double>(now)));
}

bool in_emitter_range(const EffectSet& set, std::size_t entry) {
  return entry >= set.emitter_first && entry < set.emitter_end;
}

}  // namespace

void rephase_looping_instances(EffectEngineFrame& frame) {
  const EffectSet& set = frame.set;
  const EffectInstanceTable& instances = frame.instances;
  const double origin = frame.clock.origin;
  for (std::size_t entry = 0; entry < set.emitters.size(); ++entry) {
    const double period = looping_period(set.emitters[entry]);
    if (period <= 0.0) continue;
    const double bound =
        nan_max(static_cast<double>(entry_lifetime_bound(set, set.emitters[entry])), 0.0);
    const InstanceRun run = instances.run(entry);
    for (std::size_t i = 0; i < run.count; ++i) {
      // An instance is three floats in a row: start, stop and tag.
      const std::size_t slot = run.first + 3 * i;
      if (!instances.running(slot)) continue;
      const float old_start = instances.start_time(slot);
      const double x = static_cast<double>(old_start) + origin;
      // The nearest cycle and the offset from it, which may be negative. With a period of 4 and a
      // bound of 2, an absolute start of 9 has k = 2 and phase 1; at clock 30, m = floor(27 / 4) =
      // 6, so the start moves to 25. Rounding the phase to a millisecond keeps float noise from
      // building up over repeated moves.
      const double k = std::round(x / period);
      const double phase = std::round((x - k * period) * 1000.0) / 1000.0;
      const double m =
          std::floor((static_cast<double>(frame.clock.now) + origin - bound - phase) / period);
      const double behind = m - k;
      // Also leaves alone an instance that started after the target cycle, so a start is not moved
      // backwards.
      if (behind < 1.0) continue;
      const float new_start = narrow_to_float(phase + m * period - origin);
      if (new_start != old_start || std::isnan(new_start) || std::isnan(old_start)) {
        instances.start_time(slot) = new_start;
        float& tag = instances.tag(slot);
        // The tag holds the start plus a whole number that names the place. That number is
        // recovered against the old start and added to the new one; moving the start alone would
        // make the tag name another place.
        if (std::isfinite(tag)) tag = new_start + std::round(tag - old_start);
      }
    }
  }
}

void auto_start_emitters(EffectEngineFrame& frame) {
  const EffectSet& set = frame.set;
  const std::size_t end = std::min<std::size_t>(set.emitter_end, set.emitters.size());
  for (std::size_t entry = set.emitter_first; entry < end; ++entry) {
    const EffectEntry& emitter = set.emitters[entry];
    if (expression_of(emitter) != nullptr || emitter.spawn_mode == SpawnMode::manual) continue;
    // An entry without instance floats could never tell that it started already.
    const std::size_t newest = frame.instances.newest(entry);
    // A stopped instance keeps its finite start, so an entry that has ended does not start by
    // itself again while that start is in the state.
    if (newest == kNoInstance || std::isfinite(frame.instances.start_time(newest))) continue;
    const float time =
        looping_of(emitter) != nullptr ? spawn_bucket_time(frame, entry) : frame.clock.now;
    push_effect_event(frame, entry, {kEntryPlace, time, -1, kStagedByEngine});
  }
}

void run_expression_lifetimes(EffectEngineFrame& frame) {
  const EffectSet& set = frame.set;
  const EffectInstanceTable& instances = frame.instances;
  const float now = frame.clock.now;
  for (std::size_t entry = 0; entry < set.emitters.size(); ++entry) {
    const EffectEntry& emitter = set.emitters[entry];
    const EmitterLifetimeExpression* expression = expression_of(emitter);
    if (expression == nullptr) continue;
    const std::size_t newest = instances.newest(entry);
    if (newest != kNoInstance && instances.running(newest)) {
      const float start = instances.start_time(newest);
      // The random values are taken from the instance's start and not from now, so each frame asks
      // the expression with the same ones.
      const float result =
          evaluate_lifetime(frame, expression->expiration, now - start,
                            effect_jitter(frame, start, entry), frame.budgets.frame);
      if (result != 0.0f) instances.stop_time(newest) = now;
      // An instance stopped just above is not asked for its activation until the next frame.
      continue;
    }
    if (!in_emitter_range(set, entry) || emitter.spawn_mode == SpawnMode::manual) continue;
    // As with emitters that start by themselves: without instance floats it would start anew
    // every frame.
    if (newest == kNoInstance) continue;
    // One bucketed time serves the random values, the guard and the event, so the activation is
    // judged with the start time that the new instance will carry.
    const float time = spawn_bucket_time(frame, entry);
    const float result = evaluate_lifetime(frame, expression->activation, 0.0f,
                                           effect_jitter(frame, time, entry), frame.budgets.frame);
    if (result == 0.0f) continue;
    const GuardRequest guard{GuardMode::given_sub, 0, kTriggerGuardSeconds, kEmitterGuardKey};
    if (guard_allows(frame, entry, guard, kEntryPlace, time)) {
      push_effect_event(frame, entry, {kEntryPlace, time, -1, kStagedByEngine});
    }
  }
}

}  // namespace brisklume
