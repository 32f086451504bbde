#pragma once
// How the engine's passes fire effect entries. A fire at once stages its events and starts its
// instance (push_effect_event); the passes over triggers collect their fires instead
// (collect_fire, fire_named_entries, fire_effect_reference), and flush_deferred_fires carries
// them out in time order, catching up the expiration of expression lifetimes started in the
// past. Guard requests say how a fire consults the trigger guards.
//
//   const GuardRequest guard{GuardMode::from_place, 0, kTriggerGuardSeconds, key};
//   if (guard_allows(frame, entry, guard, place, time)) collect_fire(frame, entry, fire, false);
//   ...
//   flush_deferred_fires(frame);
#include <cstddef>
#include <cstdint>

#include "animation/effect_target.hpp"
#include "effects/engine/effect_engine_frame.hpp"
#include "effects/read/effect_place.hpp"

namespace brisklume {

// How a fire consults the trigger guards: by the sub of its place, by a given sub, or not.
enum class GuardMode : std::int32_t { from_place = 0, given_sub = 1, none = 2 };

struct GuardRequest {
  GuardMode mode = GuardMode::none;
  std::uint32_t sub = 0;
  double window = 0.0;
  std::uint32_t key = 0;
};

// Where and when a fire happens and who fired it (a and b as StagedEffectEvent has them).
struct EffectFire {
  std::uint32_t place = kEntryPlace;
  float time = 0.0f;
  std::int32_t a = -1;
  std::int32_t b = kStagedByEngine;
};

// Starts an instance of the entry and stages its events: a sound, or with particles on one
// custom particle or a vanilla burst. An entry past the list does nothing.
void push_effect_event(EffectEngineFrame& frame, std::size_t entry, const EffectFire& fire);

// The guard sub a fire at `place` uses under `request`.
std::uint32_t guard_sub(const EffectEngineFrame& frame, std::size_t entry,
                        const GuardRequest& request, std::uint32_t place);

// Whether the guard of the request lets a fire of the entry at `time` through; one that lets it
// through remembers it. A fire without such a guard always passes.
bool guard_allows(EffectEngineFrame& frame, std::size_t entry, const GuardRequest& request,
                  std::uint32_t place, float time);

// Collects a fire for flush_deferred_fires; with `instance_only` it only starts an instance.
void collect_fire(EffectEngineFrame& frame, std::size_t entry, const EffectFire& fire,
                  bool instance_only);

// A sound target plays at once (no instance, no guard); a named effect target collects a fire of
// each of its entries that the guard lets through.
void fire_effect_reference(EffectEngineFrame& frame, const EffectTarget& target,
                           const EffectFire& fire, const GuardRequest& guard);

// Collects a timeline fire of each entry of the target's named effect, `age` seconds ago, that
// the guard lets through; with `instance_only` only those that may_backdate allows.
void fire_named_entries(EffectEngineFrame& frame, const EffectTarget& target, std::uint32_t place,
                        float age, bool instance_only, const GuardRequest& guard);

// Whether a fire `age` seconds ago may still start an instance of the entry: own particles only,
// and for a once lifetime only while its particles can still be alive.
bool may_backdate(const EffectEngineFrame& frame, std::size_t entry, float age);

// Carries out the collected fires in time order (collection order on ties) and empties the list.
void flush_deferred_fires(EffectEngineFrame& frame);

}  // namespace brisklume
