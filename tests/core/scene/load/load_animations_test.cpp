// Loose animation and controller documents: which animations and controllers a slot keeps, how
// its wearer record is planned (the same row as a bundle of the same documents), the errors
// and their texts, and what loading does to the slot, its table and the store.
#include "scene/load/load_animations.hpp"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "core/asset/asset_test_support.hpp"
#include "scene/load/install.hpp"
#include "scene/load/loose_controller_files.hpp"
#include "scene/record/scene_slots.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using Names = std::vector<std::string>;

// An animation document: one member per (name, body) pair.
std::string animation_document(const std::vector<std::pair<std::string, std::string>>& members) {
  // Bodies are pasted in as they are, so a caller has to pass valid JSON. An empty list gives an
  // empty animations object, which still makes a valid plan.
  std::string text = R"({"format_version":"1.8.0","animations":{)";
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i > 0) text += ",";
    text += "\"" + members[i].first + "\":" + members[i].second;
  }
  return text + "}}";
}

// Three animations driving one, one and no bone (a bone's channels share its flags).
const std::string kThreeAnimations = animation_document({
    {"animation.wave", R"({"loop":true,"bones":{"head":{"rotation":[0,10,0]}}})"},
    {"animation.spin", R"({"bones":{"body":{"rotation":[0,1,0],"position":[0,1,0]}}})"},
    {"animation.rest", R"({})"},
});

// A controller document with one single-state controller per identifier, the state playing
// `play` (a JSON array body) with the further state members `extra`.
std::string controller_document(const Names& identifiers, std::string_view play = R"("wave")",
                                std::string_view extra = "") {
  // `extra` follows the closing bracket of the animations array, so it has to begin with a comma.
  // The `}}}` in the loop closes the state, the list of states and the controller; the final `}}`
  // closes the controllers and the document.
  std::string text = R"({"format_version":"1.10.0","animation_controllers":{)";
  for (std::size_t i = 0; i < identifiers.size(); ++i) {
    if (i > 0) text += ",";
    text += "\"" + identifiers[i] + R"(":{"initial_state":"default","states":{"default":)" +
            R"({"animations":[)" + std::string(play) + "]" + std::string(extra) + "}}}";
  }
  return text + "}}";
}

Names controller_ids(const int count) {
  Names ids;
  // The number keeps the names distinct, so nine ids really make nine controllers.
  for (int i = 0; i < count; ++i) ids.push_back("controller.animation.c" + std::to_string(i));
  return ids;
}

// A script setting `count` distinct variables named by `prefix` and a number.
std::string variable_script(const std::string& prefix, int count) {
  // Two prefixes give names that do not overlap: `n0` to `n39` and `c0` to `c29` together make 70
  // variables.
  std::string script;
  for (int i = 0; i < count; ++i) script += "v." + prefix + std::to_string(i) + " = 1;";
  return script;
}

// An animation reading `count` distinct variables.
std::string animation_with_variables(int count) {
  // The script sits on a timeline event at time 0 and no bone is driven, so such a plan needs
  // variables and time slots but no flags.
  return animation_document(
      {{"animation.many", R"({"timeline":{"0":")" + variable_script("n", count) + "\"}}"}});
}

// Built by a lambda that is called on the spot. The temp comes on top of exactly 64 variables: the
// count of `v.` names stays within its limit, and the refusal has to come from the compile.
const std::string kSixtyFourVariablesAndATemp = [] {
  std::string script = "t.spare = 1;";
  for (int i = 0; i < 64; ++i) script += "v.n" + std::to_string(i) + " = 1;";
  return animation_document({{"animation.many", R"({"timeline":{"0":")" + script + "\"}}"}});
}();

// Keeps the list's order, so one comparison checks both which animations were kept and how they
// are ordered.
Names names_of(const std::vector<Animation>& animations) {
  Names names;
  for (const Animation& animation : animations) names.push_back(animation.name);
  return names;
}

