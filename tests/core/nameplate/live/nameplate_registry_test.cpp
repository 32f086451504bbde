/*
 * Checks how a NameplateRegistry numbers its assets, accepts or refuses finished fallback renders,
 * ages out what it caches and releases what an asset owned on removal. An added asset gets a slot
 * at index number - 1; a render comes back as a RegionResult and is matched to that slot by asset
 * number and token before its pixels go to the shared strip store. nameplate_frame_start drives
 * the timed work: it counts frames, frees released strips and sweeps idle wearers and painted
 * layers. Some tests set counters or byte totals by hand to reach an edge without running the
 * frames that lead there.
 */
#include "nameplate/live/nameplate_registry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "nameplate/live/fallback_ticket.hpp"
#include "nameplate/nameplate_limits.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// One palette slot with two tones, and two variants of which the second overrides a tone. So the
// variants must hash differently, and slot 0 counts two tones. The bundle is handed out as const;
// a test that needs another shape copies it first.
std::shared_ptr<const NameplateBundle> plain_bundle(std::uint64_t identity = 7) {
  auto bundle = std::make_shared<NameplateBundle>();
  bundle->identity = identity;
  bundle->palettes.slots.resize(1);
  bundle->palettes.slots[0].ramp = bundle->palettes.slots[0].tones = {0xFF102030, 0xFF405060};
  bundle->variants.resize(2);
  bundle->variants[1].colors.tones = {0xFF0000FF};
  bundle->record_counts.one_shots = 2;
  return bundle;
}

// A finished render of `asset` as the host hands it back.
RegionResult result_for(const NameplateRegistry& registry, std::uint32_t asset, std::uint64_t key,
                        std::uint32_t bytes, std::uint32_t texel = 0xFF00FF00) {
  MaterialRenderJob job;
  // The slot sits at asset - 1 because numbers start at 1. The token is read at call time, so a
  // result meant to outlive its asset has to be built before the removal.
  stamp_fallback_job(job, {key, key * 3, registry.slots.at(asset - 1).token, asset, bytes});
  RegionResult result{std::vector<std::uint32_t>(bytes / 4, texel), job.cache_key, job.bookkeeping,
                      job.bookkeeping_extra};
  return result;
}

TEST(NameplateRegistry, StartsEmptyAndNumbersAssetsFromOneWithoutReuse) {
  NameplateRegistry registry = new_nameplate_registry();
  EXPECT_EQ(registry.strips.layout_counter, 0u);
  EXPECT_EQ(registry.motion_level, 0);
  EXPECT_EQ(registry.frame_counter, 0u);
  ASSERT_NE(registry.game_textures, nullptr);
  EXPECT_EQ(registry.paint_cache.budget, 16777216u);

  EXPECT_EQ(add_nameplate_asset(registry, plain_bundle()), 1u);
  EXPECT_EQ(add_nameplate_asset(registry, plain_bundle()), 2u);
  EXPECT_EQ(add_nameplate_asset(registry, plain_bundle()), 3u);
  // Takes out a middle asset: 3 must stay reachable and the next add must give 4, since a reused 2
  // would let a late holder of the old number reach a different nameplate.
  remove_nameplate_asset(registry, 2);
  EXPECT_EQ(find_nameplate_slot(registry, 2), nullptr);
  ASSERT_NE(find_nameplate_slot(registry, 3), nullptr);
  EXPECT_EQ(add_nameplate_asset(registry, plain_bundle()), 4u);
  // 0 lies below the first number, 2 was removed, 5 has not been given out yet and UINT32_MAX is
  // far past the slots. For 0, number - 1 wraps around in unsigned arithmetic, so it must not be
  // used as an index.
  for (const std::uint32_t unknown : {0u, 2u, 5u, UINT32_MAX}) {
    remove_nameplate_asset(registry, unknown);  // nothing happens
    EXPECT_EQ(find_nameplate_slot(registry, unknown), nullptr);
  }
  // Every added asset has a token of its own and a live record table.
  EXPECT_NE(registry.slots[0].token, registry.slots[3].token);
  EXPECT_NE(find_wearer_table(registry.wearers, registry.slots[0].wearer_table), nullptr);
  EXPECT_FALSE(registry.slots[0].disabled);
}

