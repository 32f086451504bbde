/*
 * Runs animate_wearers frame by frame on small bundles parsed from in-memory text and checks the
 * poses, flags and effect events it leaves in the scene. A test describes its bundle as an
 * ItemShape, load parses it, and Driver installs it in slot 0 and animates one wearer per call.
 * The slot's poses belong to the wearer animated last, so they are read before the next call. What
 * a wearer carries from frame to frame sits in its row in the scene's wearer tables, so the order
 * and times of the frames are part of each test.
 */
#include "scene/animate/animate_wearers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/asset/asset_test_support.hpp"
#include "core/scene/animated_bundle.hpp"
#include "core/scene/pose_test_support.hpp"
#include "scene/animate/wearer_phase.hpp"
#include "scene/load/install.hpp"
#include "scene/record/row_areas.hpp"
#include "util/fault.hpp"
#include "wearer/seed_aliases.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::BundleFiles;

constexpr const char* kArmModel =
    R"({"name":"arm","pivot":[0,0,0],"cubes":[{"origin":[0,0,0],"size":[1,1,1],"uv":[0,0]}]})";

// An arm turning about x from 30 degrees at the start to 90 after a second, looping.
constexpr const char* kTurningArm = R"({"loop": true, "animation_length": 1.0,
    "bones": {"arm": {"rotation": {"0": [30, 0, 0], "1": [90, 0, 0]}}}})";

// What a test bundle of kind `kind` holds besides its model of one bone "arm": its animation
// "wave" (an animation object), a controller file and manifest members.
struct ItemShape {
  // By default the clip turns 60 degrees a second from 30, so a rotation read back gives the clip
  // time: 60 degrees means 0.5 seconds.
  std::string animation = kTurningArm;
  // When empty, load leaves out both the controller file and the manifest members that refer to
  // it.
  std::string controllers = "";
  // JSON members without a leading comma, which load puts in itself.
  std::string members = "";
  std::string kind = "item";
};

// Builds the files in memory and parses them. The manifest is added last because its members
// depend on whether the shape has controllers. A full asset and a draft both give their bundle;
// any other result throws, so a broken test bundle is not taken for a failure of the animation.
SharedCosmeticBundle load(const ItemShape& shape) {
  std::string members = R"("geometry":"model","animations":["wave"])";
  BundleFiles files = {
      {"models/model.geo.json", testing::geometry(kArmModel, "geometry.model")},
      {"animations/wave.animation.json",
       R"({"format_version":"1.8.0","animations":{"wave":)" + shape.animation + "}}"}};
  // The controller text must use the key "controller.animation.wave", since that is the name the
  // manifest lists.
  if (!shape.controllers.empty()) {
    members += R"(,"animationControllers":["wave"],"controllers":["controller.animation.wave"])";
    files.push_back(
        {"animation_controllers/wave.animation_controllers.json",
         R"({"format_version":"1.10.0","animation_controllers":{)" + shape.controllers + "}}"});
  }
  if (!shape.members.empty()) members += "," + shape.members;
  files.push_back({"manifest.json", testing::manifest(shape.kind, members)});
  const BundleParseResult result = testing::parse_bundle(files, true);
  if (const auto* asset = std::get_if<ParsedAsset>(&result)) return asset->bundle;
  if (const auto* draft = std::get_if<ParsedDraft>(&result)) return draft->bundle;
  throw Fault("the test bundle did not load");
}

// A scene with the bundle in slot 0, driven frame by frame as the frame update does.
struct Driver {
  Scene scene;

  // A null bundle leaves the scene without an asset, while a failed install throws. The scene
  // starts at 0, so the clock value is also the scene's life time, which the tests with
  // q.life_time count on.
  explicit Driver(const SharedCosmeticBundle& bundle) {
    if (bundle && install_asset(scene, 0, bundle, false)) throw Fault("install failed");
    scene.start_time = 0.0;
  }

  // Comes before animate in every frame. It moves the wearer tables to the same time as the scene
  // and empties the event lists, so the events a test reads come from the latest frame only.
  void clock(double t) {
    scene.clock = t;
    advance_wearer_tables(scene.wearers, t);
    scene.effect_event_words.clear();
    scene.effect_event_floats.clear();
  }

  // The ordinal follows the id unless a test sets it apart afterwards.
  FrameInput input(std::uint64_t wearer = 1) const {
    FrameInput frame;
    frame.fixed_block = owner_values;
    frame.wearer_id = wearer;
    frame.wearer_ordinal = wearer;
    return frame;
  }

  Affine animate(const FrameInput& frame) {
    Affine root{};
    animate_wearers(root, scene, frame);
    return root;
  }

