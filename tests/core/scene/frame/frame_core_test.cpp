#include "scene/frame/frame_core.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/scene/effect_spring_bundle.hpp"
#include "core/scene/particle_bundle.hpp"
#include "core/scene/pose_test_support.hpp"
#include "effects/draw/effect_rings.hpp"
#include "scene/animate/wearer_phase.hpp"
#include "scene/effects/effect_stage.hpp"
#include "scene/effects/scene_effects.hpp"
#include "scene/frame/frame_clock.hpp"
#include "scene/load/install.hpp"
#include "scene/load/installed_asset.hpp"
#include "scene/pose/spring_stage.hpp"
#include "scene/record/row_areas.hpp"
#include "scene/record/scene_registrations.hpp"
#include "scene/record/scene_slots.hpp"
#include "scene/rig/pose_math.hpp"
#include "util/fault.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr std::uint64_t kWearer = 42;
constexpr std::uint64_t kOther = 7;
constexpr double kStart = 100.0;

SharedCosmeticBundle effect_bundle() {
  SharedCosmeticBundle bundle = testing::effect_spring_bundle();
  if (!bundle) throw Fault("the effect bundle did not load");
  return bundle;
}

std::uint16_t named_index(const CosmeticBundle& bundle, const std::string& name) {
  for (std::size_t i = 0; i < bundle.effects.named.size(); ++i) {
    if (bundle.effects.named[i].name == name) return static_cast<std::uint16_t>(i);
  }
  throw Fault("no named effect " + name);
}

struct FrameRig {
  Scene scene;
  SharedCosmeticBundle bundle = effect_bundle();
  std::array<float, 23> owner_values{};
  double now = kStart;

  explicit FrameRig(std::size_t slot = 0) { install(slot); }
  FrameRig(SharedCosmeticBundle other, std::size_t slot) : bundle(std::move(other)) {
    install(slot);
  }

  // The bundle rides as an asset model on `player`, installed first as the slot's part model.
  FrameRig(GeometryModel player, SharedCosmeticBundle other) : bundle(std::move(other)) {
    install_part(scene, 0, std::move(player), 0, 1, 1.0f);
    if (!bundle || install_asset(scene, 0, bundle, true, build_installed_asset(*bundle))) {
      throw Fault("the bundle did not install");
    }
  }

  void install(std::size_t slot) {
    if (!bundle || install_asset(scene, slot, bundle, false)) {
      throw Fault("the bundle did not install");
    }
  }

  void fire(std::uint64_t wearer, std::uint64_t slot, const std::string& effect) {
    scene.fired_effects.push_back({wearer, slot, now, named_index(*bundle, effect)});
  }

  // A new frame: the clock moves on and the frame's lists start empty.
  void clock(double t) {
    now = t;
    advance_clock(scene, t);
  }

  void wearer(std::uint64_t id, std::uint64_t ordinal = 0, MotionLevel motion = MotionLevel::full,
              const Affine& root_in = kIdentityAffine) {
    FrameInput input;
    input.fixed_block = owner_values;
    input.wearer_id = id;
    input.wearer_ordinal = ordinal;
    input.motion = motion;
    input.root = root_in;
    Affine root = kIdentityAffine;
    frame_core(root, scene, input);
  }

  WearerRowView row(std::size_t slot = 0, std::uint64_t id = kWearer) {
    const std::optional<WearerRowView> found =
        find_wearer_row(scene.wearers, *wearer_table_id(scene.slots[slot].wearer_table), id);
    if (!found) throw Fault("no row");
    return *found;
  }

  float spring_time() {
    const WearerRowView r = row();
    const std::optional<SpringArea> area =
        spring_area(row_areas(r, scene.slots[0].asset->record_sections).springs, 1);
    if (!area) throw Fault("no spring area");
    return area->header[kSpringHeaderTime];
  }

  float engine_time() {
    const WearerRowView r = row();
    return row_areas(r, scene.slots[0].asset->record_sections)
        .effect_times[effect_state_layout(bundle->effects).last_frame];
  }

  std::size_t events() const { return scene.effect_event_words.size() / kEffectEventWords; }
  std::uint32_t word(std::size_t event, std::size_t w) const {
    return scene.effect_event_words.at(event * kEffectEventWords + w);
  }
  std::multiset<std::uint32_t> kinds() const {
    std::multiset<std::uint32_t> all;
    for (std::size_t e = 0; e < events(); ++e) all.insert(word(e, 4));
    return all;
  }
};