TEST(NameplateRegistry, AddingComputesPerVariantColoursAndRefusedRecordsDisable) {
  NameplateRegistry registry = new_nameplate_registry();
  const std::shared_ptr<const NameplateBundle> bundle = plain_bundle();
  const NameplateAssetSlot& slot = registry.slots.at(add_nameplate_asset(registry, bundle) - 1);
  ASSERT_EQ(slot.variant_color_hashes.size(), 2u);
  EXPECT_EQ(slot.variant_color_hashes[1], hash_custom_colors(bundle->variants[1].colors));
  EXPECT_NE(slot.variant_color_hashes[0], slot.variant_color_hashes[1]);
  ASSERT_EQ(slot.variant_tone_counts.size(), 2u);
  EXPECT_EQ(slot.variant_tone_counts[0][0], 2);

  // The shared bundle is const, so the oversized count goes into a copy. Refusing the record does
  // not refuse the asset: it still gets a number, a slot and a wearer table, with the disabled
  // flag set.
  auto too_many = std::make_shared<NameplateBundle>(*bundle);
  too_many->record_counts.variables = 65;  // above the 64 a record may hold
  const std::uint32_t refused = add_nameplate_asset(registry, too_many);
  const NameplateAssetSlot& disabled = registry.slots.at(refused - 1);
  EXPECT_TRUE(disabled.disabled);
  EXPECT_NE(find_wearer_table(registry.wearers, disabled.wearer_table), nullptr);
}

TEST(NameplateRegistry, SpeedSourcesNameTheirSourceAndTheirFirstSpeedLayer) {
  auto bundle = std::make_shared<NameplateBundle>(*plain_bundle());
  // This track has no speed keys and stands before layer_speed in the list. The expected layer is
  // 5, not 1, so tracks without speed are passed over.
  TargetTrack plain;
  plain.target_index = 1;
  TargetTrack badge_speed;
  badge_speed.target_kind = TrackTargetKind::badge;
  badge_speed.speed = std::vector<TrackKey>{TrackKey{}};
  TargetTrack layer_speed = badge_speed;
  layer_speed.target_kind = TrackTargetKind::layer;
  layer_speed.target_index = 5;
  bundle->animations.reactions.resize(2);
  bundle->animations.reactions[1].animation.tracks = {plain, layer_speed};
  bundle->animations.one_shots.resize(4);
  bundle->animations.one_shots[3].animation.tracks = {badge_speed};
  NameplateRegistry registry = new_nameplate_registry();
  const NameplateAssetSlot& slot = registry.slots.at(add_nameplate_asset(registry, bundle) - 1);
  // One 64-bit word per source: the kind in the low bits (2 for a reaction, 3 for a one-shot), the
  // source's index above it, then a flag and a layer index if a speed track targets a layer.
  // Reaction 1 gives kind 2, index 1, layer 5; one-shot 3 speeds a badge, so its word has neither
  // flag nor layer. The sources without tracks add no word.
  EXPECT_EQ(slot.speed_sources,
            (std::vector<std::uint64_t>{2 | 1u << kSpeedSourceIndexShift | kSpeedSourceHasLayer |
                                            std::uint64_t{5} << kSpeedSourceLayerShift,
                                        3 | 3u << kSpeedSourceIndexShift}));
  // The one-shot rules' table comes with the slot, one entry per one-shot.
  EXPECT_EQ(slot.one_shot_tails, one_shot_tails(*bundle));
  EXPECT_EQ(slot.one_shot_tails.pairs.size(), 4u);
}