Names names_of(const ControllerSet& set) {
  Names names;
  for (const ControllerDef& controller : set.controllers) names.push_back(controller.identifier);
  return names;
}

// Unwraps a plan that is expected to succeed. On an error it records a failure with the error's
// text and returns an empty plan, so the calling test goes on and reports its own checks as well.
LooseAnimationPlan plan_of(std::string_view text, std::span<const ControllerText> files = {},
                           std::span<const std::string> wanted = {}) {
  LooseAnimationPlanResult planned = plan_loose_animations(text, files, wanted);
  if (const auto* error = std::get_if<AnimationLoadError>(&planned)) {
    ADD_FAILURE() << animation_read_error_text(*error);
    return {};
  }
  // `planned` is a named variable, so without the move the plan would be copied out of the
  // variant.
  return std::move(std::get<LooseAnimationPlan>(planned));
}

// Controllers decide how much of the document is kept. Without them it is the first animation
// alone; with them it is the whole list, including `spin` and `rest`, which these controllers do
// not play.
TEST(LooseAnimationPlan, WithoutControllersKeepsOnlyTheFirstAnimation) {
  const LooseAnimationPlan alone = plan_of(kThreeAnimations);
  EXPECT_EQ(names_of(alone.animations), (Names{"animation.wave"}));
  EXPECT_EQ(alone.flag_offsets, (std::vector<std::uint64_t>{0}));
  EXPECT_FALSE(alone.controllers.has_value());
  // Three flags for the one bone that `wave` turns; the dropped animations add none.
  EXPECT_EQ(alone.sizing.counts.flag_bits, 3u);

  const std::string two = controller_document({"controller.animation.a", "controller.animation.b"});
  const ControllerText files[] = {{"a.animation_controllers.json", two}};
  const LooseAnimationPlan driven = plan_of(kThreeAnimations, files);
  EXPECT_EQ(names_of(driven.animations),
            (Names{"animation.wave", "animation.spin", "animation.rest"}));
  // `wave` and `spin` take three flags each, so the starts are 0, 3 and 6. `spin` moves its bone
  // in two channels and still needs only three.
  EXPECT_EQ(driven.flag_offsets, (std::vector<std::uint64_t>{0, 3, 6}));
  ASSERT_TRUE(driven.controllers.has_value());
  EXPECT_EQ(names_of(*driven.controllers),
            (Names{"controller.animation.a", "controller.animation.b"}));

  // Wanted names pick and order the controllers.
  const Names wanted = {"controller.animation.b"};
  const LooseAnimationPlan picked = plan_of(kThreeAnimations, files, wanted);
  ASSERT_TRUE(picked.controllers.has_value());
  EXPECT_EQ(names_of(*picked.controllers), wanted);

  // A file without controllers keeps no set: the first animation plays alone.
  const std::string none = R"({"format_version":"1.10.0","animation_controllers":{}})";
  const ControllerText empty_files[] = {{"none.animation_controllers.json", none}};
  const LooseAnimationPlan emptied = plan_of(kThreeAnimations, empty_files);
  EXPECT_FALSE(emptied.controllers.has_value());
  EXPECT_EQ(names_of(emptied.animations), (Names{"animation.wave"}));
  // A set that is left out of the plan must be left out of its sizing as well.
  EXPECT_EQ(emptied.sizing.counts.controller_slots, 0u);
}

// One failing input and the message expected for it. An empty `text` means that the test asks for
// the JSON error kind and does not compare a message; an empty `wanted` selects no controllers by
// name.
struct PlanErrorCase {
  const char* label;
  std::string animation_text;
  std::vector<std::string> controller_texts;  // file i is named "c{i}.json"
  Names wanted;
  std::string text;
};

