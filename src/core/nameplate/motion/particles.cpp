/*
 * Works out the live particles of one emitter for one frame, afresh from the seed, the layer, the
 * release and the age, with no state kept between frames. spawn_frame_particles goes through the
 * steady slots first and the bursts second. Both derive a seed per particle and pass it with an
 * age to simulate_particle, which drops particles that are not alive and packs the others into the
 * output. The properties of a particle come from numbered draws on its seed, so the same inputs
 * give the same path again. One count in ParticleCall caps both sources together.
 */
#include "nameplate/motion/particles.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "nameplate/place/corner_radii.hpp"
#include "util/hash.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

// These constants feed the mixing of the keys and draws below, so changing one moves and restyles
// the particles of existing seeds. The products wrap in 64 bits, which is well defined for
// unsigned numbers.
constexpr std::uint64_t kParticleGamma = kSplitMix64Gamma;
constexpr std::uint64_t kParticleGamma2 = kSplitMix64Gamma * 2;
constexpr std::uint64_t kParticleGamma3 = kSplitMix64Gamma * 3;

// The key tags that keep the steady slots' and the bursts' keys of one emitter apart.
constexpr std::uint64_t kParticleSteadyTag = 9;
constexpr std::uint64_t kParticleBurstTag = 10;

struct ParticleFrameSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// What one spawn_frame_particles call shares among its particles.
struct ParticleCall {
  // The members are references and a span, so a ParticleCall must not outlive the arguments of the
  // call that made it.
  const EmitterLayer& emitter;
  std::span<const SpriteSheet> sheets;
  const SpawnBox& box;
  ParticleFrameSize largest;
  std::uint8_t layer;
  // Particles added by this call alone; out may already hold others, which do not count towards
  // the cap.
  std::uint32_t placed;
  std::vector<ParticleWord>& out;
};

std::uint64_t particle_emitter_key(std::uint64_t seed, std::uint8_t layer, std::uint64_t tag) {
  // Multiplying the layer by 256 keeps it clear of the small tag: layer 2 with tag 9 adds 521, a
  // sum no other layer and tag pair here reaches.
  return splitmix64_mix(splitmix64_mix(seed + kParticleGamma) ^
                        (kParticleGamma2 + tag + 256 * std::uint64_t{layer}));
}

ParticleFrameSize particle_largest_frame(const EmitterLayer& emitter,
                                         std::span<const SpriteSheet> sheets) {
  ParticleFrameSize largest{};
  for (std::uint16_t sprite : emitter.sprites) {
    const bool known = sprite < sheets.size();
    // A sprite without a sheet counts as 1 by 1 pixel.
    largest.width = std::max<std::int64_t>(largest.width, known ? sheets[sprite].frame_width : 1);
    largest.height =
        std::max<std::int64_t>(largest.height, known ? sheets[sprite].frame_height : 1);
  }
  return largest;
}

std::int64_t particle_sheet_frames(std::span<const SpriteSheet> sheets, std::uint16_t sprite) {
  if (sprite >= sheets.size()) return 1;
  // At least 1, because simulate_particle takes the age modulo this number.
  return std::max<std::int64_t>(static_cast<std::int64_t>(sheets[sprite].frames.size()), 1);
}

// low + a draw within [low, high], or low when the range is empty or reversed.
std::int64_t particle_in_range(std::uint64_t seed, std::uint64_t draw, std::int64_t low,
                               std::int64_t high) {
  if (high <= low) return low;
  const auto width = static_cast<std::uint64_t>(high - low) + 1;
  return low + static_cast<std::int64_t>(particle_draw(seed, draw) % width);
}

// A draw below `length`, or 0 when fewer than two positions exist.
std::int64_t particle_pick(std::uint64_t seed, std::uint64_t draw, std::int64_t length) {
  if (length < 2) return 0;
  return static_cast<std::int64_t>(particle_draw(seed, draw) % static_cast<std::uint64_t>(length));
}