TEST(FrameCore, GatesSpringsEffectsAndEventsByMotionAndPhysics) {
  struct Case {
    MotionLevel wm;
    MotionLevel sm;
    PhysicsKind physics;
    std::uint64_t physics_wearer;
    bool springs;
    std::multiset<std::uint32_t> kinds;  // of the events "both" gives
    std::size_t records;
  };
  using M = MotionLevel;
  using P = PhysicsKind;
  const std::multiset<std::uint32_t> all = {1, 2};
  const std::multiset<std::uint32_t> sounds = {1};
  const Case cases[] = {
      {M::full, M::full, P::all_wearers, 0, true, all, 1},
      {M::full, M::reduced, P::all_wearers, 0, true, sounds, 1},
      {M::reduced, M::full, P::all_wearers, 0, false, sounds, 1},
      {M::reduced, M::reduced, P::all_wearers, 0, false, sounds, 1},
      {M::still, M::full, P::all_wearers, 0, false, {}, 0},
      {M::full, M::still, P::all_wearers, 0, false, {}, 0},
      {M::reduced, M::still, P::all_wearers, 0, false, {}, 0},
      {M::full, M::full, P::none, 0, false, all, 1},
      {M::full, M::full, P::one_wearer, kWearer, true, all, 1},
      {M::full, M::full, P::one_wearer, kOther, false, all, 1},
      {M::full, M::reduced, P::one_wearer, kOther, false, sounds, 1},
      {M::full, M::still, P::none, 0, false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "wm " << int(c.wm) << " sm " << int(c.sm) << " physics "
                                      << int(c.physics) << " for " << c.physics_wearer);
    FrameRig rig;
    rig.scene.motion = c.sm;
    rig.scene.physics = {c.physics, c.physics_wearer};
    rig.clock(kStart);
    rig.wearer(kWearer, 0, c.wm);
    rig.clock(kStart + 0.05);
    rig.fire(kWearer, 0, "both");
    rig.wearer(kWearer, 0, c.wm);
    // A spring stage that ran keeps the time of its last step; one that did not marks a reset.
    EXPECT_EQ(std::isfinite(rig.spring_time()), c.springs);
    EXPECT_EQ(rig.kinds(), c.kinds);
    EXPECT_EQ(rig.scene.effect_records.size(), c.records);
    // The elytra and the engine run whatever the motion: the timers keep up with the clock.
    EXPECT_FALSE(rig.scene.elytra_matrices.empty());
    EXPECT_EQ(rig.scene.attach_matrices.size(), kAttachSlotCount);
    EXPECT_FLOAT_EQ(rig.engine_time(), rig.row().relative_time);
    EXPECT_TRUE(rig.scene.fired_effects.empty());
  }
}

// A controller whose one state loops "ring" (1 s, the bell at 0.45 s) and a reaction that plays
// "chirp" (2 s, the horn at 0.25 s) while the wearer sneaks.
SharedCosmeticBundle window_bundle() {
  const std::string geometry = R"({"format_version":"1.12.0","minecraft:geometry":[
    {"description":{"identifier":"geometry.model"},"bones":[
      {"name":"base","pivot":[0,24,0],"cubes":[{"origin":[0,16,0],"size":[1,8,1],"uv":[0,0]}]}]}]})";
  const std::string animations = R"({"format_version":"1.8.0","animations":{
    "ring":{"loop":true,"animation_length":1.0,"sound_effects":{"0.45":{"effect":"bell"}}},
    "chirp":{"animation_length":2.0,"sound_effects":{"0.25":{"effect":"horn"}}}}})";
  const std::string controllers = R"({"format_version":"1.10.0","animation_controllers":{
    "controller.animation.ring":{"initial_state":"default",
      "states":{"default":{"animations":["ring"]}}}}})";
  const std::string manifest = R"({"format":1,"kind":"item","id":"ringer",
    "requires":["effects","sounds","controllers","reactions"],"geometry":"model",
    "animations":["ring"],"animationControllers":["ring"],"controllers":["controller.animation.ring"],
    "sounds":{"bell":{"vanilla":"block.note_block.bell"},"horn":{"vanilla":"block.note_block.flute"}},
    "effects":{"chime":{"sound":"bell"}},
    "reactions":[{"on":"while","signal":"is_sneaking","play":"chirp"}]})";
  static const std::vector<std::string> kCapabilities = {"effects", "sounds", "controllers",
                                                         "reactions"};
  testing::ZipArchiveSpec spec;
  spec.entries.push_back({.name = "manifest.json", .data = manifest});
  spec.entries.push_back({.name = "models/model.geo.json", .data = geometry});
  spec.entries.push_back({.name = "animations/ring.animation.json", .data = animations});
  spec.entries.push_back(
      {.name = "animation_controllers/ring.animation_controllers.json", .data = controllers});
  return testing::loaded_bundle(spec, kCapabilities);
}

