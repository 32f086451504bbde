#pragma once
// The components of a particle effect document ("minecraft:emitter_rate_steady": {...}), read
// one member at a time into an accumulator from which the document reader builds the effect.
//
//   ParticleComponents components;
//   for (const JsonMember member : object.members())
//     read_particle_components(context, components, member.key, member.value,
//                              child_key_path(components_path, member.key));
//
// Only a fixed subset of the game's components and of their settings is supported. Anything
// else is refused with effect_unsupported and a "feature" detail naming what was refused; the
// settings of a supported component that are not used are ignored without an issue.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "effects/read/effect_molang.hpp"
#include "effects/read/effect_tint.hpp"
#include "effects/read/particle_effect.hpp"
#include "json/json_value.hpp"
#include "molang/program.hpp"

namespace brisklume {

inline constexpr std::string_view kComponentPrefix = "minecraft:";

// The settings of particle_motion_dynamic.
struct DynamicMotionSettings {
  std::array<MolangProgram, 3> acceleration;
  MolangProgram drag;
};

// Acceleration three constants 0, drag the constant 0.
DynamicMotionSettings default_dynamic_motion();

struct EmitterRate {
  SpawnMode mode = SpawnMode::instant;
  CountOrRate count_or_rate;
  std::uint32_t max_particles = 0;  // steady emitters only
};

// The initial speed of particle_initial_speed: one value along the emission direction, or a
// velocity vector.
using ScalarSpeed = MolangProgram;
using VectorSpeed = std::array<MolangProgram, 3>;
using InitialSpeed = std::variant<std::monostate, ScalarSpeed, VectorSpeed>;

// What the components of one document have set so far; absent means no component set it.
struct ParticleComponents {
  ParticleDirection direction = ParticleDirection::outwards;     // outwards, inwards or custom
  std::optional<std::array<MolangProgram, 3>> direction_values;  // custom only
  std::string lifetime_location;  // issue path of the last max_lifetime read
  std::optional<DynamicMotionSettings> dynamic_motion;
  std::optional<ParametricMotion> parametric_motion;
  std::optional<MolangProgram> lifetime_value;
  std::optional<std::array<MolangProgram, 2>> size;
  InitialSpeed initial_speed;
  std::optional<EmitterLifetime> emitter_lifetime;
  std::optional<EffectTint> tint;
  std::uint64_t shape_count = 0;  // shape components met
  std::optional<EmitterRate> rate;
  std::optional<ParticleUv> uv;
  EmitterShape shape;
  std::uint8_t world_space = 1;
  std::uint8_t lit = 0;
  ParticleFacing facing = ParticleFacing::rotate_xyz;
};

// Reads the component `key` (as written, prefix included) whose value is `value` into
// `components`; `path` is the member's full issue path. A second emitter rate, emitter lifetime
// or shape component is effect_invalid and not read; any other component may come again and
// replaces what the earlier one set.
void read_particle_components(EffectReadContext& context, ParticleComponents& components,
                              std::string_view key, JsonValue value, std::string_view path);

}  // namespace brisklume
