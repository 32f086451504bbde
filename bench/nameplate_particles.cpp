// The particles of one emitter-frame, appended to a list the caller reuses.
//
// A steady emitter (every 1, count 32, lifetimes 1..240: most of a slot's particles have died
// before the slot is old) and a burst-heavy one (no rate, 20 bursts of 64 over the last 200
// frames, lifetimes 1..240), each over an area of 100 x 20, one seed per wearer. Both stop at the
// cap of 64 particles. The floor visits the same candidates in the same order, stopping at the
// same 64th live one, with only the two draws every candidate needs: its seed and its lifetime.
// Goal: at most 1.5x for the steady emitter; the burst-heavy ratio is reported.
//
// Counters: the times per emitter-frame in microseconds, their ratio, the candidates visited per
// call, and the allocations of a steady call, which must be 0.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "allocation_count.hpp"
#include "in_turns.hpp"
#include "nameplate/motion/particles.hpp"
#include "util/hash.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

constexpr std::uint64_t kParticleFrame = 1000;
constexpr std::uint64_t kParticleSeeds = 256;
constexpr std::uint8_t kParticleLayer = 2;
constexpr int kCallsPerTurn = 16;

EmitterLayer busy_emitter(bool steady) {
  EmitterLayer emitter;
  emitter.sprites = {0};
  emitter.has_rate = steady;
  emitter.every = 1;
  emitter.count = 32;
  emitter.lifetime_min = 1;
  emitter.lifetime_max = 240;
  emitter.velocity_x = {-256, 256};
  emitter.velocity_y = {-512, 0};
  emitter.gravity = {0, 8};
  emitter.shape = SpawnShape::area;
  emitter.has_fade = true;
  emitter.fade_after = 0.5;
  return emitter;
}

std::vector<ParticleBurst> twenty_bursts() {
  std::vector<ParticleBurst> bursts;
  for (std::uint64_t i = 0; i < 20; ++i) bursts.push_back({kParticleFrame - 200 + 10 * i, 64});
  return bursts;
}

std::uint64_t particle_key(std::uint64_t seed, std::uint64_t tag) {
  return splitmix64_mix(splitmix64_mix(seed + kSplitMix64Gamma) ^
                        (2 * kSplitMix64Gamma + tag + 256 * kParticleLayer));
}

struct FloorCount {
  std::uint64_t candidates = 0;
  std::uint64_t sum = 0;
};

// One candidate of the floor: its two draws, and whether it lives at `age`.
bool floor_candidate(FloorCount& count, std::uint64_t key, std::uint64_t i, std::int64_t age) {
  const std::uint64_t seed = particle_draw(key, i);
  const auto life = static_cast<std::int64_t>(1 + particle_draw(seed, kParticleDrawLifetime) % 240);
  ++count.candidates;
  count.sum += seed;
  return age >= 0 && age < life;
}

FloorCount floor_steady(std::uint64_t seed) {
  FloorCount count;
  const std::uint64_t key = particle_key(seed, 9);
  const auto now = static_cast<std::int64_t>(kParticleFrame);
  std::uint32_t alive = 0;
  for (std::int64_t slot = now - 240 + 1; slot <= now; ++slot) {
    const std::uint64_t slot_key =
        splitmix64_mix(key ^ (static_cast<std::uint64_t>(slot) + 3 * kSplitMix64Gamma));
    for (std::uint64_t i = 0; i < 32; ++i) {
      if (alive == kMaxParticlesPerCall) return count;
      alive += floor_candidate(count, slot_key, i, now - slot);
    }
  }
  return count;
}

FloorCount floor_bursts(std::uint64_t seed, const std::vector<ParticleBurst>& bursts) {
  FloorCount count;
  const std::uint64_t key = particle_key(seed, 10);
  std::uint32_t alive = 0;
  for (const ParticleBurst& burst : bursts) {
    const std::uint64_t burst_key = splitmix64_mix((burst.frame + 3 * kSplitMix64Gamma) ^ key);
    for (std::uint64_t j = 0; j < burst.count; ++j) {
      if (alive == kMaxParticlesPerCall) return count;
      alive += floor_candidate(count, burst_key, j,
                               static_cast<std::int64_t>(kParticleFrame - burst.frame));
    }
  }
  return count;
}

void run_particles(benchmark::State& state, bool steady) {
  const EmitterLayer emitter = busy_emitter(steady);
  SpriteSheet sheet;
  sheet.loaded = true;
  sheet.frames.resize(4);
  sheet.frame_width = 5;
  sheet.frame_height = 5;
  const std::vector<SpriteSheet> sheets = {sheet};
  const SpawnBox box{.x0 = 0, .y0 = 0, .x1 = 100, .y1 = 20};
  const std::vector<ParticleBurst> bursts = steady ? std::vector<ParticleBurst>{} : twenty_bursts();

  std::vector<ParticleWord> words;
  words.reserve(kMaxParticlesPerCall);
  std::uint64_t seed = 0;
  std::uint64_t sum = 0;
  const auto ours = [&] {
    words.clear();
    spawn_frame_particles(emitter, sheets, kParticleLayer, box, seed, kParticleFrame, bursts,
                          words);
    sum += words.size() + words.back().bits;
    seed = (seed + 1) % kParticleSeeds;
  };
  std::uint64_t floor_seed = 0;
  std::uint64_t candidates = 0;
  const auto floor = [&] {
    const FloorCount count = steady ? floor_steady(floor_seed) : floor_bursts(floor_seed, bursts);
    sum += count.sum;
    candidates += count.candidates;
    floor_seed = (floor_seed + 1) % kParticleSeeds;
  };
  const std::uint64_t allocations = bench::steady_allocations(ours);
  const bench::TurnTimes times = bench::time_in_turns(state, kCallsPerTurn, ours, floor);
  benchmark::DoNotOptimize(sum);
  bench::set_turn_counters(state, times, "ours_us", "floor_us");
  state.counters["candidates"] =
      static_cast<double>(candidates) / (static_cast<double>(state.iterations()) * kCallsPerTurn);
  state.counters["allocs_per_call"] = static_cast<double>(allocations);
}

void BM_SteadyEmitter(benchmark::State& state) {
  run_particles(state, true);
}
void BM_BurstEmitter(benchmark::State& state) {
  run_particles(state, false);
}

BENCHMARK(BM_SteadyEmitter);
BENCHMARK(BM_BurstEmitter);

}  // namespace
}  // namespace brisklume