std::uint16_t sound_index(const CosmeticBundle& bundle, const std::string& id) {
  for (std::size_t i = 0; i < bundle.effects.sounds.size(); ++i) {
    if (bundle.effects.sounds[i].id == id) return static_cast<std::uint16_t>(i);
  }
  throw Fault("no sound " + id);
}

TEST(EffectStage, AnimationAndControllerWindowsFireTheirEventsWhenTheyPassThem) {
  FrameRig rig(window_bundle(), 0);
  rig.scene.slots[0].play_start = kStart;  // the controllers run from the first frame
  const std::uint32_t bell = sound_index(*rig.bundle, "bell");
  const std::uint32_t horn = sound_index(*rig.bundle, "horn");
  // Ten frames a second for 3 s; the wearer sneaks from frame 10 to frame 24.
  std::vector<std::size_t> bells;
  std::vector<std::size_t> horns;
  for (std::size_t frame = 0; frame <= 30; ++frame) {
    rig.clock(kStart + 0.1 * static_cast<double>(frame));
    rig.owner_values[0] = frame >= 10 && frame < 25 ? 1.0f : 0.0f;  // is_sneaking
    rig.wearer(kWearer);
    for (std::size_t e = 0; e < rig.events(); ++e) {
      ASSERT_EQ(rig.word(e, 4), 1u);  // sounds only
      if (rig.word(e, 5) == bell) bells.push_back(frame);
      if (rig.word(e, 5) == horn) horns.push_back(frame);
    }
  }
  // The state's loop passes 0.45 s in (0.4, 0.5] of every second, the play (started at frame
  // 10) passes 0.25 s in (0.2, 0.3]; nothing fires anywhere else.
  EXPECT_EQ(bells, (std::vector<std::size_t>{5, 15, 25}));
  EXPECT_EQ(horns, (std::vector<std::size_t>{13}));
}

TEST(EffectStage, AReducedFrameRestartsTheWearersParticles) {
  for (const MotionLevel scene_motion : {MotionLevel::full, MotionLevel::reduced}) {
    FrameRig rig;
    rig.scene.motion = scene_motion;
    rig.clock(kStart);
    rig.wearer(kWearer);
    rig.row().row->owner_time = 5.0f;
    rig.clock(kStart + 0.05);
    rig.wearer(kWearer);
    EXPECT_EQ(rig.row().row->owner_time,
              scene_motion == MotionLevel::full ? 5.0f : -std::numeric_limits<float>::infinity());
  }
}

TEST(FrameCore, RigKindsWithoutCapsulesStillSwingSprings) {
  FrameRig rig;
  rig.scene.rig = RigKind::boat;
  rig.clock(kStart);
  rig.wearer(kWearer);
  rig.clock(kStart + 0.05);
  rig.wearer(kWearer);
  EXPECT_TRUE(std::isfinite(rig.spring_time()));
  EXPECT_EQ(rig.scene.capsule_count, 0u);
}

TEST(FrameCore, WithoutEffectSlotsPosesTheElytraOnlyForRegisteredLocators) {
  Scene scene;
  FrameInput input;
  Affine root = kIdentityAffine;
  frame_core(root, scene, input);
  EXPECT_TRUE(scene.elytra_matrices.empty());
  scene.fired_effects.push_back({0, 0, kStart, 0});
  scene.locators.push_back(LocatorEntry{});
  frame_core(root, scene, input);
  EXPECT_FALSE(scene.elytra_matrices.empty());
  EXPECT_TRUE(scene.attach_matrices.empty());
  EXPECT_EQ(scene.fired_effects.size(), 1u);  // only the effect stage consumes them
  EXPECT_TRUE(scene.effect_event_words.empty());
}