// Several inputs break more than one rule, so the table also fixes the order of the checks. The
// 300000 letters are not JSON, yet the size is reported; the 33 nested arrays hold no animations
// object, yet the depth is reported. Moving a check in the planning can therefore change which
// message appears.
TEST(LooseAnimationPlan, FailsWithTheFirstErrorInTheHostsWording) {
  // Padded with 300000 spaces, this text is still valid JSON, so only its length can cause that
  // refusal. The message then names the controller file, not the animation document.
  const std::string one = controller_document({"controller.animation.a"});
  // One state playing the first animation 60 times: 600 controller values, past the budget.
  std::string crowded_play = R"("wave")";
  // Starts at 1 because the string already holds the first entry.
  for (int i = 1; i < 60; ++i) crowded_play += R"(,"wave")";
  // Variables are counted over both documents together. In the mixed case 40 names come from the
  // animation and 30 from the controller's entry script; neither is over the limit alone, but the
  // message has to say 70.
  const std::vector<PlanErrorCase> cases = {
      {"too large before any parsing",
       std::string(300000, 'x'),
       {},
       {},
       "molang: json_too_large at animation.json"},
      {"too deep",
       std::string(33, '[') + std::string(33, ']'),
       {},
       {},
       "molang: json_too_deep at animation.json"},
      {"not json", "{\"animations\":", {}, {}, ""},
      {"no animations object", R"({"format_version":"1.8.0"})", {}, {}, "no `animations` object"},
      // The variable names are counted before the strict compile, which would refuse the 65th
      // name with its own message; a temp past the compile's limit is still refused by it.
      {"65 variables",
       animation_with_variables(65),
       {},
       {},
       "molang: 65 `variable.` names, the limit is 64"},
      {"70 variables",
       animation_with_variables(70),
       {},
       {},
       "molang: 70 `variable.` names, the limit is 64"},
      {"40 variables and 30 more in a controller",
       animation_with_variables(40),
       {controller_document({"controller.animation.a"}, R"("animation.many")",
                            R"(,"on_entry":[")" + variable_script("c", 30) + "\"]")},
       {},
       "molang: 70 `variable.` names, the limit is 64"},
      {"64 variables and a temp",
       kSixtyFourVariablesAndATemp,
       {},
       {},
       "molang: more than 64 variables"},
      {"missing wanted controller",
       kThreeAnimations,
       {one},
       {"controller.animation.zz"},
       "molang: controller_missing at controllers"},
      {"nine controllers",
       kThreeAnimations,
       {controller_document(controller_ids(9))},
       {},
       "molang: controller_too_many_controllers at controllers"},
      {"controller file too large",
       kThreeAnimations,
       {one + std::string(300000, ' ')},
       {},
       "molang: json_too_large at c0.json"},
      {"record past the byte budget",
       kThreeAnimations,
       {controller_document({"controller.animation.a"}, crowded_play)},
       {},
       "molang: a wearer record of 2672 bytes, the budget is 2560"},
  };
  for (const PlanErrorCase& c : cases) {
    // The names are finished before the first file entry is made, so a growing list cannot move a
    // string that an entry may refer to.
    std::vector<std::string> file_names;
    for (std::size_t i = 0; i < c.controller_texts.size(); ++i) {
      file_names.push_back("c" + std::to_string(i) + ".json");
    }
    std::vector<ControllerText> files;
    for (std::size_t i = 0; i < c.controller_texts.size(); ++i) {
      files.push_back({file_names[i], c.controller_texts[i]});
    }
    const LooseAnimationPlanResult planned =
        plan_loose_animations(c.animation_text, files, c.wanted);
    // Gives null if the plan succeeded. The assertion below then stops the test with the label of
    // the case, before the pointer is used.
    const auto* error = std::get_if<AnimationLoadError>(&planned);
    ASSERT_NE(error, nullptr) << c.label;
    if (c.text.empty()) {
      EXPECT_EQ(error->kind, AnimationReadErrorKind::kJson) << c.label;
    } else {
      EXPECT_EQ(animation_read_error_text(*error), c.text) << c.label;
    }
  }
}

