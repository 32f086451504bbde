#include "scene/effects/scene_effects.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bench/allocation_count.hpp"
#include "effects/draw/effect_rings.hpp"
#include "molang/eval.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr float kBlock = 1.0f / 16.0f;  // a matrix column of scale 1
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::uint64_t kWearer = 42;

EffectMatrix at(Vec3 p) {
  return {kBlock, 0, 0, p[0], 0, kBlock, 0, p[1], 0, 0, kBlock, p[2]};
}

// One trail behind the wearer's back, optionally gated, and `particles` particle effects.
EffectSet trail_set(std::vector<std::uint8_t> while_signals = {}, std::size_t particles = 0,
                    float fade = 1.0f) {
  EffectSet set;
  set.particles.resize(particles);
  EffectTrail trail;
  trail.fade = fade;
  trail.while_signals = std::move(while_signals);
  trail.anchor = intern_anchor_slot(set, trail.locator, trail_anchor_points(trail.fade), 0);
  if (!trail.while_signals.empty()) mark_anchor_gated(set, trail.anchor);
  set.trails.push_back(std::move(trail));
  return set;
}

// A scene with effect sets installed in slots, each with its wearer table, and one wearer
// drawn with every slot whose anchors all sit at one position.
struct SceneFixture {
  void install(std::uint32_t slot, EffectSet effects) {
    if (scene.slots.size() <= slot) scene.slots.resize(slot + 1);
    auto bundle = std::make_shared<CosmeticBundle>();
    bundle->effects = std::move(effects);
    const EffectSet* set = &bundle->effects;
    std::uint64_t rotations = 0;
    std::uint64_t signals = 0;
    std::uint64_t points = 0;
    for (std::size_t s = 0; s < set->anchor_keys.size(); ++s) {
      const std::uint64_t p = effect_slot_points(*set, s);
      points += p;
      if (s < set->anchor_flags.size() && set->anchor_flags[s] == 1) rotations += p;
      if (s < set->anchor_gated.size() && set->anchor_gated[s] == 1) signals += p;
    }
    const WearerRecordCounts counts{.effect_timers = 2,
                                    .effect_slots = set->anchor_keys.size(),
                                    .ring_points = points,
                                    .effect_block_a = rotations,
                                    .effect_block_b = signals};
    const auto id = std::get<WearerTableId>(register_wearer_table(scene.wearers, counts));
    scene.slots[slot].asset = InstalledAsset{std::move(bundle)};
    scene.slots[slot].wearer_table = {1, id.index, id.generation};
  }

  // Advances the clock to t and lists the wearer with every installed slot.
  void frame(double t, Vec3 position) {
    scene.clock = t;
    advance_wearer_tables(scene.wearers, t);
    scene.rings_sampled = false;
    scene.effect_records.clear();
    scene.effect_matrices.assign(kAttachSlotCount, at(position));
    scene.effect_record_times.clear();
    for (std::uint32_t slot = 0; slot < scene.slots.size(); ++slot) {
      const SlotWearerTable& table = scene.slots[slot].wearer_table;
      if (!scene.slots[slot].asset) continue;
      refresh_wearer_row(scene.wearers, {table.index, table.generation}, kWearer);
      EffectWearerRecord record;
      record.slot = slot;
      record.wearer_id = kWearer;
      record.table_index = table.index;
      record.table_generation = table.generation;
      record.root = at(position);
      record.locator_count = kAttachSlotCount;
      scene.effect_records.push_back(record);
      scene.effect_record_times.push_back(-kInf);
    }
  }

  WearerRowView row(std::uint32_t slot = 0) {
    const SlotWearerTable& table = scene.slots[slot].wearer_table;
    return *find_wearer_row(scene.wearers, {table.index, table.generation}, kWearer);
  }
  std::span<float> header(std::uint32_t slot = 0) {
    return row(slot).effect_area.subspan(0, kRingHeaderFloats);
  }
  EffectSlotView ring(std::uint32_t slot = 0) {
    return *effect_output_view(scene.slots[slot].asset->shared_bundle->effects,
                               row(slot).effect_area, 0);
  }
  std::vector<float> area(std::uint32_t slot = 0) {
    const std::span<float> floats = row(slot).effect_area;
    return {floats.begin(), floats.end()};
  }
  std::vector<float> draw(EffectView view = {}) {
    const EffectDrawResult counted = draw_effect_geometry(scene, view, {}, true);
    std::vector<float> out(counted.quads * kEffectQuadFloats);
    const EffectDrawResult drawn = draw_effect_geometry(scene, view, out, false);
    EXPECT_FALSE(drawn.error);
    EXPECT_EQ(drawn.quads, counted.quads);
    return out;
  }

