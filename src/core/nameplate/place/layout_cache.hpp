#pragma once
// The placement of every layer for the layouts an asset drew lately: the BodyRects and a 64-bit
// hash per layer that changes when the layer's geometry (or what masks it) changes, so that a
// plate whose size stays the same costs one key search per frame.
//
//   const std::size_t at = layout_cache_entry(slot.layout_cache, bundle, slot.route_cache,
//                                             LayoutKey{layout, variant, bucket}, frame_counter);
//   const LayoutCacheEntry& entry = slot.layout_cache.entries[at];
//
// At most kLayoutCacheEntries; a miss replaces the entry used longest ago (the first of equal
// stamps) in place. Only equality of the hashes means anything.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/place/body_rects.hpp"
#include "nameplate/place/route_cache.hpp"

namespace brisklume {

inline constexpr std::size_t kLayoutCacheEntries = 256;

// The colours behind the text and behind the badge, for one palette identity; the frame step
// fills the list of a layout entry.
struct BackdropEntry {
  std::vector<std::uint32_t> text_colors{};
  std::vector<std::uint32_t> badge_colors{};
  std::uint64_t palette_identity = 0;
  std::uint64_t stamp = 0;
};

// What a layout entry is found by; the frame step supplies the variant and the width bucket.
struct LayoutKey {
  PlateLayout layout{};
  std::uint16_t variant = 0;
  std::uint8_t width_bucket = 0;
};

struct LayoutCacheEntry {
  BodyRects rects{};
  std::vector<std::uint64_t> layer_hashes{};  // one per layer of the bundle
  std::vector<BackdropEntry> backdrops{};
  LayoutKey key{};
  std::uint64_t stamp = 0;
  std::uint32_t id = 0;  // new for every computed entry
};

struct LayoutCache {
  std::vector<LayoutCacheEntry> entries{};
  std::uint32_t ids = 0;  // the id of the latest entry
};

// Mixes the rectangle's four edges, each as the 8 bytes of its 64-bit value, FNV-1a style.
std::uint64_t hash_rect(std::uint64_t hash, const PlateRect& rect);

// Mixes layer `index` placed on `layout` into `hash`: its kind and geometry, and with
// `with_flag` the flag a flag-filled body draws for `variant`.
std::uint64_t layer_layout_hash(std::uint64_t hash, const NameplateBundle& bundle,
                                std::size_t index, const PlateLayout& layout, std::uint16_t variant,
                                bool with_flag);

// The index of the entry for `key`, computed on a miss; the entry's stamp becomes `stamp`.
std::size_t layout_cache_entry(LayoutCache& cache, const NameplateBundle& bundle,
                               RouteCache& routes, const LayoutKey& key, std::uint64_t stamp);

}  // namespace brisklume
