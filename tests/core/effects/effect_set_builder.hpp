#pragma once
// Hand-built effect sets for the engine tests: entries of each kind and named effects over them,
// and state effects that name them.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "controller/controller_def.hpp"
#include "effects/read/effect_molang.hpp"
#include "effects/read/effect_name_index.hpp"
#include "effects/read/effect_set.hpp"
#include "issues/issue_report.hpp"

namespace brisklume::testing {

inline constexpr float kInf = std::numeric_limits<float>::infinity();
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

inline ParticleEffect particle_with_bound(float lifetime_bound) {
  ParticleEffect effect;
  effect.name = "spark";
  effect.texture = "textures/spark.png";
  effect.lifetime_bound = lifetime_bound;
  return effect;
}

// An entry of the set's own particle effect `particle`.
inline EffectEntry particle_entry(std::uint16_t particle, EmitterLifetime lifetime,
                                  SpawnMode mode = SpawnMode::instant) {
  EffectEntry entry;
  entry.source = "manifest.json#emitters";
  entry.lifetime = std::move(lifetime);
  entry.spawn_mode = mode;
  entry.count_or_rate = CountOrRate::of_count(1);
  entry.has_particle = 1;
  entry.particle = particle;
  return entry;
}

inline EffectEntry sound_entry(std::uint16_t sound) {
  EffectEntry entry;
  entry.count_or_rate = CountOrRate::of_count(1);
  entry.has_sound = 1;
  entry.sound = sound;
  return entry;
}

inline EffectEntry vanilla_entry(std::uint32_t count) {
  EffectEntry entry;
  entry.vanilla = "minecraft:flame";
  entry.count_or_rate = CountOrRate::of_count(count);
  return entry;
}

inline SoundEntry sound(std::string id, float volume = 1.0f, float pitch = 1.0f) {
  SoundEntry entry;
  entry.id = std::move(id);
  entry.vanilla = "minecraft:block.note_block.bell";
  entry.volume = volume;
  entry.pitch = pitch;
  return entry;
}

// Appends the entries as one named effect.
inline void add_named(EffectSet& set, std::string name, const std::vector<EffectEntry>& entries) {
  const auto first = static_cast<std::uint16_t>(set.emitters.size());
  for (const EffectEntry& entry : entries) set.emitters.push_back(entry);
  set.named.push_back({std::move(name), first, static_cast<std::uint16_t>(set.emitters.size())});
}

// Compiles an effect expression; the test fails when it does not compile.
inline MolangProgram effect_program(std::string_view source) {
  IssueReport report(true);
  EffectReadContext context(report);
  MolangCompileResult result = compile_effect_molang(context, source);
  if (!result) {
    ADD_FAILURE() << "does not compile: " << source;
    return MolangProgram();
  }
  return result.program();
}

// A controller state effect as the bundle loader leaves it: its names resolved against `set`,
// which must hold its names already.
inline StateEffect state_effect(const EffectSet& set, std::string name,
                                StateEffectKind kind = StateEffectKind::kParticle,
                                std::optional<std::string> locator = std::nullopt) {
  StateEffect effect{std::move(name), std::move(locator), kind, true};
  effect.target = EffectNameIndex(set).target(effect.effect, effect.locator);
  return effect;
}

}  // namespace brisklume::testing
