#pragma once
// The scene behind a renderer, as far as the effect geometry reads and writes it: the asset
// slots with their installed bundles and wearer tables, the wearer record store, the clock, and
// the per-frame effect records that the scene frame leaves for the effect geometry.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "asset/cosmetic_bundle.hpp"
#include "effects/draw/effect_geometry.hpp"
#include "effects/engine/effect_engine.hpp"
#include "molang/eval_scope.hpp"
#include "palette/recolor.hpp"
#include "wearer/record_store.hpp"

namespace brisklume {

inline constexpr std::size_t kMostSceneSlots = 256;
// The tone cache is emptied at the start of a draw once it holds more than this many lists.
inline constexpr std::size_t kMostCachedToneLists = 64;

// A bundle installed in a slot; the effect geometry reads its effects and palettes.
struct InstalledAsset {
  SharedCosmeticBundle bundle;  // never null
};

struct SlotWearerTable {
  std::uint32_t present = 0;  // bit 0
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
};

struct AssetSlot {
  std::optional<InstalledAsset> asset;
  SlotWearerTable wearer_table;
};

// A wearer's effect colours as the host set them.
struct EffectColors {
  std::uint8_t has_colorway = 0;
  std::int64_t colorway = 0;
  std::vector<CustomColor> pairs;
  std::uint64_t wearer_id = 0;
};

// One wearer drawn with one asset slot in this frame, in processing order.
struct EffectWearerRecord {
  std::uint32_t slot = 0;
  std::uint64_t wearer_id = 0;
  std::uint32_t table_index = 0;
  std::uint32_t table_generation = 0;
  std::uint8_t custom_colors = 0;  // colour the wearer with colors_index's entry
  std::int64_t colorway_key = -1;  // a colorway index, or negative for none
  std::uint32_t colors_index = 0;  // into Scene::effect_colors
  std::uint64_t seed = 0;
  double time_offset = 0.0;
  EffectMatrix root{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  std::uint32_t first_matrix = 0;   // into Scene::effect_matrices: attach points, then locators
  std::uint32_t locator_count = 0;  // matrices of the record, attach points included
  std::uint8_t particles_on = 1;
  std::uint8_t trails_on = 1;
};

struct ToneCacheKey {
  std::uint32_t slot = 0;
  std::uint8_t custom_colors = 0;
  std::int64_t colorway_key = -1;
  std::uint32_t colors_index = 0;

  friend bool operator==(const ToneCacheKey&, const ToneCacheKey&) = default;
};

struct ToneCacheEntry {
  ToneCacheKey key;
  std::vector<std::uint32_t> tones;
};
// A draw hands out views of cached lists while it adds more: growing the entries must move each
// list's storage, not copy it.
static_assert(std::is_nothrow_move_constructible_v<ToneCacheEntry>);

// The lists are the first `used` entries. Emptying the cache keeps every entry with its storage,
// so that refilling it writes the lists in place instead of allocating them again.
struct ToneCache {
  std::vector<ToneCacheEntry> entries;
  std::size_t used = 0;
  bool valid = false;
  std::uint32_t stamp = 0;  // the palette stamp it was filled under
};

// A record of the frame ready to draw: its wearer as the effects read it, and which of its
// slot's effects it draws.
struct EffectDrawWearer {
  EffectWearer wearer;
  bool particles = false;
  bool trails = false;
};

// The records of a frame grouped by asset slot, each prepared once for all effects of its slot.
// Kept with the scene so that it grows once.
struct EffectDrawScratch {
  std::vector<EffectDrawWearer> wearers;  // by slot, then in processing order
  std::vector<std::size_t> slot_ends;     // per slot: where its wearers end
};

struct Scene {
  std::vector<AssetSlot> slots;  // index = slot number
  WearerRecordStore wearers;
  double clock = 0.0;
  bool rings_sampled = false;  // cleared by every clock advance
  std::vector<EffectColors> effect_colors;
  // Per frame, rebuilt by the scene frame.
  std::vector<EffectWearerRecord> effect_records;
  std::vector<EffectMatrix> effect_matrices;
  std::vector<float> effect_record_times;  // one per record: its drawing time floor
  ToneCache tone_cache;
  std::uint32_t palette_stamp = 0;
  EffectDrawScratch effect_draw;
  MolangScope effect_molang;  // scratch of the particles' Molang evaluations
  std::string error_text;     // the message of the last failed call on this renderer
};

}  // namespace brisklume
