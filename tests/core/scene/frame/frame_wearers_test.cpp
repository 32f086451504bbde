/*
 * Checks frame_wearers, which poses one scene for several wearers in a single call, reading one
 * input record of fixed stride per id and writing the output records back to back. Tests build a
 * small scene, make zeroed input with records, prefill the output with kUntouched, run the frame
 * and compare slices at offsets worked out by hand. ShapedScene holds the setup that the locator
 * and rig tests share. The wearers pass through the same scene in turn, so afterwards it holds the
 * last one's values, and some tests take their expected numbers from there.
 */
#include "scene/frame/frame_wearers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/scene/animated_bundle.hpp"
#include "core/scene/emote_test_support.hpp"
#include "core/scene/pose_test_support.hpp"
#include "model/builtin_models.hpp"
#include "scene/frame/single_frame.hpp"
#include "scene/load/install.hpp"
#include "scene/pose/attach_transforms.hpp"
#include "scene/record/scene_registrations.hpp"
#include "scene/rig/pose_math.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using test::model_of;

// Prefills output buffers, so a float still at -7 after the call shows that it was not written.
constexpr float kUntouched = -7.0f;

std::vector<float> floats_of(const Affine& m) {
  return {m.begin(), m.end()};
}

// Takes the half-open range from `at` to `at + count`, so slice(out, 13, 12) is floats 13 to 24.
// The range isn't checked against the size; callers must keep it inside.
std::vector<float> slice(const std::vector<float>& all, std::size_t at, std::size_t count) {
  return {all.begin() + static_cast<std::ptrdiff_t>(at),
          all.begin() + static_cast<std::ptrdiff_t>(at + count)};
}

// One root bone at the origin with a cube face and a locator "tip" at (1, 2, 3).
GeometryModel tipped_model() {
  GeometryModel model = model_of({{"root"}});
  ModelCube cube;
  cube.size = {1, 1, 1};
  // The one face gives the mesh its single run, and with it the one sheet offset float that
  // follows the bone blocks in each output record.
  cube.faces[0] = {1, 0, 0, 1, 1};
  model.bones[0].cubes.push_back(cube);
  model.bones[0].locators.push_back(Locator{.name = "tip", .offset = {1, 2, 3}});
  return model;
}

// Records of the layout for `count` wearers, every float 0.
std::vector<float> records(const WearerLayout& layout, std::size_t count) {
  return std::vector<float>(count * wearer_input_stride(layout), 0.0f);
}

TEST(FrameWearers, ChecksBothLengthsBeforeTheClockMoves) {
  Scene scene;
  install_part(scene, 0, tipped_model(), 1, 1, 0.2f);
  const WearerLayout layout{.parts = 1, .queries = 2};  // 39 floats per record
  const std::uint64_t ids[] = {5, 6};
  std::vector<float> input = records(layout, 2);
  // An output record is 12 floats for the bone plus 1 sheet offset for the run, so two wearers
  // need 26.
  std::vector<float> out(2 * 13, kUntouched);

  // Two records of 39 floats make 78; one float less must be refused with both numbers reported.
  const std::span<const float> short_input(input.data(), input.size() - 1);
  const FrameWearersResult no_input =
      frame_wearers(scene, 3.0, ids, layout, short_input, kIdentityAffine, out, false);
  EXPECT_EQ(no_input.outcome, FrameWearersOutcome::input_too_short);
  EXPECT_EQ(no_input.held, 77u);
  EXPECT_EQ(no_input.needed, 78u);

  // The input is whole here, so the output length alone decides: 25 of the 26 floats needed.
  const FrameWearersResult no_output = frame_wearers(
      scene, 3.0, ids, layout, input, kIdentityAffine, std::span(out).first(25), false);
  EXPECT_EQ(no_output.outcome, FrameWearersOutcome::output_too_short);
  EXPECT_EQ(no_output.held, 25u);
  EXPECT_EQ(no_output.needed, 26u);
  // A refused call leaves no trace: the clock stays at 0, no start time is set and neither
  // wearer's floats are written, even though the first record would have fitted.
  EXPECT_EQ(scene.clock, 0.0);
  EXPECT_FALSE(scene.start_time);
  EXPECT_EQ(out, std::vector<float>(26, kUntouched));

  // Zero wearers check nothing but the lengths and still move the clock.
  const FrameWearersResult none =
      frame_wearers(scene, 4.0, {}, layout, {}, kIdentityAffine, {}, true);
  EXPECT_EQ(none.outcome, FrameWearersOutcome::ok);
  // The bone count describes the scene and not the wearers, so it is 1 even with nobody to write.
  EXPECT_EQ(none.bones, 1u);
  EXPECT_EQ(scene.clock, 4.0);
}