  Scene scene;
};

TEST(SampleEffectRings, SamplesOncePerFrame) {
  SceneFixture f;
  f.install(0, trail_set());
  f.frame(10.0, {0, 0, 0});
  sample_effect_rings(f.scene, {});
  f.frame(10.1, {0, 0, 0});
  sample_effect_rings(f.scene, {});
  const std::vector<float> sampled = f.area();
  f.scene.effect_matrices.assign(kAttachSlotCount, at({1, 0, 0}));
  sample_effect_rings(f.scene, {});
  EXPECT_EQ(f.area(), sampled);
  f.frame(10.2, {1, 0, 0});
  sample_effect_rings(f.scene, {});
  EXPECT_EQ(ring_point(f.ring(), 0), (Vec3{1, 0, 0}));
}

TEST(SampleEffectRings, CatchesUpAtTwentySamplesASecond) {
  SceneFixture f;
  f.install(0, trail_set());
  f.frame(10.0, {0, 0, 0});
  sample_effect_rings(f.scene, {});
  EXPECT_EQ(f.header()[kRingWriteCount], 1.0f);
  f.frame(10.12, {0, 0.12f, 0});
  sample_effect_rings(f.scene, {});
  const float now = f.row().relative_time;
  EXPECT_EQ(f.header()[kRingWriteCount], 3.0f);
  EXPECT_NEAR(f.header()[kRingSampledUntil], now - 0.02f, 1e-5f);
  // The new samples lie on the way from the old one to the anchor: 0.05 / 0.12 of it, then 0.1.
  EXPECT_NEAR((*ring_point(f.ring(), 1))[1], 0.05f, 1e-5f);
  EXPECT_NEAR((*ring_point(f.ring(), 0))[1], 0.1f, 1e-5f);
  // The live record is the anchor now.
  EXPECT_EQ(f.header()[kRingLive], now);
  EXPECT_EQ(f.header()[kRingLive + 2], 0.12f);
}

TEST(SampleEffectRings, BreaksOnImplausibleJumps) {
  struct Case {
    const char* name;
    float jump;
    bool breaks;
  };
  for (const Case& c : {Case{"30 blocks", 30.0f, true}, Case{"4 blocks", 4.0f, false}}) {
    SceneFixture f;
    f.install(0, trail_set());
    f.frame(10.0, {0, 0, 0});
    sample_effect_rings(f.scene, {});
    f.frame(10.05, {c.jump, 0, 0});
    sample_effect_rings(f.scene, {});
    EXPECT_EQ(std::isfinite(f.header()[kRingBreak]), c.breaks) << c.name;
    EXPECT_EQ(f.header()[kRingWriteCount], 2.0f) << c.name;
    // After a break the new sample sits at the anchor and carries the break mark.
    EXPECT_EQ(ring_break_mark(f.ring(), 0), c.breaks) << c.name;
    if (c.breaks) {
      EXPECT_EQ(ring_point(f.ring(), 0), (Vec3{c.jump, 0, 0})) << c.name;
    }
  }
}

TEST(SampleEffectRings, RestartsAStaleRing) {
  SceneFixture f;
  f.install(0, trail_set());
  f.frame(10.0, {0, 0, 0});
  sample_effect_rings(f.scene, {});
  f.frame(10.5, {0, 0, 0});
  sample_effect_rings(f.scene, {});
  EXPECT_EQ(f.header()[kRingWriteCount], 11.0f);
  f.frame(14.5, {3, 0, 0});
  sample_effect_rings(f.scene, {});
  const float now = f.row().relative_time;
  EXPECT_EQ(f.header()[kRingWriteCount], 1.0f);
  EXPECT_EQ(f.header()[kRingSampledUntil], now);
  EXPECT_EQ(ring_point(f.ring(), 0), (Vec3{3, 0, 0}));
  EXPECT_EQ(f.row().row->owner_time, now - 0.25f);
}

