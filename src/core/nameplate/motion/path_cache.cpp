/*
 * Finds a layer's route and motion plan by a linear search over the cached entries, and builds
 * both on a miss. The route comes first because the plan is measured on it. Stamps come from the
 * caller and decide which entry a full cache gives up.
 */
#include "nameplate/motion/path_cache.hpp"

#include <algorithm>

#include "nameplate/format/layer_entry.hpp"
#include "nameplate/place/layer_route.hpp"

namespace brisklume {

bool path_motion_key_equal(const PathMotionKey& a, const PathMotionKey& b) {
  return a.layer == b.layer && a.rect == b.rect && a.sprite_size == b.sprite_size &&
         plate_layout_equal(a.layout, b.layout);
}

// The path, body and timing are not part of the key: a hit returns the stored plan whatever these
// arguments hold, so they must stay fixed per layer index for one cache.
std::size_t path_motion_from_cache(PathMotionCache& cache, const PathMotionKey& key,
                                   std::uint64_t stamp, const PathSpec& path, const BodyLayer* body,
                                   std::uint16_t loop_frames, std::uint16_t layer_step) {
  std::vector<PathMotionEntry>& entries = cache.entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (path_motion_key_equal(entries[i].key, key)) {
      entries[i].stamp = stamp;
      return i;
    }
  }
  Route route = layer_route(path, key.rect, key.layout, body,
                            static_cast<std::uint16_t>(key.sprite_size & 0xFFFF),
                            static_cast<std::uint16_t>(key.sprite_size >> 16));
  PathMotion motion = plan_path_motion(path, route, steps_per_loop(loop_frames, layer_step));
  PathMotionEntry built{std::move(route), std::move(motion), stamp, key};
  if (entries.size() < kPathMotionCacheEntries) {
    entries.push_back(std::move(built));
    return entries.size() - 1;
  }
  // The cache is full here, so there is an entry to find; of equal stamps the lowest index goes.
  const auto oldest = std::min_element(
      entries.begin(), entries.end(),
      [](const PathMotionEntry& a, const PathMotionEntry& b) { return a.stamp < b.stamp; });
  *oldest = std::move(built);
  return static_cast<std::size_t>(oldest - entries.begin());
}

}  // namespace brisklume
