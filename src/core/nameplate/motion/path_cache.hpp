#pragma once
// The routes and motion plans of an asset's path layers, kept for the layouts drawn lately:
// building them walks every pixel of the route and every step of a keyframed speed, while they
// change only with the plate's layout, the layer's area and the sprite's size. The entry used
// longest ago makes room once the cache is full; a lookup never fails.
//
//   const std::size_t entry = path_motion_from_cache(slot.path_motions, key,
//       registry.frame_counter, path, body, bundle.loop_frames, layer.step);
//   const PathMotion& motion = slot.path_motions.entries[entry].motion;
//
// Indices stay valid until the next lookup that misses: a replaced entry is replaced in place.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "nameplate/format/body_layer.hpp"
#include "nameplate/format/path_layer.hpp"
#include "nameplate/material/uniforms/material_uniforms.hpp"
#include "nameplate/motion/path_motion.hpp"
#include "nameplate/place/plate_layout.hpp"
#include "nameplate/place/route.hpp"

namespace brisklume {

inline constexpr std::size_t kPathMotionCacheEntries = 64;

struct PathMotionKey {
  PlateLayout layout{};
  PlateRect rect{};               // the layer's area, which the route is built over
  std::uint32_t sprite_size = 0;  // width in the low 16 bits, height in the high 16
  std::uint8_t layer = 0;         // the layer index
};

// Field by field, the layouts by plate_layout_equal (the badge position only with a badge).
bool path_motion_key_equal(const PathMotionKey& a, const PathMotionKey& b);

struct PathMotionEntry {
  Route route{};
  PathMotion motion{};
  std::uint64_t stamp = 0;  // the caller's counter at its last use
  PathMotionKey key{};
};

struct PathMotionCache {
  std::vector<PathMotionEntry> entries{};  // at most kPathMotionCacheEntries
};

// The index of the key's entry, stamped with `stamp`. A miss builds the route over the key's
// rectangle, layout and sprite size (`body` is the body layer the path follows, or null) and
// plans it with the layer steps of one loop.
std::size_t path_motion_from_cache(PathMotionCache& cache, const PathMotionKey& key,
                                   std::uint64_t stamp, const PathSpec& path, const BodyLayer* body,
                                   std::uint16_t loop_frames, std::uint16_t layer_step);

}  // namespace brisklume
