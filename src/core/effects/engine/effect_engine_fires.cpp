// Instances, trigger guards, fires and the deferred fires of the effect event engine.
#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "effects/effect_timing.hpp"
#include "effects/engine/effect_engine_call.hpp"
#include "effects/engine/effect_reference.hpp"
#include "effects/read/effect_molang.hpp"
#include "molang/eval.hpp"
#include "util/float_math.hpp"
#include "util/hash.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

constexpr float kSameStartFloat = static_cast<float>(kSameStartSeconds);
// Buckets a second of entries without a finer spawn rhythm.
constexpr double kSpawnBucketsPerSecond = 20.0;
// Catch-up of an expression lifetime takes at most this many steps back to the fire, and steps
// of at least kCatchUpStepSeconds.
constexpr float kCatchUpStepCount = 1200.0f;
constexpr float kCatchUpStepSeconds = 0.05f;
// Steps of one watch: twice what finite times can need, so that a clock that is not finite
// cannot keep a watch stepping (an expiration that is a constant takes no budget steps).
constexpr std::uint32_t kMostCatchUpSteps = 2 * 1200;
// The most particles one vanilla burst spawns (a vanilla entry's count is 1..16).
constexpr std::uint32_t kMostVanillaBurst = 16;

constexpr std::uint64_t kGamma2 = 0x3c6ef373fe94f829ULL;
constexpr std::uint64_t kGamma3 = 3 * kSplitMix64Gamma;

// The low byte of a place word tells its kind. An event at the entry's own place leaves its
// instance without a tag.
bool is_untagged(std::uint32_t place) {
  return (place & 0xFFu) == kEntryPlace;
}

// The place value a tag carries: -1 - attach point for attach points, else the locator position.
float place_value(std::uint32_t place) {
  // Attach points count down from -1 and locators up from 0, so the two cannot be confused: 0x0301
  // is attach point 3 and gives -4, 0x00050000 is locator 5 and gives 5.
  if ((place & 1u) != 0) return -1.0f - static_cast<float>((place >> 8) & 0xFFu);
  return static_cast<float>(place >> 16);
}

}  // namespace

InstanceRun EffectEngineCall::instances_of(std::size_t entry) const {
  // The fallback of two instances of three floats per entry has to match the one in
  // effect_state_layout, or instances would run into the floats behind them.
  std::uint64_t first = 6 * static_cast<std::uint64_t>(entry);
  std::uint64_t count = 2;
  if (set_.instance_layout.size() == set_.emitters.size()) {
    first = set_.instance_layout[entry].first_float;
    count = set_.instance_layout[entry].count;
  }
  // An instance never reaches past the instance floats, whatever the layout says.
  const std::uint64_t end = layout_.clip_slots;
  if (first >= end) return {};
  // Only whole instances count: with 20 instance floats and a first position of 12, at most 2 fit.
  count = std::min(count, (end - first) / 3);
  return {static_cast<std::size_t>(first), static_cast<std::size_t>(count)};
}

std::size_t EffectEngineCall::newest_instance(std::size_t entry) const {
  const InstanceRun run = instances_of(entry);
  if (run.count == 0) return kNoInstance;
  // When nothing has started yet, the first slot is returned, so a caller must still check that
  // its start is finite; kNoInstance means only that the entry has no room at all.
  std::size_t newest = run.first;
  bool found = false;
  for (std::size_t i = 0; i < run.count; ++i) {
    const std::size_t slot = run.first + 3 * i;
    const float start = at(slot);
    if (!std::isfinite(start)) continue;
    // On equal starts the later slot wins.
    if (!found || !total_order_less(start, at(newest))) newest = slot;
    found = true;
  }
  return newest;
}

bool EffectEngineCall::running(std::size_t slot) const {
  // A stop that is not finite means the instance has not been stopped; start_effect_instance
  // writes minus infinity there.
  return std::isfinite(at(slot)) && !std::isfinite(at(slot + 1));
}