TEST(SampleEffectRings, OriginShiftMovesStoredPositions) {
  struct Case {
    const char* name;
    Vec3 shift;
    Vec3 newest;
  };
  const float nan = std::nanf("");
  const Case cases[] = {{"no shift", {0, 0, 0}, {5, 0, 0}},
                        {"NaN ignored", {nan, 1, 1}, {5, 0, 0}},
                        {"moved", {1, 2, 3}, {4, -2, -3}}};
  for (const Case& c : cases) {
    SceneFixture f;
    f.install(0, trail_set());
    f.frame(10.0, {5, 0, 0});
    sample_effect_rings(f.scene, {});
    f.frame(10.01, {5, 0, 0});
    sample_effect_rings(f.scene, {.origin_shift = c.shift});
    EXPECT_EQ(ring_point(f.ring(), 0), c.newest) << c.name;
  }
}

TEST(BreakRings, BreaksEveryRingOfTheWearerOnce) {
  SceneFixture f;
  f.install(0, trail_set());
  f.install(2, trail_set());
  EXPECT_FALSE(break_rings(f.scene, kWearer));  // no rows yet
  f.frame(10.0, {0, 0, 0});
  sample_effect_rings(f.scene, {});
  EXPECT_TRUE(break_rings(f.scene, kWearer));
  const std::vector<float> once = f.area(2);
  EXPECT_TRUE(std::isfinite(once[kRingBreak]));
  EXPECT_TRUE(break_rings(f.scene, kWearer));
  EXPECT_EQ(f.area(2), once);
  EXPECT_FALSE(break_rings(f.scene, kWearer + 1));
}

// A wearer that walked 1 block along x in a second, sneaking from `sneak_from` to `sneak_to`.
SceneFixture walked_trail(EffectSet set, double sneak_from = kInf, double sneak_to = kInf) {
  SceneFixture f;
  f.install(0, std::move(set));
  for (int step = 0; step <= 20; ++step) {
    const double t = 10.0 + 0.05 * step;
    f.frame(t, {0.05f * static_cast<float>(step), 0, 0});
    SignalBlock& signals = f.row().row->signals;
    const bool sneaking = t >= sneak_from && t < sneak_to;
    if ((signals[kSignalValuesStart] >= 0.5f) != sneaking) {
      signals[kSignalValuesStart] = sneaking ? 1.0f : 0.0f;
      signals[0] = f.row().relative_time - 0.01f;  // a little before the frame
    }
    sample_effect_rings(f.scene, {});
  }
  return f;
}

TEST(DrawEffectGeometry, CountOnlyWritesNothingAndShortBuffersFail) {
  const EffectView view{.camera = {0, 5, 0}};
  SceneFixture f = walked_trail(trail_set({}, 0, 0.98f));
  std::vector<float> out(kEffectQuadFloats * 40, 123.0f);
  const EffectDrawResult counted = draw_effect_geometry(f.scene, view, out, true);
  EXPECT_EQ(counted.quads, 19u);
  EXPECT_FALSE(counted.error);
  EXPECT_EQ(out, std::vector<float>(out.size(), 123.0f));

  // A fade of 0.06 s keeps two points: one quad.
  SceneFixture one = walked_trail(trail_set({}, 0, 0.06f));
  out.assign(26, 123.0f);
  const EffectDrawResult short_out = draw_effect_geometry(one.scene, view, out, false);
  ASSERT_EQ(short_out.quads, 1u);
  EXPECT_EQ(short_out.error, "out holds 26 floats, the frame needs 27");
  EXPECT_EQ(out, std::vector<float>(26, 123.0f));
}

