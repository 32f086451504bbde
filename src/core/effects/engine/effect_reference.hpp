#pragma once
// Two small pure questions about effects that the scene and the exports ask.
//
//   EffectReach reach = measure_effect_reference(set, state.effects[i]);
//   if (now - left_at < reach.reach) { /* the state's effect may still be showing */ }
//   std::uint64_t key = event_key(seed, kind, index, extra);   // the host's event key
//
// Both only read their arguments.
#include <cstdint>
#include <optional>

#include "controller/controller_def.hpp"
#include "effects/read/effect_set.hpp"

namespace brisklume {

// How long what an effect reference fires can stay alive after the fire, in seconds.
struct EffectReach {
  // The longest time after a fire at which an instance of one of the referenced entries can
  // still be alive; positive infinity when one of them never ends by itself.
  float reach = 0.0f;
  // The longest particle lifetime plus emitting time among them, as if looping and
  // expression-driven emitters stopped after one active time.
  float span = 0.0f;
  // kTriggerGuardSeconds (effects/effect_timing.hpp) when a referenced entry is guarded against
  // repeats of controller state effects, else 0.
  float guard = 0.0f;

  friend bool operator==(const EffectReach&, const EffectReach&) = default;
};

// A reference that plays a sound directly measures (0, 0, 0), as does one naming nothing; else
// the own particle entries (no sound, no vanilla particle) of the first named effect of that
// name are measured. The reference goes by its resolved target, not by its text.
EffectReach measure_effect_reference(const EffectSet& set, const StateEffect& reference);

// The same for the packed entry range a reference fires (resolve_effect_alias); nothing measures
// (0, 0, 0).
EffectReach measure_effect_entries(const EffectSet& set, std::optional<std::uint32_t> range);

// The host's 64-bit key of an event: the seed mixed with the kind (its low 8 bits count) and
// index, then with `extra` unless it is 0.
std::uint64_t event_key(std::uint64_t seed, std::uint32_t kind, std::uint32_t index,
                        std::uint32_t extra);

// An entry that spawns the bundle's own particle effect: linked to a particle effect, neither a
// sound nor a vanilla particle.
bool is_own_particle_entry(const EffectEntry& entry);

// The lifetime bound of the entry's particle effect; 0 when it has none.
float entry_lifetime_bound(const EffectSet& set, const EffectEntry& entry);

// Whether what the entry started `age` seconds ago can still show: an emitter that runs once
// shows for its active time plus its particles' lifetime; the others have no such end.
bool entry_may_still_show(const EffectSet& set, const EffectEntry& entry, float age);

}  // namespace brisklume
