/*
 * Keeps the added nameplates in slots, with the wearers, custom colours and CPU renders that
 * belong to them. Adding appends a slot and returns its 1-based index, and the other calls reach a
 * slot through find_nameplate_slot, which gives null once it is removed. Finished renders come
 * back through store_fallback_result, which matches them to their slot by token and makes room in
 * its cache. nameplate_frame_start is to run once a frame, since it moves the counter and the
 * clock that the sweeps measure by.
 */
#include "nameplate/live/nameplate_registry.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "nameplate/live/fallback_ticket.hpp"
#include "nameplate/motion/animation_source.hpp"
#include "util/fault.hpp"

namespace brisklume {
namespace {

// The layer of the first track of the source's animation that gives a layer a speed channel.
std::optional<std::uint8_t> speed_layer(const NameplateAnimation& animation) {
  for (const TargetTrack& track : animation.tracks) {
    if (track.target_kind == TrackTargetKind::layer && has_binding(track)) {
      return track.target_index;
    }
  }
  return std::nullopt;
}

std::vector<std::uint64_t> speed_source_words(const NameplateAnimations& animations) {
  std::vector<std::uint64_t> words;
  for (const AnimationSource& source : collect_animation_refs(animations)) {
    std::uint64_t word = static_cast<std::uint64_t>(source.kind) |
                         std::uint64_t{source.index} << kSpeedSourceIndexShift |
                         std::uint64_t{source.sub_index} << kSpeedSourceSubIndexShift;
    const NameplateAnimation* animation = source_animation(animations, source);
    if (const std::optional<std::uint8_t> layer =
            animation ? speed_layer(*animation) : std::nullopt) {
      // The flag tells a speed on layer 0 from no speed layer at all, as both leave the layer bits
      // zero.
      word |= kSpeedSourceHasLayer | std::uint64_t{*layer} << kSpeedSourceLayerShift;
    }
    // Pushed even when no animation or layer was found, so word i stays with source i.
    words.push_back(word);
  }
  return words;
}

// The record table of a new slot, and whether the store refused the bundle's own record.
std::pair<WearerTableId, bool> register_slot_table(WearerRecordStore& store,
                                                   const WearerRecordCounts& counts) {
  WearerTableRegistration registered = register_wearer_table(store, counts);
  if (const WearerTableId* id = std::get_if<WearerTableId>(&registered)) return {*id, false};
  // Empty counts still give the slot a valid table to release later; if these were refused too,
  // std::get would throw.
  registered = register_wearer_table(store, WearerRecordCounts{});
  return {std::get<WearerTableId>(registered), true};
}

// Removes the least recently used render (the first of equal stamps) by moving the last one into
// its place.
void evict_oldest_render(NameplateAssetSlot& slot, StripStore& strips) {
  // The cache must not be empty, as the oldest entry is dereferenced. Its bytes and strip are
  // given back before the last entry overwrites it.
  std::vector<FallbackCacheEntry>& cache = slot.fallback_cache;
  const auto oldest = std::min_element(
      cache.begin(), cache.end(),
      [](const FallbackCacheEntry& a, const FallbackCacheEntry& b) { return a.stamp < b.stamp; });
  slot.fallback_bytes -= oldest->bytes;
  release_strip(strips, oldest->strip);
  *oldest = cache.back();
  cache.pop_back();
}

bool cache_holds(const NameplateAssetSlot& slot, std::uint64_t key) {
  return std::any_of(slot.fallback_cache.begin(), slot.fallback_cache.end(),
                     [key](const FallbackCacheEntry& entry) { return entry.key == key; });
}

// Keeps the wearers drawn within kNameplateWearerIdleSeconds of the store clock.
void sweep_wearer_map(NameplateRegistry& registry) {
  const double now = registry.wearers.time;
  const double last = registry.last_sweep;
  // The negated comparisons make a clock that went backwards count as due, where a plain
  // difference would put off the sweep until the clock caught up.
  const bool due = !(now >= last) || !(now - last < kNameplateWearerSweepSeconds);
  if (!due) return;
  registry.last_sweep = now;
  std::erase_if(registry.wearer_map, [now](const auto& entry) {
    const double seen = entry.second.last_time;
    // A wearer last seen later than now is dropped as well, so a clock set back leaves no entries
    // that seem fresh for too long.
    return !(now >= seen && now - seen < kNameplateWearerIdleSeconds);
  });
}

}  // namespace

NameplateRegistry new_nameplate_registry() {
  NameplateRegistry registry;
  registry.game_textures = std::make_shared<const JobTextureMap>();
  return registry;
}

std::uint32_t add_nameplate_asset(NameplateRegistry& registry,
                                  std::shared_ptr<const NameplateBundle> bundle) {
  check(bundle != nullptr, "a nameplate asset needs its bundle");
  NameplateAssetSlot slot;
  // Each added asset gets a new token, by which store_fallback_result knows its own renders.
  slot.token = ++registry.token_counter;
  std::tie(slot.wearer_table, slot.disabled) =
      register_slot_table(registry.wearers, bundle->record_counts);
  for (const NameplateVariant& variant : bundle->variants) {
    slot.variant_color_hashes.push_back(hash_custom_colors(variant.colors));
    slot.variant_tone_counts.push_back(slot_tone_counts(*bundle, variant));
  }
  slot.speed_sources = speed_source_words(bundle->animations);
  slot.one_shot_tails = one_shot_tails(*bundle);
  slot.query_values.assign(bundle->expression_names.count(MolangNameTable::kQueries), 0.0);
  // Moved only now, because the lines above still read the bundle.
  slot.bundle = std::move(bundle);
  registry.slots.push_back(std::move(slot));
  return static_cast<std::uint32_t>(registry.slots.size());
}

NameplateAssetSlot* find_nameplate_slot(NameplateRegistry& registry, std::uint32_t asset) {
  if (asset == 0 || asset > registry.slots.size()) return nullptr;
  NameplateAssetSlot& slot = registry.slots[asset - 1];
  return slot.live() ? &slot : nullptr;
}

void remove_nameplate_asset(NameplateRegistry& registry, std::uint32_t asset) {
  NameplateAssetSlot* found = find_nameplate_slot(registry, asset);
  if (found == nullptr) return;
  // The emptied slot stays in the vector, so the indices of the other assets remain valid, and the
  // index is not given out again because adding appends.
  NameplateAssetSlot taken = std::exchange(*found, NameplateAssetSlot{});
  release_wearer_table(registry.wearers, taken.wearer_table);
  forget_asset_paint(registry.paint_cache, asset);
  // Drops the jobs still queued; one already handed out is refused by store_fallback_result when
  // it returns.
  std::erase_if(registry.fallback_queue, [asset](const MaterialRenderJob& job) {
    return fallback_ticket(job).asset == asset;
  });
  erase_asset_colors(registry.custom_colors, asset);
  for (const FallbackCacheEntry& entry : taken.fallback_cache) {
    release_strip(registry.strips, entry.strip);
  }
}

void forget_nameplate_wearer(NameplateRegistry& registry, std::uint64_t wearer) {
  registry.wearer_map.erase(wearer);
  erase_wearer_colors(registry.custom_colors, wearer);
}

bool store_fallback_result(NameplateRegistry& registry, RegionResult result) {
  const FallbackTicket ticket = fallback_ticket(result);
  NameplateAssetSlot* slot = find_nameplate_slot(registry, ticket.asset);
  if (slot == nullptr || slot->token != ticket.token) return false;
  // A faulted render is no render: the key stays pending, and is asked for again later.
  if (result.faulted) return false;
  // Done before the size and duplicate tests, so a render that is turned down there is no longer
  // pending either.
  std::erase_if(slot->pending_fallbacks,
                [&ticket](const PendingFallback& pending) { return pending.key == ticket.key; });
  if (ticket.bytes > kMostFallbackBytes || cache_holds(*slot, ticket.key)) return false;
  // This ends because ticket.bytes alone is within the limit, so an empty cache has room. Reaching
  // the byte limit exactly is allowed, while the entry count must be below its limit before the
  // push.
  while (!slot->fallback_cache.empty() &&
         (slot->fallback_bytes + ticket.bytes > kMostFallbackBytes ||
          slot->fallback_cache.size() >= kMostFallbackEntries)) {
    evict_oldest_render(*slot, registry.strips);
  }
  ++registry.fallback_store_counter;
  const std::uint32_t strip = take_strip_slot(registry.strips, std::move(result.pixels));
  slot->fallback_cache.push_back({ticket.key, ticket.identity, registry.frame_counter,
                                  registry.fallback_store_counter, strip, ticket.bytes});
  slot->fallback_bytes += ticket.bytes;
  return true;
}

void nameplate_frame_start(NameplateRegistry& registry, double time) {
  // Counted first, as the layer sweep below uses the new number.
  ++registry.frame_counter;
  free_released_strips(registry.strips);
  // A time that is not finite leaves the store clock where it was, and the wearer sweep then works
  // with that old time.
  if (std::isfinite(time)) advance_wearer_tables(registry.wearers, time);
  sweep_wearer_map(registry);
  if (registry.frame_counter % kPaintedLayerSweepFrames == 0) {
    for (NameplateAssetSlot& slot : registry.slots) {
      if (slot.live()) sweep_painted_layers(slot.painted_layers, registry.frame_counter);
    }
  }
}

}  // namespace brisklume
