/*
 * Answers questions about how long an effect can stay alive, and builds event keys by hashing. A
 * state effect reference is resolved to a packed entry range, and the range is folded into the
 * largest reach and span of its own particle entries. The lifetime helpers below serve that fold
 * and can be asked on their own. The functions hold no state, so equal arguments give equal
 * results.
 */
#include "effects/engine/effect_reference.hpp"

#include <algorithm>
#include <variant>

#include "effects/effect_timing.hpp"
#include "effects/engine/trigger_guard_table.hpp"
#include "util/float_math.hpp"
#include "util/hash.hpp"

namespace brisklume {

namespace {

// Salts of the event key's mixing steps; the third multiple of the gamma also salts the words.
constexpr std::uint64_t kEventKeySeedSalt = 0xb4e0e838fef3c787ULL;
constexpr std::uint64_t kEventKeyExtraSalt = 0x0bbb37fb3b64ee53ULL;
constexpr std::uint64_t kEventKeyWordSalt = 3 * kSplitMix64Gamma;

// Whether some trigger guard of a controller state names the entry.
bool has_state_guard(const EffectSet& set, std::uint16_t entry) {
  // The binary search relies on the guards being sorted by entry and then by key. It lands on the
  // entry's first guard at or above the state key range, and the last line checks that this guard
  // is still inside it.
  const auto& guards = set.trigger_guards;
  auto it = std::lower_bound(guards.begin(), guards.end(), entry,
                             [](const TriggerGuard& guard, std::uint16_t e) {
                               if (guard.entry != e) return guard.entry < e;
                               return guard.key < kStateGuardKeyFirst;
                             });
  return it != guards.end() && it->entry == entry && it->key <= kStateGuardKeyLast;
}

}  // namespace

bool is_own_particle_entry(const EffectEntry& entry) {
  // Only the low byte of has_sound counts here.
  return entry.has_particle != 0 && (entry.has_sound & 0xFFu) == 0 && !entry.vanilla;
}

float entry_lifetime_bound(const EffectSet& set, const EffectEntry& entry) {
  if (entry.has_particle != 1 || entry.particle >= set.particles.size()) return 0.0f;
  return set.particles[entry.particle].lifetime_bound;
}

bool entry_may_still_show(const EffectSet& set, const EffectEntry& entry, float age) {
  const auto* once = std::get_if<EmitterLifetimeOnce>(&entry.lifetime);
  // With a particle bound of 2 and an active time of 3, the entry can show up to and including age
  // 5.
  return once == nullptr || age <= entry_lifetime_bound(set, entry) + once->active_time;
}

EffectReach measure_effect_reference(const EffectSet& set, const StateEffect& reference) {
  return measure_effect_entries(set, resolve_effect_alias(set, reference.target,
                                                          reference.kind == StateEffectKind::kSound
                                                              ? EffectReferenceKind::sound
                                                              : EffectReferenceKind::effect));
}

EffectReach measure_effect_entries(const EffectSet& set, std::optional<std::uint32_t> range) {
  EffectReach result;
  if (!range) return result;
  // The range packs its first entry in the low 16 bits and its end in the high ones: 0x00050002
  // covers entries 2, 3 and 4.
  const std::size_t end = std::min<std::size_t>(*range >> 16, set.emitters.size());
  for (std::size_t e = *range & 0xFFFFu; e < end; ++e) {
    const EffectEntry& entry = set.emitters[e];
    if (!is_own_particle_entry(entry)) continue;
    const float bound = entry_lifetime_bound(set, entry);
    // A lifetime that is neither once nor looping keeps these defaults. For a looping one with
    // bound 2 and active time 3, the reach stays infinite and the span becomes 5.
    float reach = kInfinity;
    float span = bound;
    if (const auto* once = std::get_if<EmitterLifetimeOnce>(&entry.lifetime)) {
      reach = bound + once->active_time;
      span = bound + nan_max(once->active_time, 0.0f);
    } else if (const auto* looping = std::get_if<EmitterLifetimeLooping>(&entry.lifetime)) {
      span = bound + nan_max(looping->active_time, 0.0f);
    }
    result.reach = nan_max(result.reach, reach);
    result.span = nan_max(result.span, span);
    if (has_state_guard(set, static_cast<std::uint16_t>(e))) result.guard = kTriggerGuardSeconds;
  }
  return result;
}

std::uint64_t event_key(std::uint64_t seed, std::uint32_t kind, std::uint32_t index,
                        std::uint32_t extra) {
  // Kind and index take separate bits, so kind 2 with index 5 gives 0x200000005 and no two pairs
  // share a word.
  const std::uint64_t word = (static_cast<std::uint64_t>(kind & 0xFFu) << 32) | index;
  std::uint64_t k = splitmix64_mix(seed + kSplitMix64Gamma) ^ kEventKeySeedSalt;
  k = splitmix64_mix(k) ^ (word + kEventKeyWordSalt);
  k = splitmix64_mix(k);
  // Skipping these rounds for 0 makes a key with extra 0 the plain key of seed, kind and index.
  if (extra != 0) {
    k = splitmix64_mix(k + kSplitMix64Gamma) ^ kEventKeyExtraSalt;
    k = splitmix64_mix(k) ^ (static_cast<std::uint64_t>(extra) + kEventKeyWordSalt);
    k = splitmix64_mix(k);
  }
  return k;
}

}  // namespace brisklume