// 70 and 9 match none of the limits used in the other tests, so a text that printed a fixed limit
// instead of the numbers in the error would fail.
TEST(LooseAnimationPlan, PlanErrorsNameTheMeasuredValueThenTheLimit) {
  const struct {
    WearerLayoutErrorKind kind;
    const char* text;
  } cases[] = {
      {WearerLayoutErrorKind::too_many_variables, "molang: 70 `variable.` names, the limit is 9"},
      {WearerLayoutErrorKind::too_many_one_shots, "molang: 70 one-shots, the limit is 9"},
      {WearerLayoutErrorKind::too_many_bytes,
       "molang: a wearer record of 70 bytes, the budget is 9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(animation_read_error_text(loose_plan_error({c.kind, 70, 9})), c.text);
  }
}

// One pair of documents and the full set of counts expected for it. The counts are compared as a
// whole, so a field that is not set in a case has to stay at its default.
struct CountCase {
  const char* label;
  std::string animation_text;
  std::string controller_text;  // none when empty
  WearerRecordCounts counts;
};

// The record grows by the animations' flags and values, two words per controller, and per
// controller animation ten values (twelve when the controllers keep their own clocks).
TEST(LooseAnimationPlan, CountsTheRowOfItsAnimationsAndControllers) {
  // Only `spin` sets the variable. The first case keeps `wave` alone and still expects one
  // variable, so names are counted over the whole document and not just over the animations that
  // were kept.
  const std::string eventful = animation_document({
      {"animation.wave", R"({"bones":{"head":{"rotation":[0,1,0],"scale":1}},)"
                         R"("sound_effects":{"0":{"effect":"pop"}}})"},
      {"animation.spin", R"({"timeline":{"0":"v.x = 1;"},"bones":{"body":{"rotation":[1,0,0]}}})"},
  });
  // Two controllers playing two animations each need 5 + 2 * 2 * 10 = 45 values and 2 * 2 = 4
  // controller slots. The two driven bones bring 3 + 3 = 6 flags.
  const std::string two_each =
      controller_document({"controller.animation.a", "controller.animation.b"}, R"("wave","spin")");
  // One controller with clocks needs 5 + 2 * 12 = 29 values, and one time slot more than the two
  // controllers without clocks.
  const std::string clocked = controller_document({"controller.animation.a"}, R"("wave","spin")",
                                                  R"(,"anim_time_update":"q.anim_time")");
  // The document without animations expects empty counts, so even the five base values are planned
  // only once there is an animation.
  const std::vector<CountCase> cases = {
      {"first animation alone",
       eventful,
       "",
       {.variables = 1, .time_slots = 1, .value_slots = 5, .flag_bits = 3}},
      {"two controllers of two animations",
       eventful,
       two_each,
       {.variables = 1, .controller_slots = 4, .time_slots = 2, .value_slots = 45, .flag_bits = 6}},
      {"a controller keeping clocks",
       eventful,
       clocked,
       {.variables = 1, .controller_slots = 2, .time_slots = 3, .value_slots = 29, .flag_bits = 6}},
      {"no animation", animation_document({}), "", {}},
      // A timeline script is an event of both counted kinds.
      {"as many variables as a row holds",
       animation_with_variables(64),
       "",
       {.variables = 64, .time_slots = 2, .value_slots = 5}},
  };
  for (const CountCase& c : cases) {
    std::vector<ControllerText> files;
    // An empty text stands for no file at all. Passed on as a file, it would be read as a
    // controller document.
    if (!c.controller_text.empty()) files.push_back({"c.json", c.controller_text});
    EXPECT_EQ(plan_of(c.animation_text, files).sizing.counts, c.counts) << c.label;
  }
}

// A loose load and a bundle of the same documents plan the same row.
TEST(LooseAnimationPlan, CountsEqualThoseOfABundleOfTheSameDocuments) {
  // Holds several things that make a row grow: a variable read in a rotation, another set by a
  // timeline script, a sound, an animation with its own clock, and flags for two bones.
  const std::string animations = animation_document({
      {"animation.wave", R"({"loop":true,"bones":{"head":{"rotation":[0,"v.a",0]}},)"
                         R"("sound_effects":{"0":{"effect":"pop"}}})"},
      {"animation.spin", R"({"timeline":{"0":"v.x = 1;"},"anim_time_update":"q.anim_time",)"
                         R"("bones":{"body":{"rotation":[1,0,0]}}})"},
  });
  const std::string controllers =
      controller_document({"controller.animation.a", "controller.animation.b"}, R"("wave","spin")",
                          R"(,"transitions":[{"default":"q.delta_time > 1"}])");
  // The manifest lists the files by their bare names, `clips` and `one`; the folders and endings
  // in the paths have to fit them, or the bundle would not contain the same documents.
  const testing::BundleFiles files = {
      {"manifest.json",
       testing::manifest("effect", R"("requires":["controllers"],"animations":["clips"],)"
                                   R"("animationControllers":["one"])")},
      {"animations/clips.animation.json", animations},
      {"animation_controllers/one.animation_controllers.json", controllers},
  };
  const BundleParseResult parsed = testing::parse_bundle(files, /*keep_all=*/false);
  const CosmeticBundle* bundle = testing::bundle_of(parsed);
  // The pointer leads into what `parsed` holds, so `parsed` has to stay in scope to the end of the
  // test.
  ASSERT_NE(bundle, nullptr);
  // Guards the comparison below: if the bundle had lost its controllers, a mismatch would look
  // like an error in counting.
  ASSERT_EQ(bundle->controllers.controllers.size(), 2u);

  const ControllerText loose_files[] = {{"one.animation_controllers.json", controllers}};
  const LooseAnimationPlan plan = plan_of(animations, loose_files);
  EXPECT_EQ(plan.sizing.counts, count_wearer_record(*bundle).counts);
  // The bundle's stored counts are checked beside the fresh ones, so the loader, the counter and
  // the loose plan have to agree.
  EXPECT_EQ(plan.sizing.counts, bundle->wearer_record);
  // Two controllers play two animations each, with ten values and two clock values apiece: 5 + 40
  // + 8 = 53.
  EXPECT_EQ(plan.sizing.counts.value_slots, 5u + 10 * 2 * 2 + 2 * 2 * 2);
}

TEST(LooseAnimationPlan, SeedsFromTheFirstAnimationElseTheFirstController) {
  // Pins the seed that follows from the first animation's name, so renaming that animation in the
  // shared document changes the number. The stream is the same one a bundle install gets.
  EXPECT_EQ(plan_of(kThreeAnimations).seed, 0xdb2cf5ad87d77feaULL);
  EXPECT_EQ(plan_of(kThreeAnimations).seed_stream, 0x5b46c2f8dff4b931ULL);

  const std::string one = controller_document({"controller.animation.a"});
  const ControllerText files[] = {{"c.json", one}};
  const LooseAnimationPlan controlled = plan_of(animation_document({}), files);
  // With no animation in the document the seed comes from the controller. A table is still needed,
  // because controllers keep state per wearer too.
  EXPECT_EQ(controlled.seed, 0xec322b5c412b2ae3ULL);
  EXPECT_TRUE(controlled.registers_table);

  const LooseAnimationPlan empty = plan_of(animation_document({}));
  // Neither source is there, so the seed is 0 and nothing has to be registered.
  EXPECT_EQ(empty.seed, 0u);
  EXPECT_FALSE(empty.registers_table);
}

// A part model with a head and a body bone.
GeometryModel head_and_body() {
  GeometryModel model;
  model.bones.resize(2);
  // Body is bone 0 and head is bone 1. The mappings and entry numbers expected further down rest
  // on this order.
  model.bones[0].name = "body";
  model.bones[1].name = "head";
  return model;
}

// Counts the entries that hold a table. A released entry stays in the list as null, so the size of
// the list would not show a release.
std::size_t live_tables(const Scene& scene) {
  std::size_t live = 0;
  for (const auto& table : scene.wearers.tables) live += table != nullptr ? 1 : 0;
  return live;
}

// An empty document is a valid load, not an error. It replaces the earlier animations with an
// empty asset and gives the table back, so the slot ends without one.
TEST(LoadAnimations, EmptyAnimationsRegisterNoTableAndReleaseTheOldOne) {
  Scene scene;
  ASSERT_FALSE(load_animations(scene, 2, kThreeAnimations, {}, {}).has_value());
  const SlotWearerTable first = scene.slots.at(2).wearer_table;
  ASSERT_EQ(first.present, 1u);
  ASSERT_EQ(live_tables(scene), 1u);

  // Noted after the first load, so that only the change made by the second is measured.
  const std::uint32_t layout = scene.layout_stamp;
  const std::uint32_t rig = scene.rig_stamp;
  ASSERT_FALSE(load_animations(scene, 2, animation_document({}), {}, {}).has_value());
  const AssetSlot& slot = scene.slots.at(2);
  EXPECT_EQ(slot.wearer_table.present, 0u);
  EXPECT_EQ(live_tables(scene), 0u);
  // The entry was released properly: its generation moved on, and the id noted above no longer
  // fits.
  EXPECT_EQ(scene.wearers.generations.at(first.index), first.generation + 1);
  ASSERT_TRUE(slot.asset.has_value());
  EXPECT_TRUE(slot.asset->animation_list.empty());
  EXPECT_EQ(slot.asset->seed, 0u);
  EXPECT_EQ(scene.rig_stamp, rig + 1);
  // Loading loose animations raises the rig stamp alone. Installing a bundle or a part raises the
  // layout stamp as well.
  EXPECT_EQ(scene.layout_stamp, layout);
}

// Fills a slot by hand as if a bundle were installed and playing, then loads loose documents over
// it. What belonged to the bundle has to go, while the part model has to stay, since the new
// animations are bound to its bones.
TEST(LoadAnimations, ReplacesAnInstalledBundleAndDrivesThePartModel) {
  Scene scene;
  AssetSlot& before = slot_at(scene, 0);
  before.part_model = head_and_body();
  auto bundle = std::make_shared<const CosmeticBundle>();
  // The second reference to the bundle, next to the test's own; the use count checked after the
  // load shows whether it was dropped.
  before.asset = InstalledAsset{bundle};
  before.asset_model = SlotAssetModel{};
  before.play_start = 1.5;
  before.driver_slot = 1;
  // An empty layout is enough to get an entry that can be released later. If registering returned
  // an error, the `std::get` would throw and end the test here.
  const auto old = std::get<WearerTableId>(register_wearer_table(scene.wearers, {}));
  before.wearer_table = {1, old.index, old.generation};

  const std::string two = controller_document({"controller.animation.a"}, R"("wave","spin")");
  const ControllerText files[] = {{"c.json", two}};
  ASSERT_FALSE(load_animations(scene, 0, kThreeAnimations, files, {}).has_value());

  // Looked up again by index, so the checks do not depend on a reference taken before the load.
  const AssetSlot& slot = scene.slots.at(0);
  ASSERT_TRUE(slot.asset.has_value());
  EXPECT_EQ(slot.asset->shared_bundle, nullptr);
  // Only the test's own reference is left, so neither the slot nor its old asset still holds the
  // bundle.
  EXPECT_EQ(bundle.use_count(), 1);
  EXPECT_FALSE(slot.asset_model.has_value());
  EXPECT_FALSE(slot.play_start.has_value());
  EXPECT_FALSE(slot.driver_slot.has_value());
  ASSERT_TRUE(slot.part_model.has_value());
  EXPECT_EQ(slot.part_model->bones.size(), 2u);
  const InstalledAsset& loaded = *slot.asset;
  EXPECT_EQ(names_of(loaded.animation_list),
            (Names{"animation.wave", "animation.spin", "animation.rest"}));
  using Bones = AnimationBoneMapping;
  // `wave` turns the head, bone 1, and `spin` the body, bone 0. `rest` has no bones but still gets
  // an empty mapping, so the list stays in step with the animations.
  EXPECT_EQ(loaded.channel_bones, (std::vector<Bones>{{1}, {0}, {}}));
  // Head rotation, body rotation and position: entries 3 * bone + channel.
  EXPECT_EQ(slot.slot_bones, (std::vector<std::uint32_t>{0, 1, 3}));

  // The new table went to a fresh entry before the old one was released.
  ASSERT_EQ(slot.wearer_table.present, 1u);
  EXPECT_NE(slot.wearer_table.index, old.index);
  EXPECT_EQ(scene.wearers.generations.at(old.index), old.generation + 1);
  const WearerTable* table =
      find_wearer_table(scene.wearers, {slot.wearer_table.index, slot.wearer_table.generation});
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->channel_entries_per_row, 3u);
  // Planned once more from the same documents, which gives the row the load should have registered
  // without writing its counts out here.
  const LooseAnimationPlan plan = plan_of(kThreeAnimations, files);
  EXPECT_EQ(table->layout.counts, plan.sizing.counts);
  EXPECT_EQ(loaded.record_sections, record_sections_of(plan.sizing));
}