TEST(NameplateRegistry, StoresFallbackRendersOfLiveAssetsOnly) {
  NameplateRegistry registry = new_nameplate_registry();
  const std::uint32_t asset = add_nameplate_asset(registry, plain_bundle());
  NameplateAssetSlot* slot = find_nameplate_slot(registry, asset);
  // Key 11 is pending twice, so one stored render must clear both entries and leave 12.
  slot->pending_fallbacks = {{11, 1}, {12, 1}, {11, 2}};

  RegionResult faulted = result_for(registry, asset, 11, 64);
  faulted.faulted = true;
  EXPECT_FALSE(store_fallback_result(registry, std::move(faulted)));
  EXPECT_EQ(slot->pending_fallbacks.size(), 3u) << "a faulted render leaves its key pending";

  EXPECT_TRUE(store_fallback_result(registry, result_for(registry, asset, 11, 64)));
  ASSERT_EQ(slot->fallback_cache.size(), 1u);
  EXPECT_EQ(slot->pending_fallbacks.size(), 1u);
  EXPECT_EQ(slot->fallback_bytes, 64u);
  EXPECT_EQ(registry.strips.strips.at(slot->fallback_cache[0].strip),
            std::vector<std::uint32_t>(16, 0xFF00FF00));
  EXPECT_FALSE(store_fallback_result(registry, result_for(registry, asset, 11, 64)))
      << "a key already cached";

  // Key 13 is not cached, so the two refusals below come from the altered ticket and not from a
  // duplicate key. bookkeeping[1] holds the token; bookkeeping_extra holds the asset number in its
  // upper 32 bits and the byte count below.
  RegionResult stale = result_for(registry, asset, 13, 64);
  stale.bookkeeping[1] += 1;  // another token
  EXPECT_FALSE(store_fallback_result(registry, std::move(stale)));
  RegionResult unknown = result_for(registry, asset, 13, 64);
  unknown.bookkeeping_extra += std::uint64_t{1} << 32;  // asset 2
  EXPECT_FALSE(store_fallback_result(registry, std::move(unknown)));

  // Removed, then the same nameplate added again: the old job's result is never stored for it.
  const RegionResult old = result_for(registry, asset, 14, 64);
  remove_nameplate_asset(registry, asset);
  EXPECT_FALSE(store_fallback_result(registry, old));
  const std::uint32_t again = add_nameplate_asset(registry, plain_bundle());
  EXPECT_NE(again, asset);
  RegionResult moved = old;
  // Points the old result at the new asset with its true size of 64 bytes, which leaves the token
  // as the one thing that does not fit.
  moved.bookkeeping_extra = std::uint64_t{again} << 32 | 64;
  EXPECT_FALSE(store_fallback_result(registry, std::move(moved))) << "the old token";
}