TEST(EffectStage, FiredEffectsArriveInOrderAndAreConsumedOnlyForTheirWearerAndSlot) {
  FrameRig rig;
  rig.install(2);  // the same bundle in a second slot: each slot runs only its own requests
  rig.clock(kStart);
  rig.wearer(kWearer);
  rig.clock(kStart + 0.05);
  rig.fire(kWearer, 0, "chime");
  rig.fire(kOther, 0, "chime");
  rig.fire(kWearer, 2, "chime");
  rig.fire(kWearer, 0, "flame");
  rig.wearer(kWearer, 3);
  ASSERT_EQ(rig.events(), 3u);
  // Slot 0: the chime's sound first, then the flame's burst; slot 2: its chime.
  const std::uint32_t kinds[] = {1, 2, 1};
  const std::uint32_t slots[] = {0, 0, 2};
  for (std::size_t e = 0; e < 3; ++e) {
    EXPECT_EQ(rig.word(e, 0), 3u) << e;  // the ordinal
    EXPECT_EQ(rig.word(e, 1), slots[e]) << e;
    EXPECT_EQ(rig.word(e, 4), kinds[e]) << e;
  }
  ASSERT_EQ(rig.scene.fired_effects.size(), 1u);
  EXPECT_EQ(rig.scene.fired_effects[0].wearer_id, kOther);
}

TEST(EffectStage, EachWearerWritesItsOrdinalAndSlot) {
  FrameRig rig(2);
  rig.clock(kStart);
  rig.wearer(kWearer, 0);
  rig.wearer(kOther, 1);
  rig.clock(kStart + 0.05);
  rig.fire(kWearer, 2, "chime");
  rig.fire(kOther, 2, "chime");
  rig.wearer(kWearer, 0);
  rig.wearer(kOther, 1);
  ASSERT_EQ(rig.events(), 2u);
  EXPECT_EQ(rig.word(0, 0), 0u);
  EXPECT_EQ(rig.word(1, 0), 1u);
  EXPECT_EQ(rig.word(0, 1), 2u);
  EXPECT_EQ(rig.word(1, 1), 2u);
  ASSERT_EQ(rig.scene.effect_records.size(), 2u);
  EXPECT_EQ(rig.scene.effect_records[1].wearer_id, kOther);
  // Each record draws the ten attach points and the slot's one locator.
  EXPECT_EQ(rig.scene.effect_records[1].first_matrix, 11u);
  EXPECT_EQ(rig.scene.effect_records[1].locator_count, 11u);
  EXPECT_EQ(rig.scene.effect_matrices.size(), 22u);
}

TEST(EffectStage, AnAliasedWearerTakesTheSeedWearersHashAndItsOwnFirstSeenTime) {
  FrameRig rig;
  rig.clock(kStart);
  rig.wearer(kWearer);
  rig.clock(kStart + 2.0);
  rig.wearer(kWearer);
  rig.wearer(kOther);
  set_seed_alias(rig.scene.wearers.seed_aliases, kOther, kWearer);
  rig.clock(kStart + 3.0);
  rig.wearer(kWearer);
  rig.wearer(kOther);
  ASSERT_EQ(rig.scene.effect_records.size(), 2u);
  const EffectWearerRecord& own = rig.scene.effect_records[0];
  const EffectWearerRecord& aliased = rig.scene.effect_records[1];
  const std::uint64_t asset_seed = rig.scene.slots[0].asset->seed;
  EXPECT_EQ(own.seed, effect_slot_seed(asset_seed, wearer_hash(kWearer)));
  EXPECT_EQ(aliased.seed, own.seed);
  const WearerRowView own_row = rig.row(0, kWearer);
  const WearerRowView other_row = rig.row(0, kOther);
  EXPECT_EQ(own.time_offset, own_row.base_time);
  EXPECT_EQ(aliased.time_offset, other_row.base_time - other_row.first_seen);
  EXPECT_NE(other_row.first_seen, 0.0);
}