  // The arm's rotation about x after animating one wearer at `t`.
  float arm_at(double t, const FrameInput& frame) {
    clock(t);
    animate(frame);
    return arm();
  }

  // Reads the slot's first bone, which is the arm only as long as the model from load is in place.
  float arm() const { return scene.slots[0].poses.at(0).rotation[0]; }
  AssetSlot& slot() { return scene.slots[0]; }

  // All zero at first, which for entry 0 means the wearer is not sneaking.
  std::array<float, kOwnerQueryCount> owner_values{};
};

TEST(AnimateWearers, WithoutSlotsKeepsTheWholeBudgetAndTheRoot) {
  Scene scene;
  // A leftover budget that differs from the full one, so the check shows that the call refills it
  // even when there is nothing to animate.
  scene.molang_budget = 12;
  FrameInput frame;
  // Scales by 2 and moves by (1, 2, 3), so neither a zeroed nor an identity result could pass for
  // the root handed through.
  frame.root = {2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 3};
  Affine root{};
  animate_wearers(root, scene, frame);
  EXPECT_EQ(scene.molang_budget, kMolangStepsPerCall);
  EXPECT_EQ(root, frame.root);
}

TEST(AnimateWearers, PlaysTheFirstAnimationFromThePlayStart) {
  Driver driver(load({}));
  driver.slot().play_start = 1.0;
  // The play began at 1.0, so the clip is 0.5 seconds in: 30 + 0.5 * 60 = 60 degrees.
  EXPECT_NEAR(driver.arm_at(1.5, driver.input()), 60.0f, 1e-3f);
  EXPECT_EQ(driver.slot().animating, 1);
  EXPECT_EQ(driver.slot().pose_ready, 1);
  // The whole budget may be left over, but never more than that.
  EXPECT_LT(driver.scene.molang_budget, kMolangStepsPerCall + 1);
}

TEST(AnimateWearers, AClipBeforeItsStartDelayShowsTheIdentityPose) {
  ItemShape shape;
  shape.animation = R"({"start_delay": 1.0, "animation_length": 1.0,
      "bones": {"arm": {"rotation": {"0": [30, 0, 0], "1": [90, 0, 0]}}}})";
  Driver driver(load(shape));
  driver.slot().play_start = 0.0;
  // Half a second into the one-second delay the arm is at 0, not at the clip's first key of 30:
  // the clip has no effect yet.
  EXPECT_EQ(driver.arm_at(0.5, driver.input()), 0.0f);
  EXPECT_EQ(driver.slot().poses[0], PoseAccumulator{});
  // The step's own rule counts the waiting slot as animating.
  EXPECT_EQ(driver.slot().animating, 1);
  // The delay is taken off the play time: 1.5 - 1.0 leaves 0.5 seconds of clip, so 60 degrees.
  EXPECT_NEAR(driver.arm_at(1.5, driver.input()), 60.0f, 1e-3f);
}

TEST(AnimateWearers, AtSceneMotionTwoClipsShowTheirFirstFrameWithoutLifeTimeOrEvents) {
  ItemShape shape;
  // The first key depends on the life time, so a still scene must evaluate it with a life time of
  // 0 to show exactly 30. The clip also names a bone "hand" that the model does not have.
  shape.animation = R"({"loop": true, "animation_length": 1.0,
      "bones": {"arm": {"rotation": {"0": ["30 + q.life_time", 0, 0], "1": [90, 0, 0]}},
                "hand": {"rotation": ["q.life_time", 0, 0]}},
      "sound_effects": {"0.5": {"effect": "ding"}}})";
  for (const MotionLevel motion : {MotionLevel::full, MotionLevel::still}) {
    Driver driver(load(shape));
    driver.scene.motion = motion;
    driver.slot().play_start = 0.0;
    // This frame puts the play just before the event at 0.5, so the one at 0.7 steps over it.
    driver.arm_at(0.4, driver.input());
    const float arm = driver.arm_at(0.7, driver.input());
    if (motion == MotionLevel::still) {
      EXPECT_EQ(arm, 30.0f);
      EXPECT_EQ(driver.slot().animating, 0);
      EXPECT_TRUE(driver.scene.effect_event_words.empty());
    } else {
      // At 0.7 the first key is 30 + 0.7 = 30.7, and seven tenths of the way to 90 gives 30.7 *
      // 0.3 + 63 = 72.21 degrees.
      EXPECT_NEAR(arm, (30.0f + 0.7f) * 0.3f + 90.0f * 0.7f, 1e-3f);
      EXPECT_EQ(driver.scene.effect_event_words.size(), kEffectEventWords);
    }
  }
}