TEST(DrawEffectGeometry, TrailRibbonFollowsThePath) {
  EffectSet set = trail_set({}, 0, 0.98f);
  set.trails[0].tint = TintColor{0xFF336699u};
  set.trails[0].width_start = set.trails[0].width_end = 0.5f;
  SceneFixture f = walked_trail(std::move(set));
  const std::vector<float> out = f.draw({.camera = {0, 5, 0}});
  // The walk is 0.05 blocks a sample: the newest quad spans ages 0 to 0.05 s, x 1 to 0.95, and
  // is 0.5 wide across the line of sight.
  ASSERT_EQ(out.size() / kEffectQuadFloats, 19u);
  const float u = 0.05f / 0.98f;
  const float alpha = 1 - 0.025f / 0.98f;  // fading with the quad's middle age
  const std::vector<float> expected = {0,
                                       0,
                                       0x33 / 255.0f,
                                       0x66 / 255.0f,
                                       0x99 / 255.0f,
                                       alpha,  //
                                       1,
                                       -5,
                                       -0.25f,
                                       0,
                                       1,  // A
                                       0.95f,
                                       -5,
                                       -0.25f,
                                       u,
                                       1,  // B
                                       0.95f,
                                       -5,
                                       0.25f,
                                       u,
                                       0,  // C
                                       1,
                                       -5,
                                       0.25f,
                                       0,
                                       0,  // D
                                       0};
  for (std::size_t i = 0; i < 27; ++i) EXPECT_NEAR(out[i], expected[i], 1e-4f) << i;
}

TEST(DrawEffectGeometry, TrailGapsWhereItsSignalWasOff) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> while_signals;
    float fade;
    std::size_t quads;
  };
  const Case cases[] = {
      {"always on", {}, 0.98f, 19}, {"while sneaking", {0}, 0.98f, 8}, {"no fade", {}, 0.0f, 0}};
  for (const Case& c : cases) {
    // Sneaking from 10.29 s to 10.74 s: samples 6 to 14, nine points.
    SceneFixture f = walked_trail(trail_set(c.while_signals, 0, c.fade), 10.29, 10.74);
    EXPECT_EQ(f.draw({.camera = {0, 5, 0}}).size() / kEffectQuadFloats, c.quads) << c.name;
  }
}

TEST(DrawEffectGeometry, StandingStillGivesNoTrail) {
  SceneFixture f;
  f.install(0, trail_set());
  for (int step = 0; step <= 10; ++step) {
    f.frame(10.0 + 0.05 * step, {1, 2, 3});
    sample_effect_rings(f.scene, {});
  }
  EXPECT_TRUE(f.draw({.camera = {0, 5, 0}}).empty());
}

TEST(DrawEffectGeometry, TextureIndicesFollowSlotsAndEffects) {
  SceneFixture f;
  f.install(0, trail_set({}, 2));  // 2 particle effects and a trail
  f.install(3, trail_set());
  for (int step = 0; step <= 4; ++step) {
    f.frame(10.0 + 0.05 * step, {0.1f * static_cast<float>(step), 0, 0});
    sample_effect_rings(f.scene, {});
  }
  const std::vector<float> out = f.draw({.camera = {0, 5, 0}});
  ASSERT_EQ(out.size(), 2 * 4 * kEffectQuadFloats);
  for (std::size_t q = 0; q < 8; ++q) {
    EXPECT_EQ(out[q * kEffectQuadFloats], q < 4 ? 2.0f : 3.0f) << q;
  }
}

TEST(DrawEffectGeometry, PaletteTintsComeFromTheCachedToneList) {
  EffectSet set = trail_set({}, 0, 0.98f);
  set.trails[0].tint = TintPalette{0, std::nullopt};
  SceneFixture f = walked_trail(std::move(set));
  auto bundle = std::const_pointer_cast<CosmeticBundle>(f.scene.slots[0].asset->shared_bundle);
  bundle->palette.slots.push_back({.id = "main", .tones = {0xFF000011u}, .ramp = {0xFF000011u}});
  bundle->palette.colorways.push_back({"other", {{{0xFF000022u}, {0xFF000022u}, 0}}});
  const auto blue = [&] {
    const std::vector<float> out = f.draw({.camera = {0, 5, 0}});
    return out.empty() ? -1.0f : std::round(out[4] * 255.0f);
  };
  EXPECT_EQ(blue(), 0x11);
  f.scene.effect_records[0].palette_override = 0;  // another key: its own list
  EXPECT_EQ(blue(), 0x22);
  // A palette changed under the same key shows once the scene's palette stamp moves.
  bundle->palette.slots[0].tones = {0xFF000033u};
  f.scene.effect_records[0].palette_override.reset();
  EXPECT_EQ(blue(), 0x11);
  ++f.scene.palette_stamp;
  EXPECT_EQ(blue(), 0x33);
}