struct ParticleSpawnPoint {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

// Picks a point on the box's outline by unrolling it into one line: along y0, down x1, back along
// y1, then up x0. A box of 10 by 4 at the origin has 28 positions: 12 gives (10, 2), 20 gives (4,
// 4) and 25 gives (0, 3). A box without extent yields its corner.
ParticleSpawnPoint particle_border_walk(const SpawnBox& box, std::uint64_t seed) {
  const std::int64_t width = std::int64_t{box.x1} - box.x0;
  const std::int64_t height = std::int64_t{box.y1} - box.y0;
  const std::int64_t half_walk = width + height;
  const std::int64_t t =
      half_walk > 0 ? static_cast<std::int64_t>(particle_draw(seed, kParticleDrawPosition) %
                                                static_cast<std::uint64_t>(2 * half_walk))
                    : 0;
  if (t < width) return {box.x0 + t, box.y0};
  if (t < half_walk) return {box.x1, box.y0 + (t - width)};
  if (t < half_walk + width) return {box.x1 - (t - half_walk), box.y1};
  return {box.x0, box.y1 - (t - half_walk - width)};
}

ParticleSpawnPoint particle_spawn_point(const ParticleCall& call, std::uint64_t seed) {
  const SpawnBox& box = call.box;
  switch (call.emitter.shape) {
    case SpawnShape::point:
      return {box.anchor_x, box.anchor_y};
    case SpawnShape::line: {
      const bool across =
          call.emitter.edge == PlateEdge::top || call.emitter.edge == PlateEdge::bottom;
      const std::int64_t length =
          across ? std::int64_t{box.x1} - box.x0 : std::int64_t{box.y1} - box.y0;
      const std::int64_t t = particle_pick(seed, kParticleDrawPosition, length);
      switch (call.emitter.edge) {
        case PlateEdge::top:
          return {box.x0 + t, box.y0};
        case PlateEdge::bottom:
          return {box.x0 + t, box.y1};
        case PlateEdge::left:
          return {box.x0, box.y0 + t};
        case PlateEdge::right:
          // The right edge leaves the switch for the return below it, which also gives the
          // function a result on that path.
          break;
      }
      return {box.x1, box.y0 + t};
    }
    case SpawnShape::area: {
      // The row must be drawn first, since the corner insets depend on it. It has its own draw
      // number, so the column does not follow from the row.
      const std::int64_t row =
          box.y0 + particle_pick(seed, kParticleDrawRow, std::int64_t{box.y1} - box.y0);
      CornerInsets insets{};
      if (box.corners != 0) {
        insets = corner_insets(box.corners, WidePlateRect{box.x0, box.y0, box.x1, box.y1}, row);
      }
      // Only the part between the insets is drawn from: a width of 40 with insets of 3 on both
      // sides leaves 34 positions, 3 to 36. A span below 2 puts the particle at the left inset.
      const std::int64_t span = std::int64_t{box.x1} - box.x0 - insets.left - insets.right;
      return {box.x0 + insets.left + particle_pick(seed, kParticleDrawPosition, span), row};
    }
    case SpawnShape::border:
      break;
  }
  if (!box.outline) return particle_border_walk(box, seed);
  const std::vector<RoutePoint>& points = box.outline->points;
  RoutePoint at{};
  if (!points.empty()) {
    at = points[static_cast<std::size_t>(
        particle_pick(seed, kParticleDrawPosition, static_cast<std::int64_t>(points.size())))];
  }
  // simulate_particle later takes off half of the particle's own frame. A sprite of the largest
  // size thus gets its corner at the outline point, and a smaller one shares its centre: widths 16
  // and 8 shift x by 8 - 4 = 4.
  return {at.x + call.largest.width / 2, at.y + call.largest.height / 2};
}

// (a * (a * gravity + 2 * speed) + 256) >> 9 in 1/256 pixel, as whole pixels in 32 bits.
std::int32_t particle_travel(std::int64_t age, std::int64_t gravity, std::int64_t speed) {
  const std::int64_t inner = saturating_add(saturating_mul(age, gravity), saturating_mul(2, speed));
  // Adding 256, half of 512, rounds to the nearest pixel. Age 10, gravity 2 and speed 256 give 10
  // * (20 + 512) = 5320, then 5576 >> 9 = 10.
  return saturate_cast<std::int32_t>(saturating_add(saturating_mul(age, inner), 256) >> 9);
}

std::uint8_t particle_alpha(const EmitterLayer& emitter, std::int64_t age, std::int64_t life) {
  if (!emitter.has_fade) return 255;
  const std::int64_t start =
      saturate_cast<std::int64_t>(std::floor(static_cast<double>(life) * emitter.fade_after));
  if (age < start) return 255;
  const std::int64_t steps = std::max<std::int64_t>(emitter.fade_steps, 1);
  const std::int64_t q = saturating_mul(saturating_add(saturating_sub(age, start), 1), steps) /
                         std::max<std::int64_t>(saturating_sub(life, start), 1);
  // The first fading frame already shows step 1, even where q is 0. With life 20, fade_after 0.5,
  // 4 steps and fade_to 55 the fade starts at age 10: alpha is 205 there, 155 at age 14 and 55 at
  // age 19.
  const std::int64_t step = q > 0 ? std::min(q, steps) : 1;
  return static_cast<std::uint8_t>(255 - ((255 - std::int64_t{emitter.fade_to}) * step) / steps);
}

// False when the cap was already reached; true otherwise, alive or not.
bool simulate_particle(ParticleCall& call, std::uint64_t seed, std::int64_t age) {
  // Tested before the age, so that a full call stops its callers at once instead of going through
  // the remaining seeds.
  if (call.placed >= kMaxParticlesPerCall) return false;
  const EmitterLayer& emitter = call.emitter;
  const std::int64_t life =
      particle_in_range(seed, kParticleDrawLifetime, emitter.lifetime_min, emitter.lifetime_max);
  // Past this line life is at least 1 and age lies below it, which the divisions by life and the
  // frame choice rely on.
  if (age < 0 || age >= life) return true;

  const std::int64_t speed_x =
      particle_in_range(seed, kParticleDrawSpeedX, emitter.velocity_x.first,
                        emitter.velocity_x.second) +
      emitter.drift.first;
  const std::int64_t speed_y =
      particle_in_range(seed, kParticleDrawSpeedY, emitter.velocity_y.first,
                        emitter.velocity_y.second) +
      emitter.drift.second;

  // The packed frame number counts through the emitter's sprites laid end to end, in list order.
  // With sheets of 3, 5 and 2 frames, pick 2 has base 8, so its second frame is number 9.
  // Reordering the sprites therefore renumbers the frames.
  std::size_t pick = 0;
  std::int64_t base = 0;
  if (emitter.sprites.size() >= 2) {
    pick = particle_draw(seed, kParticleDrawSprite) % emitter.sprites.size();
    for (std::size_t i = 0; i < pick; ++i)
      base += particle_sheet_frames(call.sheets, emitter.sprites[i]);
  }
  std::int64_t frames = 1;
  std::int64_t half_w = 0;
  std::int64_t half_h = 0;
  // An unknown sprite keeps one frame and no half size, matching the single frame it adds to the
  // base of later sprites.
  if (!emitter.sprites.empty() && emitter.sprites[pick] < call.sheets.size()) {
    const SpriteSheet& sheet = call.sheets[emitter.sprites[pick]];
    frames = particle_sheet_frames(call.sheets, emitter.sprites[pick]);
    half_w = sheet.frame_width / 2;
    half_h = sheet.frame_height / 2;
  }
  // Either spreads the frames over the lifetime or repeats them, one per frame of age: with 4
  // frames, life 20 and age 13 the first gives 52 / 20 = 2, the second 13 % 4 = 1.
  const std::int64_t frame =
      emitter.frames == ParticleFrames::life ? (frames * age) / life : age % frames;

  const ParticleSpawnPoint spawn = particle_spawn_point(call, seed);
  // Sums in 32 bits that wrap, taken in unsigned arithmetic.
  auto x = static_cast<std::uint32_t>(spawn.x - half_w + emitter.offset.x);
  auto y = static_cast<std::uint32_t>(spawn.y - half_h + emitter.offset.y);
  x += static_cast<std::uint32_t>(particle_travel(age, emitter.gravity.first, speed_x));
  y += static_cast<std::uint32_t>(particle_travel(age, emitter.gravity.second, speed_y));

  if (emitter.has_wobble) {
    const std::int64_t period = emitter.wobble_period;
    const std::int64_t phase = particle_pick(seed, kParticleDrawWobble, period);
    const std::int64_t cycle = period >= 2 ? period : 1;
    const std::int64_t j = (phase + age) % cycle;
    // A triangle wave from -cycle to cycle: with a cycle of 8, j = 0, 2, 4 and 6 give -8, 0, 8 and
    // 0, so the shift swings between -wobble and +wobble. A period below 2 leaves a constant shift
    // of -wobble.
    const std::int64_t tri = cycle - 2 * std::abs(2 * j - cycle);
    x += static_cast<std::uint32_t>((std::int64_t{emitter.wobble_x} * tri) / cycle);
    y += static_cast<std::uint32_t>((std::int64_t{emitter.wobble_y} * tri) / cycle);
  }

  call.out.push_back(
      ParticleWord::pack(saturate_cast<std::int16_t>(static_cast<std::int32_t>(x)),
                         saturate_cast<std::int16_t>(static_cast<std::int32_t>(y)),
                         static_cast<std::uint16_t>(std::min<std::int64_t>(base + frame, 65535)),
                         call.layer, particle_alpha(emitter, age, life)));
  ++call.placed;
  return true;
}

// False once the cap stops the call.
bool particle_steady_slots(ParticleCall& call, std::uint64_t seed, std::int64_t now,
                           std::int64_t longest) {
  const EmitterLayer& emitter = call.emitter;
  const std::int64_t every = std::max<std::int64_t>(emitter.every, 1);
  const std::int64_t jitter = emitter.jitter;
  // The oldest slot that can still show a particle, given the largest delay and the longest life.
  // At frame 100 with jitter 5, longest 20 and every 10 the slots are 8 to 10. Near frame 0 the
  // first slot is negative, so the stream is already running when the clock starts.
  const std::int64_t first = floor_div(now - jitter - longest, every) + 1;
  const std::int64_t last = floor_div(now, every);
  if (first > last || emitter.count == 0) return true;
  const std::uint64_t key = particle_emitter_key(seed, call.layer, kParticleSteadyTag);
  for (std::int64_t slot = first; slot <= last; ++slot) {
    // The key depends on the slot number and not on the current frame, so a particle keeps its
    // seed while only its age grows.
    const std::uint64_t slot_key =
        splitmix64_mix(key ^ (static_cast<std::uint64_t>(slot) + kParticleGamma3));
    for (std::uint64_t i = 0; i < emitter.count; ++i) {
      const std::uint64_t particle = particle_draw(slot_key, i);
      // The modulus is jitter + 1, so the delay runs from 0 to jitter inclusive. A particle still
      // waiting has a negative age and is skipped.
      const std::int64_t delay =
          jitter > 0 ? static_cast<std::int64_t>(particle_draw(particle, kParticleDrawJitter) %
                                                 static_cast<std::uint64_t>(jitter + 1))
                     : 0;
      if (!simulate_particle(call, particle, now - slot * every - delay)) return false;
    }
  }
  return true;
}

// The bursts before `index` that fired at the same frame: the list's own order, sorted or not.
std::uint64_t particle_burst_repeat(std::span<const ParticleBurst> bursts, std::size_t index) {
  // Gives bursts of the same frame different keys: for frames 30, 12, 30 the last one gets 1.
  // Callers must keep such bursts in the same order from frame to frame, or their particles swap
  // seeds.
  std::uint64_t repeat = 0;
  for (std::size_t i = 0; i < index; ++i) repeat += bursts[i].frame == bursts[index].frame;
  return repeat;
}

void particle_bursts(ParticleCall& call, std::uint64_t seed, std::uint64_t now,
                     std::int64_t longest, std::span<const ParticleBurst> bursts) {
  const std::uint64_t key = particle_emitter_key(seed, call.layer, kParticleBurstTag);
  for (std::size_t i = 0; i < bursts.size(); ++i) {
    // A burst after `now` has a huge unsigned age and is skipped with the expired ones.
    const std::uint64_t age = now - bursts[i].frame;
    if (age >= static_cast<std::uint64_t>(longest) || bursts[i].count == 0) continue;
    const std::uint64_t frame_key = splitmix64_mix((bursts[i].frame + kParticleGamma3) ^ key);
    const std::uint64_t burst_key =
        splitmix64_mix(splitmix64_mix(frame_key + kParticleGamma) ^
                       (kParticleGamma2 + particle_burst_repeat(bursts, i)));
    for (std::uint64_t j = 0; j < bursts[i].count; ++j) {
      const std::uint64_t particle = splitmix64_mix(burst_key ^ (kParticleGamma3 + j));
      // The cast cannot change the age, which is below longest here.
      if (!simulate_particle(call, particle, static_cast<std::int64_t>(age))) return;
    }
  }
}

}  // namespace