TEST(AnimateWearers, SoundEventsOfABundleWithoutEffectListsBecomeEffectEvents) {
  ItemShape shape;
  shape.animation = R"({"loop": true, "animation_length": 1.0,
      "bones": {"arm": {"rotation": [10, 0, 0]}},
      "sound_effects": {"0.5": {"effect": "ding"}},
      "particle_effects": {"0.6": {"effect": "puff"}}})";
  struct Case {
    MotionLevel scene;
    MotionLevel wearer;
    // The kind word expected of each event, in order. Reduced motion of either the scene or the
    // wearer leaves only the event of kind 1, and a still wearer gets none.
    std::vector<std::uint32_t> kinds;
  };
  const Case cases[] = {{MotionLevel::full, MotionLevel::full, {1, 0}},
                        {MotionLevel::reduced, MotionLevel::full, {1}},
                        {MotionLevel::full, MotionLevel::reduced, {1}},
                        {MotionLevel::full, MotionLevel::still, {}}};
  for (const Case& c : cases) {
    Driver driver(load(shape));
    driver.scene.motion = c.scene;
    driver.slot().play_start = 0.0;
    FrameInput frame = driver.input(9);
    frame.motion = c.wearer;
    // Differs from the wearer id of 9, so the first word of an event shows which of the two is
    // written.
    frame.wearer_ordinal = 4;
    // The two frames lie on either side of both 0.5 and 0.6, so the second one raises both events.
    driver.arm_at(0.45, frame);
    driver.arm_at(0.65, frame);
    const std::vector<std::uint32_t>& words = driver.scene.effect_event_words;
    // The sizes have to hold before the loop indexes into the lists; an event that is missing
    // would otherwise be read past the end.
    ASSERT_EQ(words.size(), kEffectEventWords * c.kinds.size());
    ASSERT_EQ(driver.scene.effect_event_floats.size(), kEffectEventFloats * c.kinds.size());
    for (std::size_t e = 0; e < c.kinds.size(); ++e) {
      EXPECT_EQ(words[kEffectEventWords * e], 4u);      // the wearer's ordinal
      EXPECT_EQ(words[kEffectEventWords * e + 1], 0u);  // the slot
      EXPECT_EQ(words[kEffectEventWords * e + 4], c.kinds[e]);
      EXPECT_EQ(driver.scene.effect_event_floats[kEffectEventFloats * e + 3], 1.0f);
      EXPECT_EQ(driver.scene.effect_event_floats[kEffectEventFloats * e + 4], 1.0f);
    }
  }
}

TEST(AnimateWearers, WearersSharingASeedWearerShareTheirRandomness) {
  ItemShape shape;
  // The raw string needs its own delimiter because the closing parenthesis and quote of the random
  // call would end a plain one.
  shape.animation = R"json({"loop": true, "animation_length": 1.0,
      "bones": {"arm": {"rotation": ["math.random(0, 1000)", 0, 0]}}})json";
  Driver driver(load(shape));
  driver.slot().play_start = 0.0;
  // Wearers 2 and 3 borrow the seed of 7, while 7 and 4 have no alias. All four are animated at
  // the same time, so only the seed can make their arms differ.
  driver.scene.wearers.seed_aliases.push_back(SeedAlias{.wearer = 2, .seed_wearer = 7});
  driver.scene.wearers.seed_aliases.push_back(SeedAlias{.wearer = 3, .seed_wearer = 7});
  const float two = driver.arm_at(0.5, driver.input(2));
  const float three = driver.arm_at(0.5, driver.input(3));
  const float seven = driver.arm_at(0.5, driver.input(7));
  const float other = driver.arm_at(0.5, driver.input(4));
  EXPECT_EQ(two, three);
  EXPECT_EQ(two, seven);
  EXPECT_NE(two, other);
  // The alias also decides the phase: 2 resolves to 7 before hashing, so both get the same one.
  EXPECT_EQ(wearer_phase(wearer_hash(seed_wearer_of(driver.scene.wearers.seed_aliases, 2))),
            wearer_phase(wearer_hash(7)));
}

