/*
 * Finds or computes the placement of a bundle's layers for one layout key. A hit refreshes the
 * entry's stamp; a miss computes the rectangles and one hash per layer, then appends the entry or,
 * in a full cache, overwrites the one with the smallest stamp. A layer's hash mixes its own
 * placement with that of the layer masking it, so a change in either shows up. The key holds
 * nothing of the bundle, so one cache must serve one unchanged bundle.
 */
#include "nameplate/place/layout_cache.hpp"

#include <algorithm>
#include <variant>

#include "nameplate/place/layer_rects.hpp"
#include "nameplate/place/sprite_placement.hpp"
#include "nameplate/place/variant_layers.hpp"
#include "util/hash.hpp"

namespace brisklume {
namespace {

constexpr std::uint64_t kLayerHashStep = 0x1efac7090aef4a21ULL;
constexpr std::uint64_t kSpriteHashFinish = 0xc5527b8a51d3d2dbULL;
// Mixed for a mask or clip whose layer is hidden or missing, and for a bundle without flags.
constexpr std::uint64_t kNoReferenceWord = ~std::uint64_t{0};
constexpr std::uint64_t kNoFlagWord = ~std::uint64_t{0};

std::uint64_t layer_hash_kind_step(std::uint64_t hash, std::uint64_t kind) {
  return (hash ^ kind) * kLayerHashStep;
}

bool body_draws_flag(const BodyLayer& body) {
  if (body.fill.kind() == FillKind::flag) return true;
  return std::any_of(body.rings.begin(), body.rings.end(),
                     [](const FillRef& ring) { return ring.kind() == FillKind::flag; });
}

// The layout compare ignores the badge position while the badge is off, so layouts that differ
// only there share an entry.
bool layout_key_equal(const LayoutKey& a, const LayoutKey& b) {
  return a.variant == b.variant && a.width_bucket == b.width_bucket &&
         plate_layout_equal(a.layout, b.layout);
}

std::vector<std::uint64_t> layout_layer_hashes(const NameplateBundle& bundle,
                                               const LayoutKey& key) {
  std::vector<std::uint64_t> hashes;
  hashes.reserve(bundle.layers.size());
  for (std::size_t i = 0; i < bundle.layers.size(); ++i) {
    // Every layer starts again from the same offset, so a change reaches only that layer's hash
    // and the hashes of the layers it masks.
    std::uint64_t hash =
        layer_layout_hash(kFnv1a64Offset, bundle, i, key.layout, key.variant, true);
    const LayerMask& mask = bundle.layers[i].mask;
    // Masks the compositor applies (mode 2) do not change what the layer paints.
    if (mask.mode != kNoMask && mask.mode != 2) {
      if (const auto target = variant_layer_in_place(bundle, key.variant, mask.index)) {
        // The target's index goes in as well, so a variant that swaps in another layer of the same
        // geometry still changes the hash.
        hash = layer_hash_kind_step(hash, *target);
        // Only mode 0 takes in the flag the target draws; for the other modes mixed here its kind
        // and geometry are enough.
        hash = layer_layout_hash(hash, bundle, *target, key.layout, key.variant, mask.mode == 0);
      } else {
        hash = fnv1a64_u64(kNoReferenceWord, hash);
      }
    }
    hashes.push_back(hash);
  }
  return hashes;
}

}  // namespace

std::uint64_t hash_rect(std::uint64_t hash, const PlateRect& rect) {
  // Each edge is sign-extended first, so -1 goes in as eight bytes of 0xFF. The edge order is part
  // of the hash.
  for (const std::int32_t edge : {rect.x0, rect.y0, rect.x1, rect.y1}) {
    hash = fnv1a64_u64(static_cast<std::uint64_t>(std::int64_t{edge}), hash);
  }
  return hash;
}

std::uint64_t layer_layout_hash(std::uint64_t hash, const NameplateBundle& bundle,
                                std::size_t index, const PlateLayout& layout, std::uint16_t variant,
                                bool with_flag) {
  // An index past the layers still alters the hash, without reading a layer.
  if (index >= bundle.layers.size()) return hash * kLayerHashStep;
  const NameplateLayer& layer = bundle.layers[index];
  if (const auto* body = std::get_if<BodyLayer>(&layer.content)) {
    // The kind words 1 to 4 keep body, sprite, emitter and remaining contents apart, even where
    // their rectangles are equal.
    hash = hash_rect(layer_hash_kind_step(hash, 1), body_layer_rect(layer, *body, layout));
    if (with_flag && body_draws_flag(*body))
      hash = fnv1a64_u64(variant_flag_in_effect(bundle, variant).value_or(kNoFlagWord), hash);
    return hash;
  }
  if (const auto* sprite = std::get_if<SpriteLayer>(&layer.content)) {
    const std::uint16_t chosen = chosen_layer_sprite(layer, *sprite, layout);
    // Mixes the low byte of the sprite index, then the high byte: 0x0102 goes in as 0x02 and then
    // 0x01. A breakpoint that picks another sprite thus changes the hash even when the box stays
    // the same.
    hash = ((layer_hash_kind_step(hash, 2) ^ (chosen & 0xFFu)) * kFnv1a64Prime ^ (chosen >> 8)) *
           kSpriteHashFinish;
    return hash_rect(hash, sprite_box(bundle, index, layer, layout, 0));
  }
  // Only the kind counts from here on, so a new layout leaves this part of the hash as it was.
  if (std::holds_alternative<EmitterLayer>(layer.content)) return layer_hash_kind_step(hash, 3);
  return layer_hash_kind_step(hash, 4);
}

std::size_t layout_cache_entry(LayoutCache& cache, const NameplateBundle& bundle,
                               RouteCache& routes, const LayoutKey& key, std::uint64_t stamp) {
  std::vector<LayoutCacheEntry>& entries = cache.entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (layout_key_equal(entries[i].key, key)) {
      // Without this refresh a layout in constant use would keep its first stamp and be replaced
      // as the oldest.
      entries[i].stamp = stamp;
      return i;
    }
  }
  LayoutCacheEntry entry;
  entry.rects = body_layer_rects(bundle, key.layout, key.variant, routes);
  entry.layer_hashes = layout_layer_hashes(bundle, key);
  entry.key = key;
  entry.stamp = stamp;
  // Counted up before use, so the first id is 1. A reused slot gets a new id, which tells a holder
  // of the index that its contents were replaced.
  entry.id = ++cache.ids;
  if (entries.size() < kLayoutCacheEntries) {
    // Appending may move the entries in memory, so a reference into the vector must not be kept
    // across a call; the index still fits until its slot is reused.
    entries.push_back(std::move(entry));
    return entries.size() - 1;
  }
  const auto oldest = std::min_element(
      entries.begin(), entries.end(),
      [](const LayoutCacheEntry& a, const LayoutCacheEntry& b) { return a.stamp < b.stamp; });
  *oldest = std::move(entry);
  return static_cast<std::size_t>(oldest - entries.begin());
}

}  // namespace brisklume