// A pure function of seed and draw number, not a running generator: leaving out a draw, as for an
// emitter with one sprite, does not shift the others.
std::uint64_t particle_draw(std::uint64_t seed, std::uint64_t draw) {
  return splitmix64_mix(
      splitmix64_mix(splitmix64_mix(seed + kParticleGamma) ^ (kParticleGamma2 + draw)) ^
      kParticleGamma3);
}

void spawn_frame_particles(const EmitterLayer& emitter, std::span<const SpriteSheet> sheets,
                           std::uint8_t layer, const SpawnBox& box, std::uint64_t seed,
                           std::uint64_t frame, std::span<const ParticleBurst> bursts,
                           std::vector<ParticleWord>& out) {
  ParticleCall call{emitter, sheets, box, particle_largest_frame(emitter, sheets), layer, 0, out};
  const std::int64_t longest = std::max<std::int64_t>(emitter.lifetime_max, 1);
  // Frames past the signed range stop there; no slot arithmetic below can then overflow.
  const std::int64_t now = saturate_cast<std::int64_t>(frame);
  // Steady particles take their places first; when they reach the cap, the bursts of this frame
  // are left out.
  if (emitter.has_rate && !particle_steady_slots(call, seed, now, longest)) return;
  particle_bursts(call, seed, frame, longest, bursts);
}

}  // namespace brisklume