// The time at which the instance stops emitting, not the time its last particle dies; callers add
// the lifetime bound for that. An entry that neither loops nor spawns steadily ends at its start,
// a steady one without a once lifetime goes on until stopped, and a finite stop can only bring the
// end forward.
float EffectEngineCall::effective_end(std::size_t entry, std::size_t slot) const {
  const EffectEntry& emitter = set_.emitters[entry];
  const float start = at(slot);
  float end = start;
  if (std::holds_alternative<EmitterLifetimeLooping>(emitter.lifetime)) {
    end = kInfinity;
  } else if (emitter.spawn_mode == SpawnMode::steady) {
    const auto* once = std::get_if<EmitterLifetimeOnce>(&emitter.lifetime);
    end = once != nullptr ? start + nan_max(once->active_time, 0.0f) : kInfinity;
  }
  const float stop = at(slot + 1);
  return std::isfinite(stop) ? nan_min(end, stop) : end;
}

StartedInstance EffectEngineCall::start_effect_instance(std::size_t entry, std::uint32_t place,
                                                        float time) {
  const InstanceRun run = instances_of(entry);
  if (run.count == 0) return {};
  const bool untagged = is_untagged(place);
  const float value = place_value(place);

  // A run with at least one instance always yields a slot here, so reading its start needs no
  // further check.
  const std::size_t newest = newest_instance(entry);
  const float newest_start = at(newest);
  // A second fire at the same place within the same-start tolerance reuses the instance instead of
  // taking another slot. A tag is decoded by subtracting the start: start 12.5 with tag 8.5 gives
  // -4, attach point 3. A fire at another place goes on and starts its own instance.
  if (std::isfinite(newest_start) && std::fabs(newest_start - time) <= kSameStartFloat) {
    const float tag = at(newest + 2);
    if (!std::isfinite(tag) && untagged) return {false, newest};
    if (std::isfinite(tag) && !untagged && std::round(tag - newest_start) == value) {
      return {false, newest};
    }
  }
  // A new start ends the running one. A fire dated before that instance's start stops it at its
  // start, so a stop does not come before its start.
  if (running(newest)) at(newest + 1) = nan_max(time, newest_start);

  // A free slot, else a dead one, else the oldest.
  const float bound = entry_lifetime_bound(set_, set_.emitters[entry]);
  // The search comes after the stop above on purpose: a looping predecessor without a stop has an
  // infinite end and could not count as dead.
  std::size_t slot = kNoInstance;
  for (std::size_t i = 0; i < run.count && slot == kNoInstance; ++i) {
    if (!std::isfinite(at(run.first + 3 * i))) slot = run.first + 3 * i;
  }
  for (std::size_t i = 0; i < run.count && slot == kNoInstance; ++i) {
    const std::size_t candidate = run.first + 3 * i;
    // Dead means that the last particle can be gone: stopped at 5 with a bound of 1.5, a slot is
    // free for starts from 6.5 on.
    if (time >= effective_end(entry, candidate) + bound) slot = candidate;
  }
  if (slot == kNoInstance) {
    // Each start is finite by now, or the first search would have taken its slot, so the smallest
    // one is the oldest. Its particles may still be showing when it is overwritten.
    slot = run.first;
    for (std::size_t i = 1; i < run.count; ++i) {
      const std::size_t candidate = run.first + 3 * i;
      if (total_order_less(at(candidate), at(slot))) slot = candidate;
    }
  }
  at(slot) = time;
  // Minus infinity stands for no stop and, in the tag, for no place; both are tested with
  // isfinite.
  at(slot + 1) = -kInfinity;
  at(slot + 2) = untagged ? -kInfinity : time + value;
  return {true, slot};
}