TEST(AnimateWearers, ThrottledWearersReanimateTenTimesASecondAtTheirOwnPhases) {
  Driver driver(load({}));
  driver.slot().play_start = 0.0;
  std::vector<std::set<int>> changes(2);
  // Lies outside the clip's 30 to 90 degrees, so the first frame of each wearer counts as a
  // change.
  std::vector<float> last(2, -1.0f);
  for (int frame = 0; frame < 120; ++frame) {
    for (std::uint64_t wearer = 0; wearer < 2; ++wearer) {
      FrameInput input = driver.input(wearer + 11);
      // A still wearer in a scene that moves is animated less often; it is not frozen on the first
      // frame.
      input.motion = MotionLevel::still;
      // Both wearers share the slot's poses, so a frame that is skipped must bring back this
      // wearer's own last pose. Showing the other's would count as a change and break the upper
      // bound below.
      const float arm = driver.arm_at(frame / 120.0, input);
      if (arm != last[wearer]) changes[wearer].insert(frame);
      last[wearer] = arm;
    }
  }
  for (const std::set<int>& frames : changes) {
    // The frames span 119/120 of a second, in which ticks 0.1 seconds apart fall nine or ten times
    // depending on the phase. The first frame adds one more.
    EXPECT_GE(frames.size(), 10u);
    EXPECT_LE(frames.size(), 11u);  // the first frame, then ten ticks
  }
  EXPECT_NE(changes[0], changes[1]);
  // A scene that is itself at motion level 2 throttles nobody: every frame shows the first.
  driver.scene.motion = MotionLevel::still;
  // At 1.05 the looping clip would be 0.05 seconds in, at 33 degrees, so the 30 expected below can
  // only be the first frame.
  FrameInput input = driver.input(11);
  input.motion = MotionLevel::still;
  EXPECT_EQ(driver.arm_at(1.05, input), 30.0f);
}

TEST(AnimateWearers, AThrottledWearerReanimatesARowTheClockReset) {
  Driver driver(load({}));
  driver.slot().play_start = 0.0;
  FrameInput input = driver.input(11);
  input.motion = MotionLevel::still;
  // The clip loops, so 5.5 seconds is half way through a turn, and the row now keeps a pose of 60
  // degrees.
  EXPECT_NEAR(driver.arm_at(5.5, input), 60.0f, 1e-3f);
  // The clock goes back to 0, where the wearer's tick is 0 again: the reset row's pose is made
  // afresh, not taken from what the row kept before the reset.
  EXPECT_EQ(driver.arm_at(0.0, input), 30.0f);
}

// A single state without transitions, so the controller goes on playing "wave" once it has entered
// it.
constexpr const char* kTurningController = R"json("controller.animation.wave": {
    "initial_state": "default",
    "states": {"default": {"animations": ["wave"]}}})json";

TEST(AnimateWearers, ASlotWithControllersMovesOnlyWhilePlayed) {
  ItemShape shape;
  shape.controllers = kTurningController;
  Driver driver(load(shape));
  ASSERT_TRUE(driver.slot().asset->controller_set);
  // Without a play start the arm stays at rest, not at the clip's first key of 30.
  EXPECT_EQ(driver.arm_at(0.5, driver.input()), 0.0f);
  EXPECT_EQ(driver.slot().animating, 0);
  const WearerTableId table{driver.slot().wearer_table.index,
                            driver.slot().wearer_table.generation};
  EXPECT_FALSE(find_wearer_row(driver.scene.wearers, table, 1)) << "no row while not played";

  // Played from the slot's own start, not at the host's request, the controllers start with
  // their first tick.
  driver.slot().play_start = 0.5;
  // This first tick enters the state, and the clip counts from here and not from the play start.
  // At 0.8 it is 0.2 seconds in, so 42 degrees; counted from 0.5 it would be 48.
  driver.arm_at(0.6, driver.input());
  EXPECT_NEAR(driver.arm_at(0.8, driver.input()), 30.0f + 0.2f * 60.0f, 1e-2f);
  EXPECT_EQ(driver.slot().animating, 1);
}

// A part model installed over the asset maps the animation's bone anew: from the next frame on
// the controllers move the arm at its new place and leave the bone that took its old place.
TEST(AnimateWearers, ControllersFollowAPartModelInstalledOverTheAsset) {
  ItemShape shape;
  shape.controllers = kTurningController;
  Driver driver(load(shape));
  driver.slot().play_start = 0.5;
  driver.arm_at(0.6, driver.input());
  EXPECT_NEAR(driver.arm_at(0.8, driver.input()), 30.0f + 0.2f * 60.0f, 1e-2f);

  // The new model puts "halo" where "arm" was and moves "arm" to index 1.
  install_part(driver.scene, 0, test::model_of({{"halo"}, {"arm"}}), 0, 1, 0.2f);
  driver.clock(0.9);
  // Calls animate directly because arm_at would read bone 0, which is now the halo.
  driver.animate(driver.input());
  const std::vector<PoseAccumulator>& poses = driver.slot().poses;
  ASSERT_EQ(poses.size(), 2u);
  EXPECT_EQ(poses[0], PoseAccumulator{});
  // The time since the first tick at 0.6 carries on across the install: 0.3 seconds give 48
  // degrees. A controller that started over would be back at 30.
  EXPECT_NEAR(poses[1].rotation[0], 30.0f + 0.3f * 60.0f, 1e-2f);
}

