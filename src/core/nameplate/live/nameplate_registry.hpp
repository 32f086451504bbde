#pragma once
// The live nameplate set behind a Nameplates handle: the nameplates the host added (one slot
// each, with the slot's own caches), the per-wearer records, the host's custom colours, the texel
// strips and CPU fallback renders that frames point to, and the set's counters and timers.
//
//   NameplateRegistry registry = new_nameplate_registry();
//   const std::uint32_t asset = add_nameplate_asset(registry, bundle);   // 1, 2, 3, ...
//   // every frame call:
//   nameplate_frame_start(registry, time);    // then one frame step per tag
//   // a fallback job comes back from the host, rendered on any thread:
//   store_fallback_result(registry, render_fallback_region(std::move(job)));
//
// Asset indices are 1-based and never reused; a removed asset leaves an empty slot. Unknown
// indices, unknown wearers and results of removed assets are silent no-ops. One thread at a time
// uses a registry; fallback jobs on other threads hold only shared references (the bundle, the
// game textures) and come back through store_fallback_result on the registry's thread.
#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "nameplate/fallback/material_render_job.hpp"
#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/live/custom_colors.hpp"
#include "nameplate/live/strip_store.hpp"
#include "nameplate/material/cpu/job_textures.hpp"
#include "nameplate/motion/one_shots.hpp"
#include "nameplate/motion/path_cache.hpp"
#include "nameplate/motion/slot_tone_counts.hpp"
#include "nameplate/motion/speed_profile_cache.hpp"
#include "nameplate/paint/paint_cache.hpp"
#include "nameplate/place/layout_cache.hpp"
#include "nameplate/place/route_cache.hpp"
#include "wearer/record_store.hpp"

namespace brisklume {

// A wearer not drawn for this long is forgotten by the wearer map's sweep, which runs at most
// once per this much store time.
inline constexpr double kNameplateWearerIdleSeconds = 30.0;
inline constexpr double kNameplateWearerSweepSeconds = 1.0;
// The fallback renders one asset keeps: entries and bytes.
inline constexpr std::size_t kMostFallbackEntries = 512;
inline constexpr std::uint64_t kMostFallbackBytes = 2097152;

// Bits of a speed source word: the source (kind, index, sub-index), whether it has a track aimed
// at a layer with a speed channel, and that layer.
inline constexpr int kSpeedSourceIndexShift = 16;
inline constexpr int kSpeedSourceSubIndexShift = 32;
inline constexpr std::uint64_t kSpeedSourceHasLayer = std::uint64_t{1} << 48;
inline constexpr int kSpeedSourceLayerShift = 56;

struct FallbackCacheEntry {
  std::uint64_t key = 0;
  std::uint64_t identity = 0;
  std::uint64_t stamp = 0;     // the frame counter when stored or last drawn
  std::uint64_t sequence = 0;  // the registry's fallback store counter when stored
  std::uint32_t strip = 0;     // the strip holding the render
  std::uint32_t bytes = 0;
};

struct PendingFallback {
  std::uint64_t key = 0;
  std::uint64_t frame = 0;  // the frame counter when asked for
};

struct NameplateAssetSlot {
  std::shared_ptr<const NameplateBundle> bundle{};  // null once the asset is removed
  std::uint64_t token = 0;  // new for every added asset: a fallback result must match it
  WearerTableId wearer_table{};
  bool disabled = false;           // draws nothing: a frame step faulted, or the layout was refused
  bool disabled_reported = false;  // the disabled block has been written once
  std::uint64_t disabled_mask = 0;                    // switched-off targets
  std::vector<std::uint64_t> variant_color_hashes{};  // hash_custom_colors per variant
  std::vector<SlotToneCounts> variant_tone_counts{};  // per variant
  std::vector<std::uint64_t> speed_sources{};         // words, see kSpeedSourceHasLayer
  OneShotTails one_shot_tails{};                      // the bundle's, for the one-shot rules
  std::vector<double> query_values{};                 // per query of the bundle's name table
  LayoutCache layout_cache{};          // the placements of the layouts this asset drew lately
  PaintSlotMap painted_layers{};       // the layers this asset painted lately
  RouteCache route_cache{};            // the routes those placements looked up
  SpeedProfileCache speed_profiles{};  // the walkers' speed tracks, sampled
  PathMotionCache path_motions{};      // the path layers' routes and plans, per layout
  std::vector<FallbackCacheEntry> fallback_cache{};
  std::uint64_t fallback_bytes = 0;
  std::vector<PendingFallback> pending_fallbacks{};

  bool live() const { return bundle != nullptr; }
};

// When a wearer was last drawn, and with what.
struct NameplateWearerSeen {
  std::uint64_t bundle_identity = 0;
  std::uint64_t variant_identity = 0;
  double last_time = 0.0;
};

struct NameplateRegistry {
  WearerRecordStore wearers{};
  std::vector<NameplateAssetSlot> slots{};  // asset index i is slot i - 1
  StripStore strips{};
  std::deque<MaterialRenderJob> fallback_queue{};
  SharedPaintCache paint_cache{};  // painted layers of every slot, within its budget
  std::shared_ptr<const JobTextureMap> game_textures{};  // replaced, never changed in place
  std::map<std::uint64_t, NameplateWearerSeen> wearer_map{};
  CustomColorMap custom_colors{};
  std::uint64_t texture_generation = 0;
  std::uint64_t fallback_store_counter = 0;
  std::uint64_t frame_counter = 0;
  std::uint64_t token_counter = 0;
  double last_sweep = -std::numeric_limits<double>::infinity();
  std::uint8_t motion_level = 0;  // 0 full, 1 reduced, 2 none
};

NameplateRegistry new_nameplate_registry();

// Appends a slot for the bundle and returns its 1-based index. A bundle whose per-wearer record
// the store refuses is added disabled, over an empty record, and never drawn.
std::uint32_t add_nameplate_asset(NameplateRegistry& registry,
                                  std::shared_ptr<const NameplateBundle> bundle);

// Empties the asset's slot: its wearer table, painted layers, queued jobs, custom colours and
// cached renders go (the renders' strips at the next frame start). Nothing for an index that names
// no live slot.
void remove_nameplate_asset(NameplateRegistry& registry, std::uint32_t asset);

// Forgets when the wearer was drawn and its custom colours. Its record rows expire by themselves.
void forget_nameplate_wearer(NameplateRegistry& registry, std::uint64_t wearer);

// The live slot of a 1-based index, or null.
NameplateAssetSlot* find_nameplate_slot(NameplateRegistry& registry, std::uint32_t asset);

// Caches a finished CPU fallback render in its asset's slot, in a strip: true when stored. A
// result of a removed or replaced asset, a faulted render, one above kMostFallbackBytes and a
// key already cached are not stored; a stored one may evict the least recently used renders.
bool store_fallback_result(NameplateRegistry& registry, RegionResult result);

// The housekeeping that opens every frame call: counts the frame, frees the strips released
// during the last one, moves the wearer records to a finite `time`, once a second of store time
// forgets wearers not drawn for kNameplateWearerIdleSeconds and, every kPaintedLayerSweepFrames
// frames, the painted layers each slot has not used for kPaintedLayerIdleFrames.
void nameplate_frame_start(NameplateRegistry& registry, double time);

}  // namespace brisklume
