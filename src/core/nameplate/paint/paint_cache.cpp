/*
 * Looks a painted layer up first in the slot's own sorted entries, then in the shared cache, and
 * paints only when both miss. Shared entries and their ages refer to each other, by iterator one
 * way and by key the other, so the two are added and removed together, with the used cost kept in
 * step.
 */
#include "nameplate/paint/paint_cache.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "nameplate/paint/paint_layers.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

// Needs the entries sorted by key; for an absent key the result is the place where inserting keeps
// them sorted.
std::vector<PaintSlotEntry>::iterator slot_paint_position(PaintSlotMap& slot, const PaintKey& key) {
  return std::lower_bound(
      slot.entries.begin(), slot.entries.end(), key,
      [](const PaintSlotEntry& entry, const PaintKey& wanted) { return entry.key < wanted; });
}

// A shared-cache hit becomes the newest entry; its node of the age map moves to the end.
void refresh_shared_paint(SharedPaintCache& shared, SharedPaintEntry& entry) {
  entry.stamp = shared.counter;
  entry.age->first = entry.stamp;
  shared.ages.splice(shared.ages.end(), shared.ages, entry.age);
  ++shared.hits;
}

void evict_oldest_paint(SharedPaintCache& shared) {
  const auto oldest = shared.ages.begin();
  const auto entry = shared.entries.find(oldest->second);
  shared.used -= entry->second.layer->cost;
  shared.entries.erase(entry);
  shared.ages.erase(oldest);
  ++shared.evictions;
}

void keep_shared_paint(SharedPaintCache& shared, const PaintKey& key,
                       const std::shared_ptr<const PaintedLayer>& layer) {
  // A layer above the whole budget would push out every other entry and then itself, so only the
  // slot keeps it.
  if (layer->cost > shared.budget) return;
  const std::uint64_t stamp = ++shared.counter;
  const auto age = shared.ages.emplace(shared.ages.end(), stamp, key);
  shared.entries.insert_or_assign(key, SharedPaintEntry{layer, stamp, age});
  // The new entry is the newest and fits the budget on its own, so eviction stops before reaching
  // it.
  shared.used += layer->cost;
  while (shared.used > shared.budget && !shared.ages.empty()) evict_oldest_paint(shared);
}

}  // namespace

PaintKey paint_key(std::uint32_t asset, const PaintRequest& request) {
  // The key holds neither layout nor variant: requests that differ only in those share a painting
  // unless their layer hashes differ.
  const std::uint64_t hash =
      request.layer < request.layer_hashes.size() ? request.layer_hashes[request.layer] : 0;
  return {asset, request.layer, request.frame, hash};
}

// The returned reference points into the slot's vector and lasts only until entries are next
// inserted or erased.
const std::shared_ptr<const PaintedLayer>& cached_painted_layer(PaintSlotMap& slot,
                                                                SharedPaintCache& shared,
                                                                std::uint64_t stamp,
                                                                std::uint32_t asset,
                                                                const PaintRequest& request) {
  const PaintKey key = paint_key(asset, request);
  auto at = slot_paint_position(slot, key);
  if (at != slot.entries.end() && at->key == key) {
    at->stamp = stamp;
    return at->layer;
  }
  // Each count of a shared handle is an atomic operation in the threaded host: the slot map takes
  // the one count a lookup needs, and the caller reads the slot map's handle.
  ++shared.counter;
  if (const auto found = shared.entries.find(key); found != shared.entries.end()) {
    refresh_shared_paint(shared, found->second);
    return slot.entries.insert(at, PaintSlotEntry{key, found->second.layer, stamp})->layer;
  }
  ++shared.misses;
  auto layer = std::make_shared<const PaintedLayer>(
      paint_layers(request.bundle, request.layer, request.frame, request.layout, request.variant));
  keep_shared_paint(shared, key, layer);
  return slot.entries.insert(at, PaintSlotEntry{key, std::move(layer), stamp})->layer;
}

void sweep_painted_layers(PaintSlotMap& slot, std::uint64_t frame_counter) {
  std::erase_if(slot.entries, [frame_counter](const PaintSlotEntry& entry) {
    // An entry stays through frame stamp + kPaintedLayerIdleFrames and goes on the next sweep
    // after it. Saturating keeps a very late stamp from wrapping round and dropping a fresh entry.
    return saturating_add(entry.stamp, kPaintedLayerIdleFrames) < frame_counter;
  });
}

void forget_asset_paint(SharedPaintCache& shared, std::uint32_t asset) {
  // Relies on keys ordering by asset first, which makes one asset's entries a single run. Slots
  // that already hold such a layer keep their handles.
  const auto first = shared.entries.lower_bound(PaintKey{asset, 0, 0, 0});
  auto end = first;
  while (end != shared.entries.end() && end->first.asset == asset) {
    shared.used -= end->second.layer->cost;
    shared.ages.erase(end->second.age);
    ++end;
  }
  shared.entries.erase(first, end);
}

}  // namespace brisklume