TEST(AnimateWearers, APetWithoutAHostPlayStaysStill) {
  const BundleParseResult result = testing::parse_bundle(testing::full_bundle_files("pet"), true);
  const CosmeticBundle* bundle = testing::bundle_of(result);
  ASSERT_NE(bundle, nullptr);
  // Makes sure that the pet has controllers, since a bundle with nothing to play would stay still
  // in any case.
  ASSERT_FALSE(bundle->controllers.controllers.empty());
  Driver driver(std::get<ParsedAsset>(result).bundle);
  for (const double t : {0.0, 0.5, 1.0}) {
    driver.clock(t);
    driver.animate(driver.input());
    for (const PoseAccumulator& pose : driver.slot().poses) EXPECT_EQ(pose, PoseAccumulator{});
  }
  driver.slot().play_start = 1.0;
  // Gathered over three frames and all bones, since a single frame may happen to show the rest
  // pose.
  bool moved = false;
  for (const double t : {1.2, 1.6, 2.0}) {
    driver.clock(t);
    driver.animate(driver.input());
    for (const PoseAccumulator& pose : driver.slot().poses)
      moved = moved || pose != PoseAccumulator{};
  }
  EXPECT_TRUE(moved);
}

TEST(AnimateWearers, TheWarpedPlayTimeNeverGoesBelowZero) {
  ItemShape shape;
  // The wearer never sneaks here; the reaction is there because its speed gives the row a stored
  // extra play time.
  shape.members = R"("reactions":[{"on":"while","signal":"is_sneaking","speed":0.5}])";
  Driver driver(load(shape));
  driver.slot().play_start = 0.0;
  // The row has to exist before it can be spoiled, and this frame makes it.
  driver.arm_at(0.5, driver.input());
  // Spoil the stored extra time: the next frame adds to it and must stop at the play's start.
  const WearerTableId table{driver.slot().wearer_table.index,
                            driver.slot().wearer_table.generation};
  std::optional<WearerRowView> row = find_wearer_row(driver.scene.wearers, table, 1);
  ASSERT_TRUE(row);
  const RowAreas areas = row_areas(*row, driver.slot().asset->record_sections);
  // The area holds the state of the one reaction followed by the speed floats, so the index used
  // next is the first of those.
  ASSERT_EQ(areas.reactions.size(), kReactionStateFloats + kSpeedWarpFloats);
  // Added to the 0.6 seconds played, this would put the play near -999.4. Stopped at 0, the clip
  // shows its first key of 30.
  areas.reactions[kReactionStateFloats] = -1000.0f;
  EXPECT_EQ(driver.arm_at(0.6, driver.input()), 30.0f);
}

TEST(AnimateWearers, TheSharedAnimatedBundleLoadsAndMovesUnderItsController) {
  const SharedCosmeticBundle bundle = testing::animated_bundle();
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->animations.size(), 3u);
  EXPECT_EQ(bundle->reactions.size(), 6u);
  ASSERT_EQ(bundle->controllers.controllers.size(), 1u);
  Driver driver(bundle);
  driver.slot().play_start = 0.0;
  FrameInput frame = driver.input();
  // The equip signal is raised for the first frame only; the loop clears it once that frame has
  // been animated.
  frame.signal_bits = kEquipSignalBit;
  std::set<float> tails;
  for (int step = 0; step < 30; ++step) {
    // Steps 10 to 19 are the times 0.5 to 0.95, so the wearer starts and stops sneaking within the
    // 1.45 seconds of the run.
    driver.owner_values[0] = step >= 10 && step < 20 ? 1.0f : 0.0f;  // sneaking
    driver.clock(step / 20.0);
    driver.animate(frame);
    frame.signal_bits = 0;
    const std::vector<PoseAccumulator>& poses = driver.slot().poses;
    ASSERT_EQ(poses.size(), 5u);
    // The set keeps only distinct heights, so its size tells how much the tail moved and a tail at
    // rest would leave just one.
    tails.insert(poses[4].position[1]);
  }
  EXPECT_EQ(driver.slot().animating, 1);
  EXPECT_GT(tails.size(), 3u) << "the flutter of the equip, appear and sneak plays moves the tail";
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
