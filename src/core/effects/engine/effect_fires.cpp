#include "effects/engine/effect_fires.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <variant>

#include "effects/engine/effect_guard_place.hpp"
#include "effects/engine/effect_reference.hpp"
#include "util/float_math.hpp"

namespace brisklume {

namespace {

// Catch-up of an expression lifetime takes at most this many steps back to the fire, and steps
// of at least kCatchUpStepSeconds.
constexpr float kCatchUpStepCount = 1200.0f;
constexpr float kCatchUpStepSeconds = 0.05f;
// Steps of one watch: twice what finite times can need, so that a clock that is not finite
// cannot keep a watch stepping (an expiration that is a constant takes no budget steps).
constexpr std::uint32_t kMostCatchUpSteps = 2 * 1200;
// The most particles one vanilla burst spawns (a vanilla entry's count is 1..16).
constexpr std::uint32_t kMostVanillaBurst = 16;

using Position = std::array<float, 3>;

// Where a fire at `place` happens, relative to the wearer's root and turned by its rotation. A
// fire at the entry's own place happens at the entry's locator, or at the feet when
// `entry_place_is_feet` is set; a place without a matrix is the root.
Position place_position(const EffectEngineFrame& frame, std::uint32_t place,
                        bool entry_place_is_feet, std::size_t entry) {
  if (is_entry_place(place)) {
    place = entry_place_is_feet ? kEntryDefaultAnchor.word : frame.set.emitters[entry].locator.word;
  }
  const EffectFrameInput& input = frame.input;
  const EffectMatrix* matrix = nullptr;
  const std::uint32_t kind = place & 0xFFu;
  if (kind == 1) {
    const std::size_t index = (place >> 8) & 0xFFu;
    if (index < input.attach_matrices.size()) matrix = &input.attach_matrices[index];
  } else if (kind == 0) {
    const std::size_t index = place >> 16;
    if (index < input.locator_matrices.size()) matrix = &input.locator_matrices[index];
  }
  if (matrix == nullptr) return {0.0f, 0.0f, 0.0f};
  const float point[3] = {(*matrix)[3], (*matrix)[7], (*matrix)[11]};
  const EffectMatrix& root = input.root;
  Position turned{};
  for (std::size_t row = 0; row < 3; ++row) {
    turned[row] =
        root[4 * row] * point[0] + root[4 * row + 1] * point[1] + root[4 * row + 2] * point[2];
  }
  return turned;
}

void stage(EffectEngineFrame& frame, const EffectFire& fire, const Position& position,
           std::uint16_t index, StagedEffectKind kind) {
  frame.staged.push_back(
      {fire.a, fire.b, position[0], position[1], position[2], 1.0f, 1.0f, index, kind});
}

void stage_sound(EffectEngineFrame& frame, const EffectFire& fire, const Position& position,
                 std::uint16_t sound) {
  const SoundEntry& entry = frame.set.sounds[sound];
  frame.staged.push_back({fire.a, fire.b, position[0], position[1], position[2], entry.volume,
                          entry.pitch, sound, StagedEffectKind::sound});
}

bool passes_guard(EffectEngineFrame& frame, std::size_t entry, const GuardRequest& request,
                  std::uint32_t place, float time) {
  return request.mode == GuardMode::none || guard_allows(frame, entry, request, place, time);
}

// Catches the instances of expression lifetimes started in the past up to `time`: their
// expiration is asked at every step since their start, until it says stop. With `one_entry`
// only the watches of `entry` step.
void step_expression_watches(EffectEngineFrame& frame, bool one_entry, std::size_t entry,
                             float time) {
  const EffectInstanceTable& instances = frame.instances;
  std::vector<ExpressionWatch>& watches = frame.scratch.watches;
  MolangStepBudget& budget = frame.budgets.catch_up;
  const auto alive = [&](const ExpressionWatch& watch) {
    return instances.start_time(watch.slot) == watch.start && instances.running(watch.slot);
  };
  for (ExpressionWatch& watch : watches) {
    if (one_entry && watch.entry != entry) continue;
    if (!alive(watch)) continue;
    const auto& expression =
        std::get<EmitterLifetimeExpression>(frame.set.emitters[watch.entry].lifetime);
    const EffectJitter values = effect_jitter(frame, watch.start, watch.entry);
    for (std::uint32_t n = watch.steps_done + 1;
         n <= kMostCatchUpSteps && watch.start + static_cast<float>(n) * watch.step <= time &&
         budget.exhausted == 0 && budget.remaining != 0;
         ++n) {
      watch.steps_done = n;
      const float age = static_cast<float>(n) * watch.step;
      if (evaluate_lifetime(frame, expression.expiration, age, values, budget) != 0.0f) {
        instances.stop_time(watch.slot) = watch.start + age;
        break;
      }
    }
  }
  std::erase_if(watches, [&](const ExpressionWatch& watch) { return !alive(watch); });
}

// Starts the instance of a fire that only starts one; an expression lifetime started in the past
// is watched, so that its expiration is caught up.
void start_backdated_instance(EffectEngineFrame& frame, const DeferredFire& fire) {
  if (fire.entry >= frame.set.emitters.size()) return;
  const StartedInstance started = frame.instances.start(fire.entry, fire.place, fire.time);
  if (!started.started ||
      !std::holds_alternative<EmitterLifetimeExpression>(frame.set.emitters[fire.entry].lifetime)) {
    return;
  }
  std::vector<ExpressionWatch>& watches = frame.scratch.watches;
  std::erase_if(watches, [&](const ExpressionWatch& w) { return w.slot == started.slot; });
  const float step =
      nan_max(nan_max(frame.clock.now - fire.time, 0.0f) / kCatchUpStepCount, kCatchUpStepSeconds);
  watches.push_back({fire.entry, started.slot, fire.time, step, 0});
}

}  // namespace

void push_effect_event(EffectEngineFrame& frame, std::size_t entry, const EffectFire& fire) {
  const EffectSet& set = frame.set;
  if (entry >= set.emitters.size()) return;
  frame.instances.start(entry, fire.place, fire.time);
  const EffectEntry& emitter = set.emitters[entry];
  const Position position = place_position(frame, fire.place, false, entry);
  if ((emitter.has_sound & 0xFFu) != 0) {
    if (emitter.sound < set.sounds.size()) stage_sound(frame, fire, position, emitter.sound);
    return;
  }
  if (frame.input.particles == 0) return;
  const auto index = static_cast<std::uint16_t>(entry);
  if (!emitter.vanilla) {
    stage(frame, fire, position, index, StagedEffectKind::custom_particle);
    return;
  }
  const std::uint32_t count = emitter.spawn_mode == SpawnMode::instant
                                  ? std::min(emitter.count_or_rate.count(), kMostVanillaBurst)
                                  : 1;
  for (std::uint32_t i = 0; i < count; ++i) {
    stage(frame, fire, position, index, StagedEffectKind::vanilla_particle);
  }
}

std::uint32_t guard_sub(const EffectEngineFrame& frame, std::size_t entry,
                        const GuardRequest& request, std::uint32_t place) {
  if (request.mode == GuardMode::given_sub) return request.sub;
  return place_guard_sub(frame.set, entry, place);
}

bool guard_allows(EffectEngineFrame& frame, std::size_t entry, const GuardRequest& request,
                  std::uint32_t place, float time) {
  const std::optional<std::size_t> guard =
      frame.guards.find(entry, request.key, guard_sub(frame, entry, request, place));
  return !guard || frame.guards.admit(*guard, request.window, time);
}

void collect_fire(EffectEngineFrame& frame, std::size_t entry, const EffectFire& fire,
                  bool instance_only) {
  if (entry > std::numeric_limits<std::uint16_t>::max()) return;
  std::vector<DeferredFire>& fires = frame.scratch.fires;
  // The list is emptied at every flush, so its length orders the fires of one flush.
  fires.push_back({fire.place, fire.time, fire.a, fire.b, static_cast<std::uint16_t>(entry),
                   static_cast<std::uint8_t>(instance_only ? 1 : 0),
                   static_cast<std::uint32_t>(fires.size())});
}

void fire_effect_reference(EffectEngineFrame& frame, const EffectTarget& target,
                           const EffectFire& fire, const GuardRequest& guard) {
  if (const std::optional<std::uint16_t> sound = target_sound(frame.set, target)) {
    // A sound named by its id plays at once: no instance, no guard, whatever the particle flag.
    stage_sound(frame, fire, place_position(frame, fire.place, true, 0), *sound);
    return;
  }
  const NamedEffect* named = target_named(frame.set, target);
  if (named == nullptr) return;
  for (std::size_t entry = named->first; entry < named->end; ++entry) {
    if (passes_guard(frame, entry, guard, fire.place, fire.time)) {
      collect_fire(frame, entry, fire, false);
    }
  }
}

void fire_named_entries(EffectEngineFrame& frame, const EffectTarget& target, std::uint32_t place,
                        float age, bool instance_only, const GuardRequest& guard) {
  const NamedEffect* named = target_named(frame.set, target);
  if (named == nullptr) return;
  const EffectFire fire{place, frame.clock.now - age, -1, kStagedByTimeline};
  for (std::size_t entry = named->first; entry < named->end; ++entry) {
    if (!passes_guard(frame, entry, guard, place, fire.time)) continue;
    if (instance_only && !may_backdate(frame, entry, age)) continue;
    collect_fire(frame, entry, fire, instance_only);
  }
}

bool may_backdate(const EffectEngineFrame& frame, std::size_t entry, float age) {
  const EffectSet& set = frame.set;
  if (entry >= set.emitters.size()) return false;
  const EffectEntry& emitter = set.emitters[entry];
  return is_own_particle_entry(emitter) && entry_may_still_show(set, emitter, age);
}

void flush_deferred_fires(EffectEngineFrame& frame) {
  std::vector<DeferredFire>& fires = frame.scratch.fires;
  // Stable by collection order; std::stable_sort would allocate.
  std::sort(fires.begin(), fires.end(), [](const DeferredFire& x, const DeferredFire& y) {
    if (std::strong_order(x.time, y.time) != 0) return total_order_less(x.time, y.time);
    return x.order < y.order;
  });
  for (const DeferredFire& fire : fires) {
    if (!frame.scratch.watches.empty()) step_expression_watches(frame, true, fire.entry, fire.time);
    if (fire.instance_only == 0) {
      push_effect_event(frame, fire.entry, {fire.place, fire.time, fire.a, fire.b});
    } else {
      start_backdated_instance(frame, fire);
    }
  }
  fires.clear();
  if (!frame.scratch.watches.empty()) step_expression_watches(frame, false, 0, frame.clock.now);
}

}  // namespace brisklume
