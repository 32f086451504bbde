/*
 * Derives a wearer's timing and random seeds by hashing alone, so equal inputs give equal results
 * and no generator state is kept. wearer_hash comes first; its result feeds both wearer_phase and
 * slot_random_seed.
 */
#include "scene/animate/wearer_phase.hpp"

#include <cmath>

#include "util/hash.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

constexpr std::uint64_t kGamma2 = 2 * kSplitMix64Gamma;  // wrapping
constexpr std::uint64_t kGamma3 = 3 * kSplitMix64Gamma;
constexpr double kTwoToMinus53 = 0x1p-53;

}  // namespace

std::uint64_t wearer_hash(std::uint64_t seed_wearer) {
  return splitmix64_mix(seed_wearer + kSplitMix64Gamma);
}

double wearer_phase(std::uint64_t hash) {
  const std::uint64_t mixed = splitmix64_mix(splitmix64_mix(hash ^ kGamma2) ^ kGamma3);
  // Dropping 11 bits leaves 53, which a double holds exactly, so the largest result stays below 1.
  return static_cast<double>(mixed >> 11) * kTwoToMinus53;
}

// With phase 0.4, clock 1.23 gives floor(12.7) = 12, and the tick becomes 13 at clock 1.26.
std::int64_t update_tick(double clock, double phase) {
  return saturate_cast<std::int64_t>(std::floor(kThrottledUpdatesPerSecond * clock + phase));
}

std::int64_t molang_time_bucket(double clock) {
  if (!std::isfinite(clock)) return 0;
  return saturate_cast<std::int64_t>(std::floor(kMolangTimeBucketsPerSecond * clock));
}

std::uint64_t slot_random_seed(std::uint64_t slot_seed, std::uint64_t seed_stream,
                               std::uint64_t hash) {
  return splitmix64_mix(splitmix64_mix((slot_seed + kGamma2) ^ hash) ^ (seed_stream + kGamma3));
}

}  // namespace brisklume