TEST(NameplateRegistry, BoundsEachAssetsRendersByBytesAndEntries) {
  NameplateRegistry registry = new_nameplate_registry();
  const std::uint32_t asset = add_nameplate_asset(registry, plain_bundle());
  NameplateAssetSlot* slot = find_nameplate_slot(registry, asset);
  // An asset may cache 2 x 1024 x 1024 = 2097152 bytes. One texel more is refused outright, since
  // no eviction could make it fit.
  EXPECT_FALSE(store_fallback_result(registry, result_for(registry, asset, 1, 2097156)));
  EXPECT_TRUE(store_fallback_result(registry, result_for(registry, asset, 1, 2097152)));
  EXPECT_TRUE(store_fallback_result(registry, result_for(registry, asset, 2, 4)))
      << "the full cache makes room by evicting";
  ASSERT_EQ(slot->fallback_cache.size(), 1u);
  EXPECT_EQ(slot->fallback_cache[0].key, 2u);
  EXPECT_EQ(registry.strips.released.size(), 1u);

  // With stamps 5, 3, 3 the first entry stamped 3 goes first.
  slot->fallback_cache.clear();
  // Clearing the list by hand bypasses the accounting, so the total is reset with it; otherwise
  // the 4 bytes of key 2 would still count.
  slot->fallback_bytes = 0;
  for (std::uint64_t key = 0; key < kMostFallbackEntries; ++key) {
    // A stored entry is stamped with the current frame counter: key 100 gets 5, 101 and 102 get 3,
    // the rest 9. The store after the loop finds two entries that are equally old and evicts the
    // first of them, 101.
    registry.frame_counter = key < 3 ? (key == 0 ? 5 : 3) : 9;
    ASSERT_TRUE(store_fallback_result(registry, result_for(registry, asset, 100 + key, 4)));
  }
  EXPECT_TRUE(store_fallback_result(registry, result_for(registry, asset, 999, 4)));
  ASSERT_EQ(slot->fallback_cache.size(), kMostFallbackEntries);
  const auto has_key = [&](std::uint64_t key) {
    for (const FallbackCacheEntry& entry : slot->fallback_cache) {
      if (entry.key == key) return true;
    }
    return false;
  };
  EXPECT_TRUE(has_key(100));
  EXPECT_FALSE(has_key(101));
  EXPECT_TRUE(has_key(102));
  EXPECT_TRUE(has_key(999));
  // Counts accepted stores: two before the list was cleared, kMostFallbackEntries in the loop and
  // one for key 999. The refused render is not counted.
  EXPECT_EQ(registry.fallback_store_counter, 2u + kMostFallbackEntries + 1u);
}

TEST(NameplateRegistry, ReleasedStripsStayReadableUntilTheNextFrameStarts) {
  NameplateRegistry registry = new_nameplate_registry();
  StripStore& strips = registry.strips;
  const std::uint32_t a = take_strip_slot(strips, {1, 2});
  const std::uint32_t b = take_strip_slot(strips, {3});
  EXPECT_EQ(strips.layout_counter, 2u);
  // Release just queues the strip; its pixels go at the next frame start. The layout counter
  // follows changes to the store: 2 after the takes above, 3 once a is freed, 5 after the two
  // later takes.
  release_strip(strips, a);
  release_strip(strips, a);    // twice: still freed once
  release_strip(strips, 777);  // past the strips: ignored
  EXPECT_EQ(strips.strips[a], (std::vector<std::uint32_t>{1, 2})) << "readable in frame n";
  nameplate_frame_start(registry, 1.0);
  EXPECT_TRUE(strips.strips[a].empty());
  EXPECT_EQ(strips.layout_counter, 3u);
  EXPECT_EQ(strips.free, (std::vector<std::uint32_t>{a}));
  release_strip(strips, a);  // free already: ignored, or the next frame would free it twice
  nameplate_frame_start(registry, 1.5);
  EXPECT_EQ(strips.free, (std::vector<std::uint32_t>{a}));
  EXPECT_EQ(take_strip_slot(strips, {9}), a) << "reused";
  EXPECT_EQ(take_strip_slot(strips, {8}), 2u);
  EXPECT_EQ(strips.strips[b], (std::vector<std::uint32_t>{3}));
  nameplate_frame_start(registry, 2.0);
  EXPECT_EQ(strips.layout_counter, 5u) << "no released strips, no change";
}