// Records of two slots listed in an interleaved order: each texture's quads come wearer by
// wearer in the order the frame listed them within that slot.
TEST(DrawEffectGeometry, QuadsFollowTheListedOrderWithinEachSlot) {
  constexpr std::uint64_t kOther = 7;
  SceneFixture f;
  f.install(0, trail_set({}, 2));
  f.install(3, trail_set());
  for (int step = 0; step <= 4; ++step) {
    const float x = 0.1f * static_cast<float>(step);
    f.frame(10.0 + 0.05 * step, {x, 0, 0});
    // The other wearer walks 10 blocks further along z and is listed first with slot 0; its
    // trail of slot 3 is off.
    const EffectWearerRecord own0 = f.scene.effect_records[0];
    const EffectWearerRecord own3 = f.scene.effect_records[1];
    EffectWearerRecord other0 = own0;
    EffectWearerRecord other3 = own3;
    for (EffectWearerRecord* other : {&other0, &other3}) {
      const WearerTableId table{other->table_index, other->table_generation};
      refresh_wearer_row(f.scene.wearers, table, kOther);
      other->wearer_id = kOther;
      other->first_matrix = kAttachSlotCount;
      other->root = at({x, 0, 10});
    }
    other3.trails_on = 0;
    f.scene.effect_matrices.resize(2 * kAttachSlotCount, at({x, 0, 10}));
    f.scene.effect_records = {other0, own0, own3, other3};
    f.scene.effect_record_times.assign(4, -kInf);
    sample_effect_rings(f.scene, {});
  }
  const std::vector<float> out = f.draw({.camera = {0, 5, 0}});
  ASSERT_EQ(out.size(), 3 * 4 * kEffectQuadFloats);
  for (std::size_t q = 0; q < 12; ++q) {
    const float* quad = &out[q * kEffectQuadFloats];
    EXPECT_EQ(quad[0], q < 8 ? 2.0f : 3.0f) << q;
    EXPECT_NEAR(quad[8], q < 4 ? 10.0f : 0.0f, 1.0f) << q;  // vertex A's z: whose trail it is
  }
}

// A palette-tinted trail of one customizable slot: its tones 0x102030, 0x405060 and 0x708090,
// so that its base colour (the middle tone) has the blue 0x60, and a colorway "other" that gives
// the slot 0x000022.
EffectSet tinted_trail_set() {
  EffectSet set = trail_set({}, 0, 0.98f);
  set.trails[0].tint = TintPalette{0, std::nullopt};
  return set;
}

void give_tinted_palette(SceneFixture& f) {
  auto bundle = std::const_pointer_cast<CosmeticBundle>(f.scene.slots[0].asset->shared_bundle);
  const std::vector<std::uint32_t> ramp = {0xFF102030u, 0xFF405060u, 0xFF708090u};
  bundle->palette.slots.push_back(
      {.id = "main", .tones = ramp, .ramp = ramp, .customizable = true});
  bundle->palette.colorways.push_back({"other", {{{0xFF000022u}, {0xFF000022u}, 0}}});
}

// After a frame of the fixture's wearer, lists `count` wearers (ids from kWearer on) in its place,
// all where it is.
void list_wearers(SceneFixture& f, std::size_t count) {
  std::vector<EffectWearerRecord>& records = f.scene.effect_records;
  const EffectWearerRecord walked = records.front();
  const WearerTableId table{walked.table_index, walked.table_generation};
  records.assign(count, walked);
  for (std::size_t k = 0; k < count; ++k) {
    records[k].wearer_id = kWearer + k;
    refresh_wearer_row(f.scene.wearers, table, kWearer + k);
  }
  f.scene.effect_record_times.assign(count, -kInf);
}

