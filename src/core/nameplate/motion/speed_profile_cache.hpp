#pragma once
// The speed profiles an asset's walkers read, kept between frames so that a speed track is
// sampled once per phase rather than every frame. One-shot profiles are start-based and keyed by
// the phase of their start within the layer step; every other source's are cyclic. Entries are
// only ever replaced: the one used longest ago makes room once the cache is full.
//
//   const std::size_t entry = cached_speed_profile(slot.speed_profiles, registry.frame_counter,
//       instance.start, instance.source.kind, *track.speed, layer, step, bundle.loop_frames);
//   const SpeedProfile& profile = slot.speed_profiles.entries[entry].profile;
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "nameplate/motion/animation_source.hpp"
#include "nameplate/motion/speed_profile.hpp"

namespace brisklume {

inline constexpr std::size_t kSpeedProfileCacheEntries = 64;

struct SpeedProfileKey {
  bool start_based = false;
  std::int64_t phase = 0;          // start mod max(step, 1); 0 for cyclic profiles
  const TrackKey* keys = nullptr;  // the key list's identity: the bundle keeps it in place
  std::size_t key_count = 0;
  std::size_t layer = 0;
  bool operator==(const SpeedProfileKey&) const = default;
};

struct SpeedProfileEntry {
  SpeedProfileKey key{};
  SpeedProfile profile{};
  std::uint64_t stamp = 0;  // the frame counter of its last use
};

struct SpeedProfileCache {
  std::vector<SpeedProfileEntry> entries{};  // at most kSpeedProfileCacheEntries
};

// The index of the profile in `cache.entries`, built on a miss. A start-based profile's start is
// set to ceil(start / max(step, 1)) of this start before it is returned: starts of one phase
// share the steps' speeds and differ only in their first step.
std::size_t cached_speed_profile(SpeedProfileCache& cache, std::uint64_t frame_counter,
                                 std::int64_t start, AnimationSourceKind kind,
                                 std::span<const TrackKey> keys, std::size_t layer,
                                 std::uint16_t step, std::uint16_t loop_frames);

}  // namespace brisklume