TEST(FrameWearers, WritesEachWearersRecordAndLeavesTheRestOfTheBuffer) {
  Scene scene;
  install_part(scene, 0, tipped_model(), 1, 1, 0.2f);
  // Registration gives the record's one part group and one query a place in the scene, both at
  // index 0, where the last checks read them.
  game_part_id(scene, "head");
  host_query_id(scene, "speed");
  const WearerLayout layout{.parts = 1, .queries = 1};  // 38 floats per record
  const std::uint64_t ids[] = {5, 6};
  std::vector<float> input = records(layout, 2);
  // The part group fills floats 0 to 11, so the query is float 12. Wearer 1's record starts at 38,
  // which puts its query at float 50.
  input[12] = 1.5f;       // wearer 0's query
  input[38 + 12] = 2.5f;  // wearer 1's query
  // Three floats more than the two records need; they must still hold the fill afterwards.
  std::vector<float> out(2 * 13 + 3, kUntouched);
  const FrameWearersResult result =
      frame_wearers(scene, 1.0, ids, layout, input, kBlockOutputTransform, out, false);
  ASSERT_EQ(result.outcome, FrameWearersOutcome::ok);
  EXPECT_EQ(result.bones, 1u);
  for (std::size_t w = 0; w < 2; ++w) {
    EXPECT_EQ(slice(out, 13 * w, 12), floats_of(kBlockOutputTransform)) << w;
    EXPECT_EQ(out[13 * w + 12], 0.0f) << w;  // the sheet offset
  }
  EXPECT_EQ(slice(out, 26, 3), std::vector<float>(3, kUntouched));
  // The scene keeps the last wearer's inputs.
  EXPECT_EQ(scene.host_queries[0].value, 2.5f);
  // The part's 12 floats were all 0, yet it counts as present: a whole group is input whatever its
  // values are.
  EXPECT_EQ(scene.game_parts[0].present, 1);
}

// The shaped record of one wearer with the root, three locators and the colorway:
// bone (12), offset (1), locators (36), colorway (1).
struct ShapedScene {
  Scene scene;
  WearerLayout layout{.root = true, .colorway = true};
  std::vector<float> input;

  // The model has a locator for "tip" only. "right_hand" is expected to give the attach point of
  // that name, and "nowhere" matches nothing, so the three cover a hit, a fallback and a miss.
  ShapedScene() {
    install_part(scene, 0, tipped_model(), 1, 1, 0.2f);
    scene.locators.push_back({.name = "tip"});
    scene.locators.push_back({.name = "right_hand"});
    scene.locators.push_back({.name = "nowhere"});
    input = records(layout, 1);
    const Affine root = translation({10, 20, 30});
    // With no parts and no queries in the layout, the root's 12 floats start at 25. The offset
    // (10, 20, 30) is far from the model's own positions, so a record shows whether the root was
    // applied.
    std::copy(root.begin(), root.end(), input.begin() + 25);
  }

  // `floats` must cover the whole record, or the outcome is output_too_short and the expectation
  // here fails. Runs may follow one another on the same scene, since each uses clock 1.
  std::vector<float> run(bool shaped, std::size_t floats) {
    std::vector<float> out(floats, kUntouched);
    const std::uint64_t ids[] = {1};
    const FrameWearersResult result =
        frame_wearers(scene, 1.0, ids, layout, input, kIdentityAffine, out, shaped);
    EXPECT_EQ(result.outcome, FrameWearersOutcome::ok);
    return out;
  }
};

TEST(FrameWearers, ShapedRecordsHoldLocatorsAndTheColorway) {
  ShapedScene shaped;
  const std::vector<float> out = shaped.run(true, 50);
  EXPECT_EQ(slice(out, 0, 12), floats_of(kIdentityAffine));
  EXPECT_EQ(slice(out, 13, 12), floats_of(translation({1, 2, 3})));
  EXPECT_EQ(slice(out, 25, 12),
            floats_of(attach_point_transform(shaped.scene, AttachSlot::right_hand)));
  // The unmatched locator keeps its 12 floats, as zeros and not as the identity. Its place can't
  // be dropped, because the colorway has to stay at 13 + 36 = 49.
  EXPECT_EQ(slice(out, 37, 12), std::vector<float>(12, 0.0f));
  EXPECT_EQ(out[49], -1.0f);  // no slot has a palette override

  // A locator whose model went away writes zeros.
  install_part(shaped.scene, 0, model_of({{"root"}}), 1, 1, 0.2f);
  // The new model has no locators, but the entry still says it points into one. Setting
  // locators_resolved to the current stamp makes the list count as up to date; otherwise the frame
  // could resolve it again and the stale case would never be reached.
  shaped.scene.locators[0].kind = LocatorKind::model;
  shaped.scene.locators_resolved = shaped.scene.layout_stamp;  // keep the stale entry
  // The new model has no face, so there is no run and no sheet offset: 12 + 36 + 1 = 49 floats,
  // with the locators starting at 12 instead of 13.
  const std::vector<float> gone = shaped.run(true, 50 - 1);
  EXPECT_EQ(slice(gone, 0, 12), floats_of(kIdentityAffine));
  EXPECT_EQ(slice(gone, 12, 12), std::vector<float>(12, 0.0f));
}

