#pragma once
// What a particle effect document becomes: how one particle looks and moves (ParticleEffect) and
// how its emitter spawns particles (EmitterSummary). Compiled values are Molang programs over the
// twelve effect variables (effect_molang.hpp); everything else is fixed when the document is read.
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "effects/read/effect_tint.hpp"
#include "molang/program.hpp"

namespace brisklume {

// Where a particle starts moving, relative to the emitter shape.
enum class ParticleDirection : std::uint64_t {
  outwards = 0,  // away from the shape's centre
  inwards = 1,   // towards it
  custom = 2,    // along the shape's own direction values
  velocity = 3,  // the vector of an initial speed given as three values
};

struct DynamicMotion {
  ParticleDirection direction = ParticleDirection::outwards;
  // Present for the custom and velocity directions only.
  std::optional<std::array<MolangProgram, 3>> direction_values;
  MolangProgram speed;  // constant 1 for the velocity direction
  MolangProgram drag;
  std::array<MolangProgram, 3> acceleration;
};

// A position relative to the emitter given for every age; no speed, drag or acceleration.
struct ParametricMotion {
  std::array<MolangProgram, 3> relative_position;
};

using ParticleMotion = std::variant<DynamicMotion, ParametricMotion>;

enum class ParticleUvMode : std::uint8_t { rectangle = 0, flipbook = 1 };

// Texture coordinates as fractions of the texture's width and height.
struct ParticleUv {
  ParticleUvMode mode = ParticleUvMode::rectangle;
  std::uint8_t stretch_to_lifetime = 0;  // flipbook only
  std::uint8_t loop = 0;                 // flipbook only
  std::array<float, 2> offset = {0.0f, 0.0f};
  std::array<float, 2> extent = {1.0f, 1.0f};
  std::array<float, 2> step = {0.0f, 0.0f};
  std::uint32_t max_frame = 1;     // 1..65535, flipbook only
  float frames_per_second = 0.0f;  // not negative, flipbook only

  friend bool operator==(const ParticleUv&, const ParticleUv&) = default;
};

// How the quad of a particle faces the camera; the numbers are stored in built effects.
enum class ParticleFacing : std::uint8_t {
  rotate_xyz = 0,
  rotate_y = 1,
  lookat_xyz = 2,
  lookat_y = 3,
  lookat_direction = 4,
  emitter_transform_xy = 5,
  emitter_transform_xz = 6,
  emitter_transform_yz = 7,
};

struct ParticleEffect {
  std::string name;                   // the id the manifest lists the effect under
  std::string texture;                // bundle path of the texture, never empty in a read effect
  std::array<MolangProgram, 2> size;  // width, height
  MolangProgram lifetime_value;       // seconds
  ParticleMotion motion;
  EffectTint tint = TintColor{};
  ParticleUv uv;
  float lifetime_bound = 0.0f;  // seconds, an upper bound of every particle's lifetime; >= 0
  std::uint8_t additive = 0;    // material "particles_add"
  std::uint8_t unlit = 1;       // 0 when the document asks for lighting
  ParticleFacing facing = ParticleFacing::rotate_xyz;
};

struct EmitterLifetimeOnce {
  float active_time = 0.0f;
};

struct EmitterLifetimeLooping {
  float active_time = 0.0f;
  float sleep_time = 0.0f;
};

struct EmitterLifetimeExpression {
  MolangProgram activation;
  MolangProgram expiration;
};

using EmitterLifetime =
    std::variant<EmitterLifetimeOnce, EmitterLifetimeLooping, EmitterLifetimeExpression>;

// The active time of a once or looping lifetime; 0 for an expression-driven one.
float emitter_active_time(const EmitterLifetime& lifetime);

enum class SpawnMode : std::uint32_t {
  instant = 0,  // one burst of `count` particles
  steady = 1,   // `rate` particles a second, at most `max_particles` alive
  manual = 2,   // up to `count` particles, spawned only on demand
};

// The 32 bits that hold an instant or manual emitter's count, or a steady emitter's rate.
struct CountOrRate {
  std::uint32_t bits = 0;

  static CountOrRate of_count(std::uint32_t count) { return {count}; }
  static CountOrRate of_rate(float rate) { return {std::bit_cast<std::uint32_t>(rate)}; }
  std::uint32_t count() const { return bits; }
  float rate() const { return std::bit_cast<float>(bits); }

  friend bool operator==(const CountOrRate&, const CountOrRate&) = default;
};

enum class EmitterShapeKind : std::uint8_t {
  point = 0,
  sphere = 1,
  box = 2,
  disc = 3,
  entity_aabb = 4,
};

// Sphere: a = radius. Box: a, b, c = half extents along x, y, z. Disc: a = radius, (b, c, d) =
// plane normal. Fields a kind does not name mean nothing.
struct EmitterShape {
  EmitterShapeKind kind = EmitterShapeKind::point;
  std::uint8_t surface_only = 0;
  float a = 0.0f;
  float b = 0.0f;
  float c = 0.0f;
  float d = 0.0f;
  std::array<float, 3> offset = {0.0f, 0.0f, 0.0f};

  friend bool operator==(const EmitterShape&, const EmitterShape&) = default;
};

// The lifetime of an emitter whose document names none: looping, 10 s on and no sleep.
inline constexpr EmitterLifetimeLooping kDefaultEmitterLifetime{10.0f, 0.0f};

struct EmitterSummary {
  std::string source;  // "file#particle_effect.components"
  EmitterLifetime lifetime = kDefaultEmitterLifetime;
  SpawnMode spawn_mode = SpawnMode::instant;
  CountOrRate count_or_rate;
  std::uint32_t max_particles = 0;  // steady emitters only
  EmitterShape shape;
  std::uint8_t world_space = 1;
};

}  // namespace brisklume