TEST(EffectStage, RecordsKeepTheColoursOfTheirOwnWearerAfterAnotherIsForgotten) {
  FrameRig rig;
  rig.scene.effect_colors.push_back({0, 0, {}, kOther});
  rig.scene.effect_colors.push_back({0, 0, {}, kWearer});
  rig.clock(kStart);
  rig.wearer(kOther);
  rig.wearer(kWearer);
  ASSERT_EQ(rig.scene.effect_records.size(), 2u);
  EXPECT_EQ(rig.scene.effect_records[1].colors_index, 1u);
  const std::uint32_t stamp = rig.scene.palette_stamp;
  forget_wearer(rig.scene, kOther);
  EXPECT_NE(rig.scene.palette_stamp, stamp);
  const EffectWearerRecord& kept = rig.scene.effect_records[1];
  ASSERT_EQ(kept.custom_colors, 1);
  EXPECT_EQ(rig.scene.effect_colors.at(kept.colors_index).wearer_id, kWearer);
  EXPECT_EQ(rig.scene.effect_records[0].custom_colors, 0);
}

TEST(EffectStage, ChangingASlotsBundleInvalidatesCachedTones) {
  // Cached tone lists are keyed by slot, not by bundle: a new bundle must move the stamp.
  FrameRig rig;
  std::uint32_t stamp = rig.scene.palette_stamp;
  ASSERT_FALSE(install_asset(rig.scene, 0, rig.bundle, false));
  EXPECT_NE(rig.scene.palette_stamp, stamp);
  stamp = rig.scene.palette_stamp;
  reset_slot(rig.scene, 0);
  EXPECT_NE(rig.scene.palette_stamp, stamp);
}

