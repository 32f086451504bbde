#pragma once
// Particle quads: every live particle of a particle effect is recomputed each frame from the
// effect engine's instance times, seeds and the effect's compiled description; nothing of a
// particle is stored. A particle's spawn time and random numbers depend only on its instance and
// spawn number, so it reappears frame after frame where its motion puts it at its age.
//
//   draw_particle_effect({set, effect, texture, wearer, view}, sink, scratch);
//
// Every Molang evaluation of a particle gets a fresh budget of kParticleEvalSteps, so a
// particle's look depends neither on draw order nor on other wearers, and two draws of one
// frame give the same quads bit for bit.
#include <array>
#include <cstdint>
#include <span>

#include "effects/draw/effect_geometry.hpp"
#include "effects/read/particle_effect.hpp"
#include "molang/eval_scope.hpp"

namespace brisklume {

inline constexpr std::uint32_t kParticleEvalSteps = 4000;
// Most spawn numbers (or burst cycles) past the first that one instance looks at per draw.
inline constexpr std::int64_t kMostSpawnSteps = 4096;
// Most particles of one burst that are drawn.
inline constexpr std::uint32_t kMostBurstParticles = 4096;

// The seeds of one wearer's effects, from its 64-bit effect seed.
struct ParticleSeedBases {
  std::uint64_t cycle = 0;
  std::uint64_t instance = 0;
  std::uint64_t particle = 0;

  static ParticleSeedBases of(std::uint64_t seed);
};

// fin((k + constant) XOR base), k a whole number taken as signed 64 bits (saturating; NaN 0).
std::uint64_t derived_seed(double k, std::uint64_t base);

// A uniform number in [0, 1) from a 64-bit state and a salt.
float uniform_random(std::uint64_t state, std::uint64_t salt);

// The random state of particle `spawn` of entry `entry` (spawn all ones: its emitter's).
std::uint64_t particle_state(std::uint64_t seed, std::size_t entry, std::uint64_t spawn);

// The outward unit direction of a shape position; a random one for the centre.
Vec3 emission_direction(Vec3 shape_position, EmitterShapeKind kind, std::uint64_t state);

// Velocity, acceleration and drag of a dynamic particle, evaluated at spawn.
struct ParticleMotionValues {
  Vec3 shape_position{};
  Vec3 velocity{};
  Vec3 acceleration{};
  float drag = 0.0f;
};

// The two factors of dv/dt = a - k v: offset(t) = v0 c0 + a c1.
std::array<float, 2> drag_factors(float drag, float age);

// The motion part of the position in the emitter's frame at `age` (dynamic motion).
Vec3 particle_motion_offset(const ParticleMotionValues& motion, float age);

// Writes the quads of every live particle of the input's particle effect. `scratch` is the
// evaluator's working memory, lent for the call.
void draw_particle_effect(const EffectDrawInput& input, EffectQuadSink& sink, MolangScope& scratch);

}  // namespace brisklume
