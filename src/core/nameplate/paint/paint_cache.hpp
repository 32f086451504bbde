#pragma once
// Painted layers kept across frames and wearers: each asset slot keeps a map of the layers it
// drew lately, and the live set keeps one cache for all slots within a byte budget, the layers
// used longest ago leaving first. A lookup never fails: it paints on a miss.
//
//   const std::shared_ptr<const PaintedLayer> painted = cached_painted_layer(
//       slot.painted_layers, registry.paint_cache, registry.frame_counter, asset,
//       {bundle, layout, variant, entry.layer_hashes, layer, frame});
//
// A slot-map hit allocates nothing; so does a shared-cache hit once the slot map has room. A
// layer costing more than the whole budget is painted on every slot-map miss and never enters
// the shared cache. Painted layers hold no palette: variants with one layout share them.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/paint/painted_layer.hpp"
#include "nameplate/place/plate_layout.hpp"

namespace brisklume {

// The bytes of painted layers the live set keeps for all its slots.
inline constexpr std::uint64_t kSharedPaintBudget = 16777216;
// A slot forgets the layers it has not used for this many frames, checked once every
// kPaintedLayerSweepFrames frames.
inline constexpr std::uint64_t kPaintedLayerIdleFrames = 240;
inline constexpr std::uint64_t kPaintedLayerSweepFrames = 64;

struct PaintKey {
  std::uint32_t asset = 0;  // 1-based, as in the live set
  std::uint8_t layer = 0;
  std::uint16_t frame = 0;
  std::uint64_t layout_hash = 0;  // the layer's layout hash; 0 past the layout's list
  auto operator<=>(const PaintKey&) const = default;
};

struct PaintSlotEntry {
  PaintKey key{};
  std::shared_ptr<const PaintedLayer> layer{};
  std::uint64_t stamp = 0;  // the frame counter when last used
};

// A slot's painted layers, ordered by key.
struct PaintSlotMap {
  std::vector<PaintSlotEntry> entries{};
};

// (stamp, key) of the cached layers, oldest first. Stamps only grow, so a list kept in use order
// is ordered by stamp, and a layer used again moves to the end without a search.
using PaintAgeMap = std::list<std::pair<std::uint64_t, PaintKey>>;

struct SharedPaintEntry {
  std::shared_ptr<const PaintedLayer> layer{};
  std::uint64_t stamp = 0;      // the cache's counter when last used
  PaintAgeMap::iterator age{};  // the entry's place in the age map
};

struct SharedPaintCache {
  std::uint64_t budget = kSharedPaintBudget;
  std::uint64_t used = 0;     // the costs of the cached layers
  std::uint64_t counter = 0;  // the source of the stamps
  std::map<PaintKey, SharedPaintEntry> entries{};
  PaintAgeMap ages{};
  std::uint64_t hits = 0;
  std::uint64_t misses = 0;
  std::uint64_t evictions = 0;
};

// What a lookup paints on a miss; the layer hashes are the layout cache entry's.
struct PaintRequest {
  const NameplateBundle& bundle;
  const PlateLayout& layout;
  std::uint16_t variant = 0;
  std::span<const std::uint64_t> layer_hashes{};
  std::uint8_t layer = 0;
  std::uint16_t frame = 0;
};

PaintKey paint_key(std::uint32_t asset, const PaintRequest& request);

// The painted layer of the request, from the slot map, the shared cache or painted now; the slot
// map holds it afterwards, stamped with `stamp`. The handle returned is the slot map's own, so
// reading it costs no count; it stays valid until the slot map next changes (a lookup or a
// sweep of it), and a caller keeping the layer longer copies the handle.
const std::shared_ptr<const PaintedLayer>& cached_painted_layer(PaintSlotMap& slot,
                                                                SharedPaintCache& shared,
                                                                std::uint64_t stamp,
                                                                std::uint32_t asset,
                                                                const PaintRequest& request);

// Drops the slot's layers stamped more than kPaintedLayerIdleFrames before `frame_counter`.
void sweep_painted_layers(PaintSlotMap& slot, std::uint64_t frame_counter);

// Removes every layer of `asset` from the shared cache.
void forget_asset_paint(SharedPaintCache& shared, std::uint32_t asset);

}  // namespace brisklume