// The installed particle bundle drawn after its wearer's frames: the sparks its emitter keeps
// starting show as quads, as many as the particles alive. A wearer's sparks go back at most
// 0.25 s before its row was first seen: a row first seen a little after the burst still shows
// it, one first seen longer after does not.
TEST(EffectDraw, AnInstalledParticleBundleDrawsItsParticles) {
  const struct {
    const char* what;
    double first_seen_after_burst;
    std::uint64_t quads;
  } cases[] = {{"first seen with the burst", 0.0, 4},
               {"first seen 0.2 s after the burst", 0.2, 4},
               {"first seen 0.3 s after the burst", 0.3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FrameRig rig(testing::particle_bundle(), 0);
    for (int step = 0; step <= 4; ++step) {
      rig.clock(kStart + 0.05 * step);
      rig.wearer(kWearer);
    }
    rig.row().row->first_seen += c.first_seen_after_burst;
    const EffectDrawResult drawn = draw_effect_geometry(rig.scene, {.camera = {0, 5, 0}}, {}, true);
    EXPECT_FALSE(drawn.error);
    EXPECT_EQ(drawn.quads, c.quads);
  }
}

// Below full motion a wearer shows no particles, and their rings start over every frame: the
// headers of the rings the installed bundle keeps hold nothing after such a frame.
TEST(EffectStage, BelowFullMotionTheParticleRingsStartOver) {
  struct Case {
    MotionLevel scene;
    MotionLevel wearer;
    bool reset;
  };
  const Case cases[] = {{MotionLevel::full, MotionLevel::full, false},
                        {MotionLevel::reduced, MotionLevel::full, true},
                        {MotionLevel::full, MotionLevel::reduced, true},
                        {MotionLevel::still, MotionLevel::full, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "scene " << int(c.scene) << " wearer " << int(c.wearer));
    FrameRig rig(testing::particle_bundle(), 0);
    const EffectSet& set = rig.bundle->effects;
    ASSERT_FALSE(set.anchor_keys.empty());
    const auto headers = [&] {
      std::vector<std::vector<float>> all;
      for (std::size_t s = 0; s < set.anchor_keys.size(); ++s) {
        const std::optional<EffectSlotView> view =
            effect_output_view(set, rig.row().effect_area, s);
        if (!view) throw Fault("no ring");
        all.emplace_back(view->header.begin(), view->header.end());
      }
      return all;
    };
    // Full frames that sample the rings fill their headers.
    for (int step = 0; step <= 2; ++step) {
      rig.clock(kStart + 0.05 * step);
      rig.wearer(kWearer);
      sample_effect_rings(rig.scene, {});
    }
    const std::vector<std::vector<float>> sampled = headers();
    for (const std::vector<float>& header : sampled) ASSERT_GT(header[kRingWriteCount], 0.0f);

    rig.scene.motion = c.scene;
    rig.clock(kStart + 0.15);
    rig.wearer(kWearer, 0, c.wearer);
    std::vector<float> empty(kRingHeaderFloats, 0.0f);
    clear_ring_header(empty);
    for (const std::vector<float>& header : headers()) EXPECT_EQ(header == empty, c.reset);
    EXPECT_EQ(headers() == sampled, !c.reset);
  }
}

// A bundle riding as an asset model on the slot's part model has its locators stand on the bone
// that holds them as the scene resolves that bone's name: the host's part of the name first, then
// the part model's bone of the name, and only then the asset's own bone. The asset's bone hangs on
// nothing here, the part model's is turned, and the host's part is moved.
TEST(EffectStage, AssetLocatorsStandOnTheBoneTheirBonesNameResolvesTo) {
  enum class Expected { part_bone, game_part, asset_bone };
  struct Case {
    const char* name;
    bool part_has_bone;
    bool game_part;
    Expected stands_on;
  };
  const Case cases[] = {
      {"the part model's bone", true, false, Expected::part_bone},
      {"the host's part before the part model's bone", true, true, Expected::game_part},
      {"the asset's own bone without one in the part model", false, false, Expected::asset_bone},
  };
  const Affine moved = compose_affine(translation({3, 5, 7}), euler_rotation(0, 0, 45));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<test::BoneSpec> player = {{"body", {0, 24, 0}}};
    if (c.part_has_bone) player.push_back({"base", {0, 22, 0}, 0, std::nullopt, {30, 0, 0}});
    FrameRig rig(test::model_of(player), testing::particle_bundle());
    if (c.game_part) {
      const std::size_t part = game_part_id(rig.scene, "base");
      rig.scene.game_parts[part].transform = moved;
      rig.scene.game_parts[part].present = 1;
    }
    rig.clock(kStart);
    rig.wearer(kWearer);
    ASSERT_EQ(rig.scene.effect_records.size(), 1u);
    const EffectWearerRecord& record = rig.scene.effect_records[0];
    ASSERT_EQ(record.locator_count, kAttachSlotCount + 1);
    const AssetSlot& slot = rig.scene.slots[0];
    Affine bone = kIdentityAffine;
    switch (c.stands_on) {
      case Expected::part_bone:
        bone = slot.bone_matrices.at(1);
        break;
      case Expected::game_part:
        bone = moved;
        break;
      case Expected::asset_bone:
        bone = slot.asset_model->bone_matrices.at(0);
        break;
    }
    if (c.stands_on != Expected::asset_bone) {
      ASSERT_NE(bone, slot.asset_model->bone_matrices.at(0)) << "the case shows no difference";
    }
    const Locator& tip = rig.bundle->model->bones.at(0).locators.at(0);
    const EffectMatrix& got = rig.scene.effect_matrices.at(record.first_matrix + kAttachSlotCount);
    test::expect_near(got, locator_transform(bone, tip), "the tip");
  }
}

// A wearer framed for over an hour: the row's time base moves on by 4096 s once its times would
// run out of precision, and the time of the springs' last step moves with it. Left behind, it
// would lie ahead of the new relative time and reset the springs as if time had gone back.
TEST(FrameCore, SpringsOfALongRunningWearerOutliveTheRowsTimeRebase) {
  FrameRig rig;
  // Frames close enough that the row is never idle.
  for (double t = kStart; t < kStart + 4090.0; t += 20.0) {
    rig.clock(t);
    rig.wearer(kWearer);
  }
  // A frame just before the rebase, then one just after it, too soon after for a spring step:
  // the step time stays where it was, 4096 s earlier in the row's new time base.
  rig.clock(kStart + 4095.995);
  rig.wearer(kWearer);
  const float before = rig.spring_time();
  ASSERT_EQ(before, rig.row().relative_time);
  rig.clock(kStart + 4096.003);
  rig.wearer(kWearer);
  ASSERT_EQ(rig.row().base_time, kStart + kWearerRebaseSeconds);
  EXPECT_EQ(rig.spring_time(), before - static_cast<float>(kWearerRebaseSeconds));
  EXPECT_LT(rig.spring_time(), rig.row().relative_time);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