// An item whose second colorway, "dusk", shows while its wearer sneaks.
SharedCosmeticBundle sneaking_dusk_item() {
  // The order of the colorways matters: "icy" is index 0 and "dusk" is index 1, the number
  // expected in the record.
  const std::string palettes = R"({"slots":[{"id":"wool","ramp":["#1d3b6b","#3f6fb5"]}],
    "colorways":{"icy":{"wool":["#9fd8ff","#c8ecff"]},"dusk":{"wool":["#202020","#404040"]}}})";
  const std::string members =
      R"("requires":["reactions","palettes"],"geometry":"model","palettes":true,)"
      R"("reactions":[{"on":"while","signal":"is_sneaking","palette":"dusk"}])";
  return test::parsed_bundle(
      {{"manifest.json", testing::manifest("item", members)},
       {"models/model.geo.json",
        testing::geometry(R"({"name":"root","cubes":[{"origin":[0,0,0],"size":[1,1,1]}]})",
                          "geometry.model")},
       {"palettes.json", palettes}});
}

TEST(FrameWearers, TheColorwayIsThePaletteOverrideOfTheFirstSlotThatHasOne) {
  const struct {
    const char* what;
    bool sneaking;
    float colorway;
  } cases[] = {{"no slot has one", false, -1.0f}, {"dusk while sneaking", true, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    install_part(scene, 0, tipped_model(), 1, 1, 0.2f);  // a slot without palettes comes first
    ASSERT_FALSE(install_asset(scene, 2, sneaking_dusk_item(), false));
    const WearerLayout layout{.colorway = true};
    std::vector<float> input = records(layout, 1);
    input[input_record_places(layout).owner] = c.sneaking ? 1.0f : 0.0f;  // is_sneaking
    // The mesh is built before the frame because the stride needs its bone and run counts: 12
    // floats per bone, one per run and one for the colorway.
    build_skin_mesh(scene);
    const std::size_t stride = 12 * scene.skin.bone_count + scene.skin.runs.size() + 1;
    std::vector<float> out(stride, kUntouched);
    const std::uint64_t ids[] = {1};
    ASSERT_EQ(frame_wearers(scene, 1.0, ids, layout, input, kIdentityAffine, out, true).outcome,
              FrameWearersOutcome::ok);
    // Slot 0 has no palettes, so the search must go past it to slot 2. While sneaking that gives 1
    // for "dusk"; otherwise no override exists and the float is -1.
    EXPECT_EQ(out[stride - 1], c.colorway);
  }
}

// Both rigs get the same root in their input, but only the actor rig puts it in front of bones and
// locators. There the bone lands at (10, 20, 30) and "tip" at (11, 22, 33); under the player rig
// they stay at the origin and (1, 2, 3).
TEST(FrameWearers, TheActorRigPlacesShapedRecordsByTheWearersRoot) {
  for (const RigKind rig : {RigKind::player, RigKind::actor}) {
    SCOPED_TRACE(static_cast<int>(rig));
    ShapedScene shaped;
    shaped.scene.rig = rig;
    const Affine root = rig == RigKind::actor ? translation({10, 20, 30}) : kIdentityAffine;
    const std::vector<float> out = shaped.run(true, 50);
    EXPECT_EQ(slice(out, 0, 12), floats_of(root));
    EXPECT_EQ(slice(out, 13, 12), floats_of(compose_affine(root, translation({1, 2, 3}))));
    // The plain record never is.
    const std::vector<float> plain = shaped.run(false, 13);
    EXPECT_EQ(slice(plain, 0, 12), floats_of(kIdentityAffine));
  }
}

// Which slot the scene's player slot is, for the part-delta cases.
enum class PlayerSlot { none, still, animated, emote };

// Each layout part gets a row of 10 floats, whatever the number of registered parts: one layout
// part gives one row, five give five with the surplus at kDefaultPartDelta. Parts that no bone or
// emote drives get the default too.
TEST(FrameWearers, PartDeltasFillExactlyTheLayoutsParts) {
  struct Case {
    const char* what;
    PlayerSlot player;
    std::uint64_t layout_parts;
  };
  const Case cases[] = {
      {"no player slot", PlayerSlot::none, 3},
      {"a player slot that played nothing", PlayerSlot::still, 3},
      {"animated player slot", PlayerSlot::animated, 3},
      {"fewer layout parts than registered", PlayerSlot::animated, 1},
      {"more layout parts than registered", PlayerSlot::animated, 5},
      {"an emote on the player slot", PlayerSlot::emote, 3},
      {"an emote, more layout parts than registered", PlayerSlot::emote, 5},
  };
  // The animated bundle has an arm and a head; the emote waves the player's right arm.
  const char* const animated_names[] = {"arm", "head", "no_such_bone"};
  const char* const emote_names[] = {"rightArm", "head", "no_such_bone"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool emote = c.player == PlayerSlot::emote;
    Scene scene = emote ? test::player_emote_scene(test::waving_emote()) : Scene{};
    if (c.player == PlayerSlot::still) {
      install_part(scene, 0, baked_player_model(false), 1, 1, 0.2f);
    } else if (!emote) {
      // The "no player slot" case installs the playing bundle as well. Only player_slot differs,
      // so its default rows show that a slot must be the player slot to supply deltas.
      ASSERT_FALSE(install_asset(scene, 0, testing::animated_bundle(), false));
      // The frame runs at 1.5, half a second into the animation.
      scene.slots[0].play_start = 1.0;
    }
    if (c.player == PlayerSlot::still || c.player == PlayerSlot::animated) scene.player_slot = 0;
    const auto& names = emote ? emote_names : animated_names;
    for (const char* name : names) game_part_id(scene, name);
    const WearerLayout layout{.parts = c.layout_parts, .play = true, .part_deltas = true};
    std::vector<float> input = records(layout, 2);
    if (emote) {
      // Each part at rest at unit scale, the wave played for half a second: past its fade-in.
      const std::uint64_t stride = wearer_input_stride(layout);
      for (std::size_t w = 0; w < 2; ++w) {
        for (std::size_t m = 0; m < c.layout_parts; ++m) {
          std::fill_n(input.begin() + w * stride + 12 * m + 9, 3, 1.0f);
        }
        input[w * stride + input_record_places(layout).play + 1] = 0.5f;
      }
    }
    build_skin_mesh(scene);
    const std::size_t bones = 12 * scene.skin.bone_count + scene.skin.runs.size();
    // One record is the bone blocks and sheet offsets, then 10 floats per layout part, then the
    // play value.
    const std::size_t stride = bones + 10 * c.layout_parts + 1;
    std::vector<float> out(2 * stride + 4, kUntouched);
    const std::uint64_t ids[] = {1, 2};
    ASSERT_EQ(frame_wearers(scene, 1.5, ids, layout, input, kIdentityAffine, out, true).outcome,
              FrameWearersOutcome::ok);
    // The last wearer's pose, deltas and play value are the ones the scene kept.
    if (emote) {
      // Without these guards an emote that did nothing would pass, as default rows would be
      // compared with default rows.
      ASSERT_NE(scene.emote_play, 0u) << "the case shows no play value";
      ASSERT_FALSE(scene.part_deltas.empty());
      ASSERT_NE(scene.part_deltas[0], kDefaultPartDelta) << "the case shows no delta";
    }
    // Start of the second wearer's delta rows. That record is the one checked, because the scene
    // still holds the pose it came from.
    const std::size_t record = stride + bones;
    for (std::size_t m = 0; m < c.layout_parts; ++m) {
      SCOPED_TRACE(m);
      PartDelta expected = kDefaultPartDelta;
      // The first two names are bones of the bundle; the third matches none and keeps the default
      // row.
      if (c.player == PlayerSlot::animated && m < 2) {
        const std::vector<ModelBone>& model = scene.slots[0].part_model->bones;
        // Rows follow the order of registration, not of the model, so the bone is looked up by
        // name and its index picks the pose.
        const auto bone = std::find_if(model.begin(), model.end(),
                                       [&](const ModelBone& b) { return b.name == names[m]; });
        ASSERT_NE(bone, model.end());
        const auto pose = host_bone_pose(scene.slots[0].poses[bone - model.begin()]);
        std::copy(pose.begin(), pose.end(), expected.begin());
        expected[9] = 1.0f;
      } else if (emote && m < scene.part_deltas.size()) {
        expected = scene.part_deltas[m];
      }
      EXPECT_EQ(slice(out, record + 10 * m, 10),
                std::vector<float>(expected.begin(), expected.end()));
    }
    // Each wearer's play value closes its record, after the delta rows.
    const float play = static_cast<float>(scene.emote_play);
    // The first wearer's value can be compared with the one kept from the second because both had
    // the same input.
    EXPECT_EQ(out[stride - 1], play);
    EXPECT_EQ(out[record + 10 * c.layout_parts], play);
    EXPECT_EQ(slice(out, out.size() - 4, 4), std::vector<float>(4, kUntouched));
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