TEST(NameplateRegistry, SweepsWearersNotDrawnFor30SecondsOncePerSecond) {
  struct Case {
    const char* what;
    std::vector<double> frames;  // frame times after the one at 10.0, which sweeps
    double last_sweep;
    bool kept;
  };
  // The wearer was last drawn at 10.0, so 39.9 is 29.9 seconds later and keeps it, while 40.0 is
  // exactly 30 and drops it. At 40.2 it is overdue too, but the sweep at 39.5 was 0.7 seconds ago,
  // so it stays for now. A frame time earlier than the last sweep drops it; NaN must not, nor may
  // it spoil the stored times, so the frame at 39.0 still finds it 29 seconds old.
  const Case cases[] = {
      {"kept at 39.9", {39.9}, 10.0, true},
      {"dropped at 40.0", {40.0}, 10.0, false},
      {"dropped later", {70.0}, 10.0, false},
      {"dropped when the clock goes back", {5.0}, 10.0, false},
      {"not swept within a second of the last sweep", {40.2}, 39.5, true},
      {"a time that is not finite moves nothing", {std::nan(""), 39.0}, 10.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NameplateRegistry registry = new_nameplate_registry();
    nameplate_frame_start(registry, 10.0);
    EXPECT_EQ(registry.last_sweep, 10.0) << "the first frame sweeps";
    registry.wearer_map[42] = {1, 2, 10.0};
    registry.last_sweep = c.last_sweep;
    for (const double time : c.frames) nameplate_frame_start(registry, time);
    EXPECT_EQ(registry.wearer_map.contains(42), c.kept);
  }
}

TEST(NameplateRegistry, ForgetsWearersAndRemovesAssetsWithWhatTheyOwn) {
  NameplateRegistry registry = new_nameplate_registry();
  const std::uint32_t first = add_nameplate_asset(registry, plain_bundle());
  const std::uint32_t second = add_nameplate_asset(registry, plain_bundle());
  // Custom colours are keyed by wearer and asset, which makes four entries here. Forgetting wearer
  // 5 drops one per asset; removing the first asset later drops wearer 6's entry for that asset
  // and keeps the other.
  for (const std::uint64_t wearer : {5u, 6u}) {
    for (const std::uint32_t asset : {first, second}) {
      registry.custom_colors[{wearer, asset}].colors = {{0, 0x123456}};
    }
    registry.wearer_map[wearer] = {1, 1, 0.0};
  }
  forget_nameplate_wearer(registry, 5);
  forget_nameplate_wearer(registry, 99);  // unknown: nothing
  EXPECT_FALSE(registry.wearer_map.contains(5));
  EXPECT_EQ(find_custom_colors(registry.custom_colors, 5, first), nullptr);
  EXPECT_EQ(find_custom_colors(registry.custom_colors, 5, second), nullptr);
  EXPECT_NE(find_custom_colors(registry.custom_colors, 6, first), nullptr);

  // A job of the second asset stands between two of the first, so removal has to filter the queue
  // and not just drop its head. The three carry the same token, 0, which is no help in telling
  // them apart.
  for (const std::uint32_t asset : {first, second, first}) {
    MaterialRenderJob job;
    stamp_fallback_job(job, {asset, 0, 0, asset, 0});
    registry.fallback_queue.push_back(std::move(job));
  }
  ASSERT_TRUE(store_fallback_result(registry, result_for(registry, first, 50, 8)));
  const std::uint32_t strip = registry.slots[0].fallback_cache.at(0).strip;
  const PlateLayout layout;
  for (const std::uint32_t asset : {first, second}) {
    NameplateAssetSlot& slot = registry.slots[asset - 1];
    for (const std::uint16_t frame : {0, 1}) {
      cached_painted_layer(slot.painted_layers, registry.paint_cache, 1, asset,
                           {*slot.bundle, layout, 0, {}, 0, frame});
    }
  }
  ASSERT_EQ(registry.paint_cache.entries.size(), 4u);
  // Copied before the removal, since the slot's fields cannot be relied on after it: its bundle,
  // for one, is null then.
  const WearerTableId table = registry.slots[0].wearer_table;
  remove_nameplate_asset(registry, first);
  EXPECT_EQ(find_wearer_table(registry.wearers, table), nullptr);
  ASSERT_EQ(registry.fallback_queue.size(), 1u);
  EXPECT_EQ(fallback_ticket(registry.fallback_queue[0]).asset, second);
  EXPECT_EQ(find_custom_colors(registry.custom_colors, 6, first), nullptr);
  EXPECT_NE(find_custom_colors(registry.custom_colors, 6, second), nullptr);
  EXPECT_EQ(registry.strips.released, (std::vector<std::uint32_t>{strip}));
  EXPECT_EQ(registry.slots[0].bundle, nullptr);
  std::vector<std::uint32_t> painted_assets;
  for (const auto& [key, entry] : registry.paint_cache.entries) painted_assets.push_back(key.asset);
  EXPECT_EQ(painted_assets, (std::vector<std::uint32_t>{second, second}));
  EXPECT_EQ(registry.paint_cache.ages.size(), 2u);
  // These images take no bytes beyond the fixed overhead, so the total is the overhead of the two
  // that remain.
  EXPECT_EQ(registry.paint_cache.used, 2 * nameplate_image_overhead_bytes);
}

TEST(NameplateRegistry, SlotsForgetPaintedLayersIdleFor240FramesEvery64Frames) {
  NameplateRegistry registry = new_nameplate_registry();
  const std::uint32_t asset = add_nameplate_asset(registry, plain_bundle());
  NameplateAssetSlot& slot = registry.slots[asset - 1];
  const PlateLayout layout;
  const auto frames_left = [&] {
    std::vector<std::uint16_t> frames;
    for (const PaintSlotEntry& entry : slot.painted_layers.entries)
      frames.push_back(entry.key.frame);
    return frames;
  };
  // Stamped at frames 1 and 20: each goes at the first sweep more than 240 frames later.
  const std::map<std::uint64_t, std::vector<std::uint16_t>> expected_frames = {
      {255, {1, 20}}, {256, {20}}, {319, {20}}, {320, {}}};
  // Sweeps fall on multiples of 64. At 256 the layer stamped 1 is 255 frames old and goes, while
  // the one stamped 20 is 236 old and waits for 320. Counters 255 and 319 show that nothing goes
  // between sweeps.
  for (std::uint64_t counter = 1; counter <= 320; ++counter) {
    nameplate_frame_start(registry, 0.0);
    ASSERT_EQ(registry.frame_counter, counter);
    if (counter == 1 || counter == 20) {
      cached_painted_layer(slot.painted_layers, registry.paint_cache, counter, asset,
                           {*slot.bundle, layout, 0, {}, 0, static_cast<std::uint16_t>(counter)});
    }
    if (const auto due = expected_frames.find(counter); due != expected_frames.end()) {
      EXPECT_EQ(frames_left(), due->second) << "at frame " << counter;
    }
  }
}

TEST(NameplateRegistry, RecolouredPaletteIsSharedForOneVariantAndRebuiltForAnother) {
  const std::shared_ptr<const NameplateBundle> bundle = plain_bundle();
  // Holds the wearer's colours together with the last palette made from them, which is how a
  // repeated call can return the same pointer. There is room for one palette, so another variant
  // replaces it.
  CustomColors entry;
  entry.colors = {{0, 0x00FF00}};
  const RecolouredColors first = recoloured_variant(*bundle, 1, bundle->variants[1], entry);
  ASSERT_NE(first.colors, nullptr);
  EXPECT_EQ(first.hash, hash_custom_colors(*first.colors));
  const RecolouredColors again = recoloured_variant(*bundle, 1, bundle->variants[1], entry);
  EXPECT_EQ(again.colors, first.colors) << "the same shared palette";
  const RecolouredColors other = recoloured_variant(*bundle, 0, bundle->variants[0], entry);
  EXPECT_NE(other.colors, first.colors);
  EXPECT_EQ(entry.recoloured, other.colors);
  EXPECT_EQ(entry.recoloured_for, 0);
  // `first` and `again` hold these two references; a third would mean that the entry still kept
  // the palette of variant 1.
  EXPECT_EQ(first.colors.use_count(), 2) << "the entry let the old one go";
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