// Buckets are cut on the absolute clock and then brought back to the record's time, so wearers
// with different origins share them. The result can be negative: with origin 100, now 1, a looping
// period of 8 and no bound, the cycle began at 96, which is -4 for this record.
float EffectEngineCall::spawn_bucket_time(std::size_t entry) const {
  const EffectEntry& emitter = set_.emitters[entry];
  const double bound = entry_lifetime_bound(set_, emitter);
  const double clock = static_cast<double>(now_) + origin_;
  double bucket = std::floor(clock * kSpawnBucketsPerSecond) / kSpawnBucketsPerSecond - origin_;
  const auto* looping = std::get_if<EmitterLifetimeLooping>(&emitter.lifetime);
  const double period = looping == nullptr ? 0.0
                                           : static_cast<double>(looping->active_time) +
                                                 static_cast<double>(looping->sleep_time);
  if (looping != nullptr && period > 0.0 && emitter.spawn_mode != SpawnMode::manual) {
    // The latest cycle start on the absolute clock whose particles can all have died.
    bucket = std::floor((clock - nan_max(bound, 0.0)) / period) * period - origin_;
  } else if (emitter.spawn_mode == SpawnMode::manual) {
    bucket = now_;
  } else if (emitter.spawn_mode == SpawnMode::steady) {
    const double rate = emitter.count_or_rate.rate();
    if (std::isfinite(rate) && rate > 0.0) {
      const double effective =
          bound > 0.0 ? nan_min(rate, static_cast<double>(emitter.max_particles) / bound) : rate;
      if (effective > 0.0) bucket = std::floor(clock * effective) / effective - origin_;
    }
  }
  // The sums stay in double until here, because a float would lose the fraction once the absolute
  // clock is large.
  return narrow_to_float(nan_min(bucket, static_cast<double>(now_)));
}

// Hashes a time bucket into the evaluation seed, then mixes in the entry for the four values.
// Times that round to the same twentieth of a second agree: 10.0 and 10.02 both give bucket 200
// when seed_time is 0. The seed is shared by all entries of a bucket, while the values differ by
// entry.
EffectJitter EffectEngineCall::jitter(float time, std::size_t entry) const {
  const double bucket =
      std::round((static_cast<double>(time) + input_.seed_time) * kSpawnBucketsPerSecond);
  const auto q = static_cast<std::uint64_t>(saturate_cast<std::int64_t>(bucket));
  EffectJitter result;
  result.seed = splitmix64_mix(seed_base_ ^ (q + kGamma3));
  const std::uint64_t word = ((static_cast<std::uint64_t>(entry) & 0xFFFFu) << 32) + kGamma2;
  const std::uint64_t h = splitmix64_mix(splitmix64_mix(result.seed + kSplitMix64Gamma) ^ word);
  for (std::uint64_t k = 1; k <= 4; ++k) {
    // The top 24 bits fit a float exactly, so the value lies in [0, 1) and cannot round up to 1.
    const std::uint64_t bits = splitmix64_mix(h ^ (k * kSplitMix64Gamma)) >> 40;
    result.values[k - 1] = static_cast<float>(bits) * 0x1p-24f;
  }
  return result;
}

float EffectEngineCall::evaluate(const MolangProgram& program, float emitter_age,
                                 const EffectJitter& jitter, MolangStepBudget& budget) {
  // A spent budget reads as 0, which for an expiration means "go on", so running out of steps
  // leaves an instance running instead of stopping it.
  if (budget.exhausted != 0 || budget.remaining == 0) return 0.0f;
  std::array<float, kMolangEffectVariableCount> variables{};
  variables[static_cast<std::size_t>(EffectVariable::emitter_age)] = emitter_age;
  for (std::size_t k = 0; k < 4; ++k) {
    variables[static_cast<std::size_t>(EffectVariable::emitter_random_1) + k] = jitter.values[k];
  }
  return evaluate_program(variables, program, jitter.seed, budget, scratch_.molang);
}

void EffectEngineCall::stage(std::int32_t a, std::int32_t b, std::array<float, 3> position,
                             float volume, float pitch, std::uint16_t index,
                             StagedEffectKind kind) {
  staged_.push_back({a, b, position[0], position[1], position[2], volume, pitch, index, kind});
}