// Loads animations into a slot that has no part yet and installs the part afterwards. The install
// has to do the binding that the load could not do, and bring the table's entry count up to date.
TEST(LoadAnimations, APartInstalledLaterBindsTheLoadedAnimations) {
  Scene scene;
  ASSERT_FALSE(load_animations(scene, 4, kThreeAnimations, {}, {}).has_value());
  // No mapping is made while there is no model, although one animation is loaded.
  ASSERT_TRUE(scene.slots.at(4).asset->channel_bones.empty());
  ASSERT_TRUE(scene.slots.at(4).slot_bones.empty());

  install_part(scene, 4, head_and_body(), 1, 1, 0.2f);
  const AssetSlot& slot = scene.slots.at(4);
  // Without controllers only `wave` was kept, so there is one mapping, to the head at bone 1. Its
  // rotation is entry 3 * 1 + 0 = 3.
  EXPECT_EQ(slot.asset->channel_bones, (std::vector<AnimationBoneMapping>{{1}}));
  EXPECT_EQ(slot.slot_bones, (std::vector<std::uint32_t>{3}));  // head rotation
  const WearerTable* table =
      find_wearer_table(scene.wearers, {slot.wearer_table.index, slot.wearer_table.generation});
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->channel_entries_per_row, 1u);

  // A bundle installed over them replaces them as a whole.
  auto bundle = std::make_shared<const CosmeticBundle>();
  // A bundle without content is enough here: it brings no animations, so a name or bone entry left
  // in the slot could only come from the loose load.
  ASSERT_FALSE(install_asset(scene, 4, bundle, false).has_value());
  EXPECT_EQ(scene.slots.at(4).asset->shared_bundle, bundle);
  EXPECT_TRUE(scene.slots.at(4).asset->animation_list.empty());
  EXPECT_TRUE(scene.slots.at(4).slot_bones.empty());
}