// Wearers with colours of their own each have a tone key. With more keys than the cache keeps
// it is emptied at every draw, and refilled in the storage it had.
TEST(DrawEffectGeometry, ASteadyFrameAllocatesNothingWhateverTheNumberOfToneKeys) {
  for (const std::size_t keys : {std::size_t{64}, std::size_t{65}, std::size_t{200}}) {
    SceneFixture f;
    f.install(0, tinted_trail_set());
    give_tinted_palette(f);
    for (std::size_t k = 0; k < keys; ++k) {
      f.scene.effect_colors.set(
          {.pairs = {{0, static_cast<std::uint32_t>(k)}}, .wearer_id = kWearer + k});
    }
    // Every wearer walks the same way as walked_trail's.
    for (int step = 0; step <= 20; ++step) {
      f.frame(10.0 + 0.05 * step, {0.05f * static_cast<float>(step), 0, 0});
      list_wearers(f, keys);
      sample_effect_rings(f.scene, {});
    }
    std::vector<float> out(keys * 20 * kEffectQuadFloats);
    const auto draw_frame = [&](double t) {
      f.frame(t, {1, 0, 0});
      list_wearers(f, keys);
      const std::uint64_t before = bench::g_allocations;
      const EffectDrawResult drawn =
          draw_effect_geometry(f.scene, {.camera = {0, 5, 0}}, out, false);
      EXPECT_FALSE(drawn.error);
      EXPECT_GT(drawn.quads, 0u);
      return std::pair(bench::g_allocations - before, drawn.quads);
    };
    draw_frame(11.05);
    const auto [allocations, quads] = draw_frame(11.1);
    EXPECT_EQ(allocations, 0u) << keys << " keys";
    // Every wearer's quads show its own colour as blue.
    const std::uint64_t per_key = quads / keys;
    EXPECT_EQ(per_key * keys, quads);
    for (std::uint64_t q = 0; q < quads; ++q) {
      EXPECT_EQ(std::round(out[q * kEffectQuadFloats + 4] * 255.0f), q / per_key)
          << keys << " keys, quad " << q;
    }
  }
}

// A record names only its wearer: the draw colours the wearer's quads with the entry that wearer
// has at the draw, its colorway when the slot's reactions chose none, and else the palette.
TEST(DrawEffectGeometry, ColoursComeFromTheEntryOfTheRecordsWearer) {
  constexpr std::uint64_t kOther = 7;
  constexpr float kBase = 0x60;
  constexpr float kColorway = 0x22;
  struct Case {
    const char* name;
    std::vector<EffectColors> entries;
    std::optional<std::uint16_t> palette_override;
    float blue;
  };
  const Case cases[] = {
      {"no entries", {}, std::nullopt, kBase},
      {"another wearer's entry only",
       {{.pairs = {{0, 0x05u}}, .wearer_id = kOther}},
       std::nullopt,
       kBase},
      {"its own entry after another's",
       {{.pairs = {{0, 0x05u}}, .wearer_id = kOther},
        {.pairs = {{0, 0x09u}}, .wearer_id = kWearer}},
       std::nullopt,
       0x09},
      {"its own entry before another's",
       {{.pairs = {{0, 0x09u}}, .wearer_id = kWearer},
        {.pairs = {{0, 0x05u}}, .wearer_id = kOther}},
       std::nullopt,
       0x09},
      {"a pair for a slot it does not have",
       {{.pairs = {{3, 0x09u}}, .wearer_id = kWearer}},
       std::nullopt,
       kBase},
      {"its colorway",
       {{.has_colorway = 1, .colorway = 0, .wearer_id = kWearer}},
       std::nullopt,
       kColorway},
      {"a colorway past the palette's",
       {{.has_colorway = 1, .colorway = 1, .wearer_id = kWearer}},
       std::nullopt,
       kBase},
      {"the reactions' colorway over none", {}, 0, kColorway},
      {"the reactions' colorway past the palette's over its own",
       {{.has_colorway = 1, .colorway = 0, .wearer_id = kWearer}},
       5,
       kBase},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneFixture f = walked_trail(tinted_trail_set());
    give_tinted_palette(f);
    for (const EffectColors& entry : c.entries) f.scene.effect_colors.set(entry);
    f.scene.effect_records[0].palette_override = c.palette_override;
    const std::vector<float> out = f.draw({.camera = {0, 5, 0}});
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(std::round(out[4] * 255.0f), c.blue);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