std::array<float, 3> EffectEngineCall::place_position(std::uint32_t place, bool entry_place_is_feet,
                                                      std::size_t entry) const {
  // With entry_place_is_feet the entry argument is not read, which is why a sound without an entry
  // can pass 0.
  if (is_untagged(place)) {
    place = entry_place_is_feet ? kEntryDefaultAnchor.word : set_.emitters[entry].locator.word;
  }
  // An index past its table, or another kind of place, leaves the matrix unset and puts the event
  // at the root itself.
  const EffectMatrix* matrix = nullptr;
  const std::uint32_t kind = place & 0xFFu;
  if (kind == 1) {
    const std::size_t index = (place >> 8) & 0xFFu;
    if (index < input_.attach_matrices.size()) matrix = &input_.attach_matrices[index];
  } else if (kind == 0) {
    const std::size_t index = place >> 16;
    if (index < input_.locator_matrices.size()) matrix = &input_.locator_matrices[index];
  }
  if (matrix == nullptr) return {0.0f, 0.0f, 0.0f};
  // The translation sits in the last column of each row. The root's own translation is left out
  // below, so the result stays relative to the root and is only turned.
  const float point[3] = {(*matrix)[3], (*matrix)[7], (*matrix)[11]};
  const EffectMatrix& root = input_.root;
  std::array<float, 3> turned{};
  for (std::size_t row = 0; row < 3; ++row) {
    turned[row] =
        root[4 * row] * point[0] + root[4 * row + 1] * point[1] + root[4 * row + 2] * point[2];
  }
  return turned;
}

// Starts the instance first and stages afterwards, whatever the start returned: a repeated fire
// that matched an existing instance still stages its event, and with particles switched off the
// instance is kept though nothing is shown.
void EffectEngineCall::push_effect_event(std::size_t entry, std::uint32_t place, std::int32_t a,
                                         std::int32_t b, float time) {
  if (entry >= set_.emitters.size()) return;
  start_effect_instance(entry, place, time);
  const EffectEntry& emitter = set_.emitters[entry];
  const std::array<float, 3> position = place_position(place, false, entry);
  if ((emitter.has_sound & 0xFFu) != 0) {
    if (emitter.sound < set_.sounds.size()) {
      const SoundEntry& sound = set_.sounds[emitter.sound];
      stage(a, b, position, sound.volume, sound.pitch, emitter.sound, StagedEffectKind::sound);
    }
    return;
  }
  if (input_.particles == 0) return;
  const auto index = static_cast<std::uint16_t>(entry);
  if (!emitter.vanilla) {
    stage(a, b, position, 1.0f, 1.0f, index, StagedEffectKind::custom_particle);
    return;
  }
  // A vanilla burst becomes one staged event per particle: an instant count of 5 stages 5, a count
  // of 40 stages 16, and any other spawn mode stages 1.
  const std::uint32_t count = emitter.spawn_mode == SpawnMode::instant
                                  ? std::min(emitter.count_or_rate.count(), kMostVanillaBurst)
                                  : 1;
  for (std::uint32_t i = 0; i < count; ++i) {
    stage(a, b, position, 1.0f, 1.0f, index, StagedEffectKind::vanilla_particle);
  }
}