// The counterpart for loose documents of the failed bundle install: one good load, one that is
// refused for its variables, then a comparison of everything the first one set up.
TEST(LoadAnimations, AFailedLoadLeavesTheSlotItsTableAndTheStore) {
  Scene scene;
  ASSERT_FALSE(load_animations(scene, 1, kThreeAnimations, {}, {}).has_value());
  const SlotWearerTable table = scene.slots.at(1).wearer_table;
  const std::uint32_t rig = scene.rig_stamp;

  const std::optional<AnimationLoadError> failed =
      load_animations(scene, 1, animation_with_variables(65), {}, {});
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(animation_read_error_text(*failed), "molang: 65 `variable.` names, the limit is 64");
  const AssetSlot& slot = scene.slots.at(1);
  EXPECT_EQ(slot.wearer_table.present, table.present);
  EXPECT_EQ(slot.wearer_table.index, table.index);
  EXPECT_EQ(slot.wearer_table.generation, table.generation);
  EXPECT_EQ(live_tables(scene), 1u);
  // A table registered before the refusal would have needed a second entry, since the first is
  // still in use, and its generation would remain even after a release.
  EXPECT_EQ(scene.wearers.generations.size(), 1u);
  ASSERT_TRUE(slot.asset.has_value());
  EXPECT_EQ(names_of(slot.asset->animation_list), (Names{"animation.wave"}));
  EXPECT_EQ(scene.rig_stamp, rig);

  // Failing into a slot past the end does not grow the slot list.
  ASSERT_TRUE(load_animations(scene, 9, "{}", {}, {}).has_value());
  EXPECT_EQ(scene.slots.size(), 2u);
}

