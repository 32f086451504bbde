/*
 * Finds a speed profile by key with a linear search, builds it on a miss and stamps the entry with
 * the frame counter, which later decides what is evicted. A later miss may refill the slot or grow
 * the vector, so references into the entries should not be held across calls.
 */
#include "nameplate/motion/speed_profile_cache.hpp"

#include <algorithm>

#include "util/saturate.hpp"

namespace brisklume {
namespace {

std::size_t speed_cache_slot_to_fill(SpeedProfileCache& cache) {
  if (cache.entries.size() < kSpeedProfileCacheEntries) {
    cache.entries.emplace_back();
    return cache.entries.size() - 1;
  }
  // Equal stamps resolve to the lowest index.
  const auto oldest = std::min_element(
      cache.entries.begin(), cache.entries.end(),
      [](const SpeedProfileEntry& a, const SpeedProfileEntry& b) { return a.stamp < b.stamp; });
  return static_cast<std::size_t>(oldest - cache.entries.begin());
}

}  // namespace

std::size_t cached_speed_profile(SpeedProfileCache& cache, std::uint64_t frame_counter,
                                 std::int64_t start, AnimationSourceKind kind,
                                 std::span<const TrackKey> keys, std::size_t layer,
                                 std::uint16_t step, std::uint16_t loop_frames) {
  const std::int64_t length = std::max<std::int64_t>(step, 1);
  SpeedProfileKey key;
  key.start_based = kind == AnimationSourceKind::one_shot;
  // With step 4, starts 10 and 14 both have phase 2 and share an entry.
  key.phase = key.start_based ? nonnegative_mod(start, length) : 0;
  key.keys = keys.data();
  key.key_count = keys.size();
  key.layer = layer;

  std::size_t index = 0;
  while (index < cache.entries.size() && !(cache.entries[index].key == key)) ++index;
  if (index == cache.entries.size()) {
    index = speed_cache_slot_to_fill(cache);
    SpeedProfileEntry& entry = cache.entries[index];
    entry.key = key;
    entry.profile =
        key.start_based
            ? eval_track_keys(keys, step, start)
            : sample_track(keys, static_cast<std::uint32_t>(loop_frames / length), step);
  }
  SpeedProfileEntry& entry = cache.entries[index];
  entry.stamp = frame_counter;
  // Done on hits too, since the entry may hold another start's first step: 3 for start 10, 4 for
  // start 14.
  if (key.start_based) entry.profile.start = saturate_cast<std::uint64_t>(ceil_div(start, length));
  return index;
}

}  // namespace brisklume
