#pragma once
// The particles of an emitter layer at one frame, worked out in closed form from the emitter's
// settings, a seed, the frame number and the bursts fired so far: no particle state is kept, so
// any frame can be drawn without the ones before it, and spawn slots before frame 0 already show
// particles at frame 0.
//
//   std::vector<ParticleWord> words;
//   spawn_frame_particles(emitter, bundle.sprites, layer, box, seed, frame, bursts, words);
//
// Positions are fixed point (1/256 pixel) until they are rounded to pixels; every random choice
// is a hash of the particle's seed and a draw number, so nothing random is stored.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "nameplate/format/particle_layer.hpp"
#include "nameplate/place/route.hpp"
#include "nameplate/sprite_sheet.hpp"

namespace brisklume {

// One call places at most this many particles; steady slots come first, then bursts.
inline constexpr std::uint32_t kMaxParticlesPerCall = 64;

// The draw numbers of one particle: each random choice hashes the particle seed with its own.
inline constexpr std::uint64_t kParticleDrawJitter = 1;
inline constexpr std::uint64_t kParticleDrawLifetime = 2;
inline constexpr std::uint64_t kParticleDrawPosition = 3;
inline constexpr std::uint64_t kParticleDrawRow = 4;
inline constexpr std::uint64_t kParticleDrawSpeedX = 5;
inline constexpr std::uint64_t kParticleDrawSpeedY = 6;
inline constexpr std::uint64_t kParticleDrawSprite = 7;
inline constexpr std::uint64_t kParticleDrawWobble = 8;

// The spawn geometry of one emitter at one frame, in the caller's pixel coordinates.
struct SpawnBox {
  std::int32_t x0 = 0;  // random positions stay below x1 and y1; the border walk reaches them
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  std::int32_t anchor_x = 0;  // the point of shape point
  std::int32_t anchor_y = 0;
  // Top-left corners for a sprite of the pool's largest frame, for shape border; none walks
  // the rectangle.
  std::shared_ptr<const Route> outline{};
  std::uint32_t corners = 0;  // radii for shape area, packed as in corner_radii.hpp
};

// A burst fired by an animation event at an absolute frame.
struct ParticleBurst {
  std::uint64_t frame = 0;
  std::uint8_t count = 0;
};

// One live particle: x bits 0-15, y 16-31 (signed, the sprite frame's top-left corner), frame
// 32-47 (into the pool's sheets' frames laid end to end), layer 48-55, alpha 56-63.
struct ParticleWord {
  std::uint64_t bits = 0;

  static ParticleWord pack(std::int16_t x, std::int16_t y, std::uint16_t frame, std::uint8_t layer,
                           std::uint8_t alpha) {
    return ParticleWord{std::uint64_t{static_cast<std::uint16_t>(x)} |
                        std::uint64_t{static_cast<std::uint16_t>(y)} << 16 |
                        std::uint64_t{frame} << 32 | std::uint64_t{layer} << 48 |
                        std::uint64_t{alpha} << 56};
  }
  std::int16_t x() const { return static_cast<std::int16_t>(bits & 0xFFFF); }
  std::int16_t y() const { return static_cast<std::int16_t>((bits >> 16) & 0xFFFF); }
  std::uint16_t frame() const { return static_cast<std::uint16_t>(bits >> 32); }
  std::uint8_t layer() const { return static_cast<std::uint8_t>(bits >> 48); }
  std::uint8_t alpha() const { return static_cast<std::uint8_t>(bits >> 56); }
  bool operator==(const ParticleWord&) const = default;
};

// The random value `draw` of the particle seeded `seed`.
std::uint64_t particle_draw(std::uint64_t seed, std::uint64_t draw);

// Appends to `out` the words of the emitter's particles alive at `frame` (at most
// kMaxParticlesPerCall). `bursts` are sorted by frame; their order decides which particles the
// cap drops. `layer` is copied into each word.
void spawn_frame_particles(const EmitterLayer& emitter, std::span<const SpriteSheet> sheets,
                           std::uint8_t layer, const SpawnBox& box, std::uint64_t seed,
                           std::uint64_t frame, std::span<const ParticleBurst> bursts,
                           std::vector<ParticleWord>& out);

}  // namespace brisklume