TEST(LooseControllerFiles, CutsTheDataByTheNamesAndSizes) {
  // The sizes 3 and 2 add up to the five bytes passed first, so only the names can be wrong there.
  // The newline at the end starts a third, empty name.
  const std::uint32_t two[] = {3, 2};
  const ControllerFilesResult extra_name = split_controller_files("a.json\nb.json\n", "abcde", two);
  ASSERT_TRUE(std::holds_alternative<std::string>(extra_name));
  EXPECT_EQ(std::get<std::string>(extra_name), "3 controller file names for 2 files");

  // Now the names fit and the data is one byte short. The data is refused as a whole; no shortened
  // last file is returned.
  const ControllerFilesResult short_data = split_controller_files("a\nb", "abcd", two);
  ASSERT_TRUE(std::holds_alternative<std::string>(short_data));
  EXPECT_EQ(std::get<std::string>(short_data),
            "controller files hold 4 bytes, their sizes add up to 5");

  // A size of 0 is allowed and gives an empty file. The cuts are x, nothing, and the four bytes
  // yzzy.
  const std::uint32_t three[] = {1, 0, 4};
  const ControllerFilesResult cut = split_controller_files("a\r\n\nc", "xyzzy", three);
  ASSERT_TRUE(std::holds_alternative<std::vector<ControllerText>>(cut));
  const auto& files = std::get<std::vector<ControllerText>>(cut);
  ASSERT_EQ(files.size(), 3u);
  // Only the newline separates names, so a carriage return stays part of the name. An empty line
  // counts as an empty name and keeps the names in step with the sizes.
  EXPECT_EQ(files[0].file_name, "a\r");
  EXPECT_EQ(files[0].json, "x");
  EXPECT_EQ(files[1].file_name, "");
  EXPECT_EQ(files[1].json, "");
  EXPECT_EQ(files[2].file_name, "c");
  EXPECT_EQ(files[2].json, "yzzy");

  // Without sizes there are no files, whatever the names say.
  const ControllerFilesResult none = split_controller_files("a\nb", "", {});
  ASSERT_TRUE(std::holds_alternative<std::vector<ControllerText>>(none));
  EXPECT_TRUE(std::get<std::vector<ControllerText>>(none).empty());

  // Blank lines are skipped in this list, unlike in the file names, because the wanted names do
  // not have to line up with anything.
  EXPECT_EQ(split_wanted_controllers("\na\n\nb\n"), (Names{"a", "b"}));
  EXPECT_TRUE(split_wanted_controllers("").empty());
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
