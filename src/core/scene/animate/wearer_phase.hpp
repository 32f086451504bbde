#pragma once
// The numbers a wearer's animation step derives from its seed wearer, never drawn: its hash, the
// phase at which a throttled wearer re-animates, the update tick, the time bucket of Molang's
// random functions and each slot's random seed.
//
//   const std::uint64_t h = wearer_hash(seed_wearer_of(store.seed_aliases, wearer));
//   const std::int64_t tick = update_tick(scene.clock, wearer_phase(h));
//
// Wearers that share a seed wearer share all of them, so they move alike; different wearers
// spread their updates over the tenth of a second.
#include <cstdint>

namespace brisklume {

// Updates per second of a throttled wearer.
inline constexpr double kThrottledUpdatesPerSecond = 10.0;
// Buckets per second of the random functions' time word.
inline constexpr double kMolangTimeBucketsPerSecond = 20.0;

std::uint64_t wearer_hash(std::uint64_t seed_wearer);

// In [0, 1).
double wearer_phase(std::uint64_t hash);

// floor(10 x clock + phase), saturated; 0 for NaN.
std::int64_t update_tick(double clock, double phase);

// floor(20 x clock); 0 when the clock is not finite.
std::int64_t molang_time_bucket(double clock);

// The first seed word of a slot's Molang evaluations for the wearer.
std::uint64_t slot_random_seed(std::uint64_t slot_seed, std::uint64_t seed_stream,
                               std::uint64_t hash);

}  // namespace brisklume