std::optional<std::size_t> EffectEngineCall::find_guard(std::size_t entry, std::uint32_t key,
                                                        std::uint32_t sub) const {
  // The guard stores the entry in 16 bits; a larger one would wrap round and find another entry's
  // guard.
  if (entry > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
  const TriggerGuard wanted{key, static_cast<std::uint16_t>(entry), sub};
  const auto order = [](const TriggerGuard& x, const TriggerGuard& y) {
    if (x.entry != y.entry) return x.entry < y.entry;
    if (x.key != y.key) return x.key < y.key;
    return x.sub < y.sub;
  };
  const auto& guards = set_.trigger_guards;
  // The binary search relies on trigger_guards being sorted by entry, then key, then sub, exactly
  // as compared above.
  const auto found = std::lower_bound(guards.begin(), guards.end(), wanted, order);
  if (found == guards.end() || !(*found == wanted)) return std::nullopt;
  return static_cast<std::size_t>(found - guards.begin());
}

std::uint32_t EffectEngineCall::guard_sub(std::size_t entry, const GuardRequest& request,
                                          std::uint32_t place) const {
  if (request.mode == GuardMode::given_sub) return request.sub;
  return place_guard_sub(set_, entry, place);
}

// Asking also records: a fire that passes becomes the new reference time, so ask once per fire. An
// entry without a matching guard is always allowed, and nothing is recorded for it.
bool EffectEngineCall::guard_allows(std::size_t entry, const GuardRequest& request,
                                    std::uint32_t place, float time) {
  const std::optional<std::size_t> guard =
      find_guard(entry, request.key, guard_sub(entry, request, place));
  if (!guard) return true;
  const std::uint64_t index = layout_.guards + *guard;
  if (index >= state_.size()) return true;
  float& last = at(static_cast<std::size_t>(index));
  // The distance counts in both directions, so backdated fires are held off too. With the last
  // fire at 10.0 and a window of 0.5, 10.25 is refused and leaves 10.0 in place, while 10.5 passes
  // and is recorded. A last time that is not finite refuses nothing.
  const double since = std::fabs(static_cast<double>(time) - static_cast<double>(last));
  if (std::isfinite(last) && request.window > since) return false;
  last = time;
  return true;
}

bool EffectEngineCall::passes_guard(std::size_t entry, const GuardRequest& request,
                                    std::uint32_t place, float time) {
  return request.mode == GuardMode::none || guard_allows(entry, request, place, time);
}

void EffectEngineCall::collect(std::uint32_t place, float time, std::int32_t a, std::int32_t b,
                               std::size_t entry, bool instance_only) {
  // DeferredFire holds 16 bits for the entry, so one beyond that is dropped instead of wrapping to
  // another entry.
  if (entry > std::numeric_limits<std::uint16_t>::max()) return;
  scratch_.fires.push_back({place, time, a, b, static_cast<std::uint16_t>(entry),
                            static_cast<std::uint8_t>(instance_only ? 1 : 0), next_order_++});
}

void EffectEngineCall::fire_effect_reference(const EffectTarget& target, std::uint32_t place,
                                             std::int32_t a, std::int32_t b,
                                             const GuardRequest& guard, float time) {
  if (const std::optional<std::uint16_t> sound = target_sound(set_, target)) {
    // A sound named by its id plays at once: no instance, no guard, whatever the particle flag.
    const SoundEntry& entry = set_.sounds[*sound];
    stage(a, b, place_position(place, true, 0), entry.volume, entry.pitch, *sound,
          StagedEffectKind::sound);
    return;
  }
  const NamedEffect* named = target_named(set_, target);
  if (named == nullptr) return;
  for (std::size_t entry = named->first; entry < named->end; ++entry) {
    // The guard is marked now, in collection order, while the instance and the event wait for
    // flush_deferred_fires.
    if (passes_guard(entry, guard, place, time)) collect(place, time, a, b, entry, false);
  }
}

// Whether a fire `age` seconds ago may still start an instance of the entry: own particles only,
// and for a once lifetime only while its particles can still be alive.
bool EffectEngineCall::may_backdate(std::size_t entry, float age) const {
  if (entry >= set_.emitters.size()) return false;
  const EffectEntry& emitter = set_.emitters[entry];
  if (!is_own_particle_entry(emitter)) return false;
  const auto* once = std::get_if<EmitterLifetimeOnce>(&emitter.lifetime);
  // With 2 s of activity and a bound of 1.5, a fire up to 3.5 s old still qualifies. Looping and
  // expression lifetimes have no age limit here.
  return once == nullptr || age <= entry_lifetime_bound(set_, emitter) + once->active_time;
}

void EffectEngineCall::fire_named_entries(const EffectTarget& target, std::uint32_t place,
                                          float age, bool instance_only,
                                          const GuardRequest& guard) {
  const NamedEffect* named = target_named(set_, target);
  if (named == nullptr) return;
  const float time = now_ - age;
  for (std::size_t entry = named->first; entry < named->end; ++entry) {
    // The guard is asked first, so a replayed event that is too old to start an instance still
    // leaves its time there and can hold off a later fire.
    if (!passes_guard(entry, guard, place, time)) continue;
    if (instance_only && !may_backdate(entry, age)) continue;
    collect(place, time, -1, kStagedByTimeline, entry, instance_only);
  }
}

void EffectEngineCall::flush_deferred_fires() {
  std::vector<DeferredFire>& fires = scratch_.fires;
  // Stable by collection order; std::stable_sort would allocate.
  std::sort(fires.begin(), fires.end(), [](const DeferredFire& x, const DeferredFire& y) {
    // The total order ranks even NaN times, which std::sort needs for a consistent comparison.
    // Going from old to new matters because each start stops the entry's running instance at its
    // own time.
    if (std::strong_order(x.time, y.time) != 0) return total_order_less(x.time, y.time);
    return x.order < y.order;
  });
  for (const DeferredFire& fire : fires) {
    // Brings this entry's watched instances up to the fire first, so an expiration that fell
    // before it sets the stop, and not the new start.
    if (!scratch_.watches.empty()) step_expression_watches(true, fire.entry, fire.time);
    if (fire.instance_only == 0) {
      push_effect_event(fire.entry, fire.place, fire.a, fire.b, fire.time);
      continue;
    }
    if (fire.entry >= set_.emitters.size()) continue;
    const StartedInstance started = start_effect_instance(fire.entry, fire.place, fire.time);
    // A start that matched an existing instance adds no watch, and other lifetimes have no
    // expiration to catch up on.
    if (!started.started ||
        !std::holds_alternative<EmitterLifetimeExpression>(set_.emitters[fire.entry].lifetime)) {
      continue;
    }
    std::vector<ExpressionWatch>& watches = scratch_.watches;
    // The slot may have been taken from an instance still being watched; that watch would now
    // point at a stranger.
    std::erase_if(watches, [&](const ExpressionWatch& w) { return w.slot == started.slot; });
    // A fire 300 s back is stepped every 0.25 s; one 12 s back would come to 0.01 s and is raised
    // to 0.05 s.
    const float step =
        nan_max(nan_max(now_ - fire.time, 0.0f) / kCatchUpStepCount, kCatchUpStepSeconds);
    watches.push_back({fire.entry, started.slot, fire.time, step, 0});
  }
  fires.clear();
  // Brings the remaining watches up to the present. Clearing the fires lets the second flush of
  // the frame start with an empty list.
  if (!scratch_.watches.empty()) step_expression_watches(false, 0, now_);
}

// Catches the instances of expression lifetimes started in the past up to `time`: their
// expiration is asked at every step since their start, until it says stop.
void EffectEngineCall::step_expression_watches(bool one_entry, std::size_t entry, float time) {
  std::vector<ExpressionWatch>& watches = scratch_.watches;
  const auto alive = [&](const ExpressionWatch& watch) {
    // The slot counts only while it still holds the watched start; a slot that was reused or
    // stopped ends the watch.
    return at(watch.slot) == watch.start && running(watch.slot);
  };
  for (ExpressionWatch& watch : watches) {
    if (one_entry && watch.entry != entry) continue;
    if (!alive(watch)) continue;
    const auto& expression =
        std::get<EmitterLifetimeExpression>(set_.emitters[watch.entry].lifetime);
    const EffectJitter values = jitter(watch.start, watch.entry);
    // Resumes after the last step asked, so calls with growing times do not ask a step twice. From
    // start 10 with a step of 0.25, catching up to 10.6 asks at ages 0.25 and 0.5. The loop also
    // ends when the catch-up budget runs out.
    for (std::uint32_t n = watch.steps_done + 1;
         n <= kMostCatchUpSteps && watch.start + static_cast<float>(n) * watch.step <= time &&
         catch_up_budget_.exhausted == 0 && catch_up_budget_.remaining != 0;
         ++n) {
      watch.steps_done = n;
      const float age = static_cast<float>(n) * watch.step;
      if (evaluate(expression.expiration, age, values, catch_up_budget_) != 0.0f) {
        // The stop is dated at the step that expired and not at the present, so the instance ends
        // as if it had been watched live.
        at(watch.slot + 1) = watch.start + age;
        break;
      }
    }
  }
  std::erase_if(watches, [&](const ExpressionWatch& watch) { return !alive(watch); });
}

}  // namespace brisklume
