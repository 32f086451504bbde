// The animations and controllers section through the loader: which files are read, the pet's
// look animation and generated controller, controller selection, and the clip a bundle without
// controllers plays first.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/asset/asset_test_support.hpp"
#include "molang/eval.hpp"
#include "molang/flat_run.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::BundleFiles;
using testing::ExpectedIssue;
using testing::kError;
using testing::kWarning;

// An animation document with one looping animation per name; `extra` is added to each.
std::string animations(const std::vector<std::string>& names, std::string_view extra = "") {
  // The names and `extra` are pasted in without escaping, and `extra` must begin with its own
  // comma. An empty list gives a valid document whose animations object is empty.
  std::string text = R"({"format_version":"1.8.0","animations":{)";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += ",";
    text += "\"" + names[i] + R"(":{"loop":true)" + std::string(extra) + "}";
  }
  return text + "}}";
}

// A controller document with one single-state controller per identifier, each playing `play`.
std::string controllers(const std::vector<std::string>& identifiers, std::string_view play) {
  // `play` may be a short name: "wave" finds the clip "animation.wave". The text is pasted in
  // unescaped, as above.
  std::string text = R"({"format_version":"1.10.0","animation_controllers":{)";
  for (std::size_t i = 0; i < identifiers.size(); ++i) {
    if (i > 0) text += ",";
    text += "\"" + identifiers[i] + R"(":{"initial_state":"default","states":{"default":)" +
            R"({"animations":[")" + std::string(play) + R"("]}}})";
  }
  return text + "}}";
}

// Bundle order matters here, since a state's animation_index counts in this list. The clip that
// the loader adds when there is nothing to play shows up as an empty name.
std::vector<std::string> clip_names(const CosmeticBundle& bundle) {
  std::vector<std::string> names;
  for (const Animation& animation : bundle.animations) names.push_back(animation.name);
  return names;
}

// Also in bundle order, so a comparison checks both the selection and its sequence.
std::vector<std::string> controller_names(const CosmeticBundle& bundle) {
  std::vector<std::string> names;
  for (const ControllerDef& controller : bundle.controllers.controllers) {
    names.push_back(controller.identifier);
  }
  return names;
}

using Names = std::vector<std::string>;

// The lower-case head bone is what lets a pet get its look animation; cases that must not look
// around use another model.
const std::string kPetModel =
    testing::geometry(R"({"name":"body"},{"name":"head","parent":"body"})");

// The file already uses "look" and "look_2", so the added clip becomes "look_3". It goes behind
// the file's clips, which keep their indexes: "move" stays at 2 and the new clip gets 3. The look
// controller has to play the renamed clip, not the bundle's own "look".
TEST(AnimationsSection, WalkingPetGetsAFreeLookNameAndItsGeneratedController) {
  const BundleFiles files = {
      {"manifest.json", testing::manifest("pet", R"("geometry":"cape","animations":["pet"])")},
      {"models/cape.geo.json", kPetModel},
      {"animations/pet.animation.json",
       animations({"animation.pet.look", "animation.pet.look_2", "animation.pet.move"})},
  };
  const BundleParseResult result = testing::parse_bundle(files, /*keep_all=*/false);
  const CosmeticBundle* bundle = testing::bundle_of(result);
  ASSERT_NE(bundle, nullptr);
  EXPECT_TRUE(testing::issues_of(result).empty());
  EXPECT_EQ(clip_names(*bundle), (Names{"animation.pet.look", "animation.pet.look_2",
                                        "animation.pet.move", "animation.pet.look_3"}));
  ASSERT_EQ(controller_names(*bundle),
            (Names{"controller.animation.pet.walking", "controller.animation.pet.look"}));
  const ControllerDef& walking = bundle->controllers.controllers[0];
  // The generated controller carries the path of a document that is not among the bundle's files;
  // issues found in it are reported under that path.
  EXPECT_EQ(walking.source_file, "animation_controllers/pet.animation_controllers.json");
  // Fatal, because the lines below index both states.
  ASSERT_GE(walking.states.size(), 2u);
  EXPECT_EQ(walking.states[0].name, "idle");
  EXPECT_EQ(walking.states[1].name, "move");
  // "move" resolves through its dotted name; "idle" keeps its unresolved placeholder.
  ASSERT_EQ(walking.states[1].animations.size(), 1u);
  EXPECT_EQ(walking.states[1].animations[0].animation_index, 2u);
  EXPECT_EQ(walking.states[0].animations[0].animation_index, std::nullopt);
  const ControllerDef& look = bundle->controllers.controllers[1];
  ASSERT_EQ(look.states.size(), 1u);
  ASSERT_EQ(look.states[0].animations.size(), 1u);
  EXPECT_EQ(look.states[0].animations[0].name, "animation.pet.look_3");
  EXPECT_EQ(look.states[0].animations[0].animation_index, 3u);
}

// The look animation needs a bone named exactly "head" and a controller list that is absent or
// names the archetype's controller. Naming some other controller switches off both the look and
// the generated controller, and with nothing left to play the bundle gets the default clip.
TEST(AnimationsSection, PetLooksAroundOnlyWithAHeadAndItsOwnController) {
  const struct {
    std::string name;
    std::string members;
    std::string model;
    Names clips;
    Names controllers;
    std::vector<ExpectedIssue> issues;
  } cases[] = {
      // clang-format off
      {"head bone spelt Head", "", testing::geometry(R"({"name":"Head"})"), {}, {"controller.animation.pet.walking"}, {}},
      {"no model", "", "", {}, {"controller.animation.pet.walking"}, {}},
      {"flying pet", R"("archetype":"flying")", kPetModel, {"animation.pet.look"},
       {"controller.animation.pet.flying", "controller.animation.pet.look"}, {}},
      // Naming its archetype's controller keeps the look but generates nothing.
      {"named archetype controller", R"("controllers":["controller.animation.pet.walking"])", kPetModel,
       {"animation.pet.look"}, {"controller.animation.pet.look"},
       {{IssueCode::controller_missing, kError, "controllers", {{"controller", "controller.animation.pet.walking"}}}}},
      {"another controller", R"("controllers":["controller.animation.other"])", kPetModel,
       {""},  // nothing selected: the default clip
       {}, {{IssueCode::controller_missing, kError, "controllers", {{"controller", "controller.animation.other"}}}}},
      // clang-format on
  };
  for (const auto& c : cases) {
    // Geometry is declared only when the case has a model file. The comma goes in only when both
    // parts are present, so the manifest stays valid JSON with either one empty.
    std::string members = c.model.empty() ? "" : R"("geometry":"cape")";
    if (!c.members.empty()) members += (members.empty() ? "" : ",") + c.members;
    BundleFiles files = {{"manifest.json", testing::manifest("pet", members)}};
    if (!c.model.empty()) files.push_back({"models/cape.geo.json", c.model});
    // In keep-all mode every case has a bundle; the placeholder warnings are left out below.
    const BundleParseResult result = testing::parse_bundle(files, /*keep_all=*/true);
    const CosmeticBundle* bundle = testing::bundle_of(result);
    ASSERT_NE(bundle, nullptr) << c.name;
    EXPECT_EQ(clip_names(*bundle), c.clips) << c.name;
    EXPECT_EQ(controller_names(*bundle), c.controllers) << c.name;
    std::vector<ExpectedIssue> expected = c.issues;
    if (c.model.empty()) {
      // The missing geometry is reported before any issue of the controllers, hence the insertion
      // at the front.
      expected.insert(expected.begin(),
                      {IssueCode::geometry_missing, kError, "manifest.json#geometry"});
    }
    // A copy, since the filter below removes entries in place.
    std::vector<Issue> errors = testing::issues_of(result);
    std::erase_if(errors, [](const Issue& i) { return i.level != Severity::error; });
    testing::expect_issues(errors, expected, c.name);
  }
}

// The weight of one idle clip with the pet variable pet_action set to `action`.
double idle_weight(const CosmeticBundle& bundle, const StateAnimation& played, float action) {
  std::vector<float> variables(bundle.molang.count(MolangNameTable::kVariables), 0.0f);
  variables.at(*bundle.molang.find(MolangNameTable::kVariables, "pet_action")) = action;
  MolangScope scope;
  MolangEvalState state{.scope = scope, .variables = MolangVariableView(std::span(variables))};
  return run_program(state, kEmptyMolangHost, played.weight).value;
}

// A pet may play a great many idle clips in turn. A list this long is not written into its
// generated controller but read in place: each clip still plays at its own weight, compiled in
// the order of the controller, so the programs after the list keep their serials.
TEST(AnimationsSection, APetTakesTurnsBetweenAVeryLongIdleList) {
  constexpr std::size_t kIdleClips = 300;
  Names idle;
  for (std::size_t k = 0; k < kIdleClips; ++k) idle.push_back("idle_" + std::to_string(k));
  const BundleFiles files = {
      {"manifest.json", testing::manifest("pet", R"("geometry":"cape","animations":["pet"])")},
      {"models/cape.geo.json", kPetModel},
      {"animations/pet.animation.json", animations(idle)},
  };
  const BundleParseResult result = testing::parse_bundle(files, /*keep_all=*/true);
  const CosmeticBundle* bundle = testing::bundle_of(result);
  ASSERT_NE(bundle, nullptr);
  ASSERT_FALSE(bundle->controllers.controllers.empty());
  const std::vector<ControllerState>& states = bundle->controllers.controllers[0].states;
  const auto idle_action = std::find_if(
      states.begin(), states.end(), [](const auto& state) { return state.name == "idle_action"; });
  ASSERT_NE(idle_action, states.end());
  const std::vector<StateAnimation>& played = idle_action->animations;
  // The loops below index `played` and `idle` side by side, so a different length has to end the
  // test here.
  ASSERT_EQ(played.size(), kIdleClips);
  // Only distances from the first serial are checked, because programs compiled earlier decide
  // where it starts.
  const std::uint32_t first_serial = played[0].weight.serial();
  for (std::size_t k = 0; k < kIdleClips; ++k) {
    EXPECT_EQ(played[k].name, idle[k]);
    EXPECT_EQ(played[k].animation_index, k);
    EXPECT_EQ(played[k].weight.serial(), first_serial + k);
  }
  // The values cover the start of the list, its last clip and the wrap past its end; 7 stands for
  // the middle.
  for (const float action : {0.0f, 1.0f, 2.0f, 7.0f, 299.0f, 300.0f, 301.0f}) {
    const std::size_t turn = static_cast<std::size_t>(action) % kIdleClips;
    for (std::size_t k = 0; k < kIdleClips; ++k) {
      EXPECT_EQ(idle_weight(*bundle, played[k], action), k == turn ? 1.0 : 0.0)
          << "pet_action " << action << ", clip " << k;
    }
  }
  ASSERT_FALSE(idle_action->transitions.empty());
  // The list takes one serial per clip, 300 in a row, so the first transition condition comes
  // directly after them. A list read in place that skipped its serials would move this one.
  EXPECT_EQ(idle_action->transitions[0].condition.serial(), first_serial + kIdleClips);
}

// A clip that turns the head by the sum of `count` distinct variables v.a0, v.a1, ...
std::string clip_reading_variables(std::size_t count) {
  std::string sum;
  for (std::size_t i = 0; i < count; ++i) sum += (i > 0 ? " + v.a" : "v.a") + std::to_string(i);
  return R"({"format_version":"1.8.0","animations":{"animation.pet.own":{"loop":true,)"
         R"("bones":{"head":{"rotation":[")" +
         sum + R"(",0,0]}}}}})";
}

// The look animation and the generated controller are compiled into the bundle's own name
// table, which the pet's clips may have nearly filled: what no longer fits is reported like a
// bundle file the reader refuses, never as a fault of the library.
TEST(AnimationsSection, BuiltInDocumentsBeyondTheVariableLimitAreReported) {
  // Ends in a dot so that the state and member can be appended. The path is that of the generated
  // controller, although the bundle has no such file.
  const std::string walking =
      "animation_controllers/pet.animation_controllers.json#animation_controllers."
      "controller.animation.pet.walking.states.";
  const std::vector<IssueName> too_many = {{"error", "more than 64 variables"}};
  // The generated controller's conditions read pet variables that no longer fit.
  const std::vector<ExpectedIssue> controller_refused = {
      // clang-format off
      {IssueCode::controller_molang_invalid, kError, walking + "idle.transitions", too_many},
      {IssueCode::controller_molang_invalid, kError, walking + "move.transitions", too_many},
      {IssueCode::controller_molang_invalid, kError, walking + "move.anim_time_update", too_many},
      {IssueCode::controller_missing, kError, "controllers", {{"controller", "controller.animation.pet.walking"}}}
      // clang-format on
  };
  const struct {
    std::size_t variables;
    Names clips;
    Names controllers;
    bool look_refused;
  } cases[] = {
      // The look animation's two variables take the table past 64: no look at all.
      {63, {"animation.pet.own"}, {}, true},
      // The look animation fits; only the generated controller overflows.
      {62, {"animation.pet.own", "animation.pet.look"}, {"controller.animation.pet.look"}, false},
  };
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.variables) + " variables";
    const BundleFiles files = {
        {"manifest.json", testing::manifest("pet", R"("geometry":"cape","animations":["own"])")},
        {"models/cape.geo.json", kPetModel},
        {"animations/own.animation.json", clip_reading_variables(c.variables)},
    };
    // Without keep-all the bundle is invalid either way.
    EXPECT_EQ(asset_status(testing::parse_bundle(files, /*keep_all=*/false)), AssetStatus::invalid)
        << what;
    // Parsed again in keep-all mode, which still hands out a bundle, so that the surviving clips
    // and controllers can be compared.
    const BundleParseResult result = testing::parse_bundle(files, /*keep_all=*/true);
    const CosmeticBundle* bundle = testing::bundle_of(result);
    ASSERT_NE(bundle, nullptr) << what;
    EXPECT_EQ(clip_names(*bundle), c.clips) << what;
    EXPECT_EQ(controller_names(*bundle), c.controllers) << what;
    std::vector<ExpectedIssue> expected = controller_refused;
    // The look animation is compiled before the controller, so its issue comes first. It is
    // reported against the manifest, as no animation file is to blame.
    if (c.look_refused) {
      expected.insert(expected.begin(), {IssueCode::animations_invalid,
                                         kError,
                                         "manifest.json",
                                         {{"error", "molang: more than 64 variables"}}});
    }
    std::vector<Issue> errors = testing::issues_of(result);
    std::erase_if(errors, [](const Issue& i) { return i.level != Severity::error; });
    testing::expect_issues(errors, expected, what);
  }
}

// Without controllers the first clip is the one that plays, so a clip that a reaction plays must
// not stand there. The first clip that no reaction uses moves to the front: idle, wave becomes
// wave, idle. If none is left, an unnamed clip is put in front. Emotes keep their order even when
// a reaction plays their only clip.
TEST(AnimationsSection, BundleWithoutControllersPlaysFirstAClipNoReactionPlays) {
  const std::string reactions = R"("reactions":[{"on":"equip","play":"idle"}])";
  const struct {
    std::string name;
    std::string kind;
    Names files_clips;
    std::string members;
    Names clips;
  } cases[] = {
      {"reaction plays the first", "item", {"idle", "wave"}, reactions, {"wave", "idle"}},
      {"no reaction", "item", {"idle", "wave"}, "", {"idle", "wave"}},
      {"nothing to play", "item", {}, "", {""}},
      {"every clip played", "item", {"animation.idle"}, reactions, {"", "animation.idle"}},
      {"effects too", "effect", {}, "", {""}},
      {"emotes never", "emote", {"idle"}, reactions, {"idle"}},
  };
  for (const auto& c : cases) {
    // Declared in every case, with or without reactions, so the member list is never empty and
    // each later part can start with a comma.
    std::string members = R"("requires":["reactions"])";
    if (!c.members.empty()) members += "," + c.members;
    BundleFiles files;
    // With no clips, both the list and its file are left out.
    if (!c.files_clips.empty()) {
      members += R"(,"animations":["clips"])";
      files.push_back({"animations/clips.animation.json", animations(c.files_clips)});
    }
    // Of the kinds used here, only the item is given a model.
    if (c.kind == "item") {
      members += R"(,"geometry":"cape")";
      files.push_back({"models/cape.geo.json", testing::geometry(R"({"name":"body"})")});
    }
    // The manifest is built last, when its members are complete, but goes in as the first file.
    files.insert(files.begin(), {"manifest.json", testing::manifest(c.kind, members)});
    const BundleParseResult result = testing::parse_bundle(files, /*keep_all=*/true);
    const CosmeticBundle* bundle = testing::bundle_of(result);
    ASSERT_NE(bundle, nullptr) << c.name;
    EXPECT_EQ(clip_names(*bundle), c.clips) << c.name;
    for (const Animation& animation : bundle->animations) {
      // The empty name marks the added default clip, which has to loop: it is what the bundle
      // plays while no reaction does anything.
      if (animation.name.empty()) {
        EXPECT_EQ(animation.loop, LoopMode::kLoop) << c.name;
      }
    }
  }
}

// The files of the clips follow them to the front, so that later reports about a clip name the
// file it came from: here the warnings about time updates that no controller runs.
TEST(AnimationsSection, ClipsMovedToTheFrontKeepTheirFiles) {
  // Every clip gets a time update so that each one draws a warning; the file named in it is the
  // visible trace of where the loader thinks the clip came from.
  const std::string update = R"(,"anim_time_update":"query.anim_time")";
  const std::string one = "animations/one.animation.json";
  const std::string two = "animations/two.animation.json";
  const std::string three = "animations/three.animation.json";
  // Builds the expected warning, whose path is the file, then "#animations.", the clip's full name
  // and the key.
  const auto warning = [](const std::string& file, const std::string& clip) {
    return ExpectedIssue{IssueCode::animation,
                         kWarning,
                         file + "#animations." + clip + ".anim_time_update",
                         {{"key", "anim_time_update"}}};
  };
  const struct {
    std::string name;
    std::string reactions;
    BundleFiles files;
    Names clips;
    std::vector<ExpectedIssue> warnings;
  } cases[] = {
      // clang-format off
      {"the third clip moves before the two that reactions play",
       R"([{"on":"equip","play":"idle"},{"on":"appear","play":"spin"}])",
       {{one, animations({"animation.idle", "animation.spin"}, update)},
        {two, animations({"animation.wave"}, update)},
        {three, animations({"animation.nod"}, update)}},
       {"animation.wave", "animation.idle", "animation.spin", "animation.nod"},
       {warning(two, "animation.wave"),
        warning(one, "animation.idle"),
        warning(one, "animation.spin"),
        warning(three, "animation.nod")}},
      {"the default clip goes in front of every played one",
       R"([{"on":"equip","play":"idle"},{"on":"appear","play":"wave"},)" R"({"signal":"is_sneaking","on":"start","play":"nod"}])",
       {{one, animations({"animation.idle"}, update)},
        {two, animations({"animation.wave"}, update)},
        {three, animations({"animation.nod"}, update)}},
       {"", "animation.idle", "animation.wave", "animation.nod"},
       {warning(one, "animation.idle"),
        warning(two, "animation.wave"),
        warning(three, "animation.nod")}},
      // clang-format on
  };
  for (const auto& c : cases) {
    BundleFiles files = c.files;
    // The manifest and the model go in front of the case's animation files.
    files.insert(files.begin(),
                 {{"manifest.json",
                   testing::manifest("item", R"("requires":["reactions"],"geometry":"cape",)"
                                             R"("animations":["one","two","three"],"reactions":)" +
                                                 c.reactions)},
                  {"models/cape.geo.json", testing::geometry(R"({"name":"body"})")}});
    const BundleParseResult result = testing::parse_bundle(files, /*keep_all=*/true);
    const CosmeticBundle* bundle = testing::bundle_of(result);
    ASSERT_NE(bundle, nullptr) << c.name;
    EXPECT_EQ(clip_names(*bundle), c.clips) << c.name;
    // The order of the warnings counts as well: they follow the clips after the move, not the
    // order of the files.
    testing::expect_issues(testing::issues_of(result), c.warnings, c.name);
  }
}

// Covers lists, files and documents that can't be used, and what is left of the bundle afterwards.
// Paths into a manifest list count from 0, so the second element "B" is reported at
// "#animations.1". One unusable element or document does not affect its neighbours, whose clips
// stay in list order. If no clip remains, an effect gets the unnamed default, while an emote gets
// none and reports the missing list.
TEST(AnimationsSection, ReportsListsFilesAndDocumentsWhereTheyAre) {
  // Clip "a" is well formed and only "b" has an incomplete expression, yet neither survives: the
  // file is refused as a whole.
  const std::string bad_molang = R"({"format_version":"1.8.0","animations":{"a":{"loop":true},)"
                                 R"("b":{"anim_time_update":"1 +"}}})";
  // The column expected for the broken document is 14, the length of its text, because the JSON
  // ends where a value should begin.
  const struct {
    std::string name;
    std::string kind;
    std::string members;
    BundleFiles files;
    Names clips;
    std::vector<ExpectedIssue> issues;
  } cases[] = {
      // clang-format off
      {"bad id and missing file", "effect", R"("animations":["a","B","c"])",
       {{"animations/a.animation.json", animations({"a"})}}, {"a"},
       {{IssueCode::id_invalid, kError, "manifest.json#animations.1", {{"id", "B"}}},
        {IssueCode::missing_file, kError, "manifest.json#animations.2",
         {{"file", "animations/c.animation.json"}}}}},
      {"list of the wrong type", "effect", R"("animations":"a")", {}, {""},
       {{IssueCode::animations_invalid, kError, "manifest.json#animations"}}},
      {"element of the wrong type", "effect", R"("animations":[1,"a"])",
       {{"animations/a.animation.json", animations({"a"})}}, {"a"},
       {{IssueCode::animations_invalid, kError, "manifest.json#animations.0"}}},
      {"molang that does not compile drops the whole file", "effect", R"("animations":["a"])",
       {{"animations/a.animation.json", bad_molang}}, {""}, {}},
      {"documents that do not parse or hold no animations leave the others in order", "effect",
       R"("animations":["a","b","c","d"])",
       {{"animations/a.animation.json", animations({"a1", "a2"})},
        {"animations/b.animation.json", "{\"animations\":"},
        {"animations/c.animation.json", R"({"animations":3})"},
        {"animations/d.animation.json", animations({"d1"})}}, {"a1", "a2", "d1"},
       {{IssueCode::json_invalid, kError, "animations/b.animation.json", {},
         {{"line", 1}, {"column", 14}}},
        {IssueCode::animations_invalid, kError, "animations/c.animation.json",
         {{"error", "no `animations` object"}}}}},
      {"emote without animations", "emote", "", {}, {},
       {{IssueCode::animations_invalid, kError, "manifest.json#animations"}}},
      {"controller lists", "effect", R"("animationControllers":{},"controllers":["x",2])", {}, {""},
       {{IssueCode::manifest, kError, "manifest.json#animationControllers"},
        {IssueCode::manifest, kError, "manifest.json#controllers.1"},
        {IssueCode::controller_missing, kError, "controllers", {{"controller", "x"}}}}},
      // clang-format on
  };
  for (const auto& c : cases) {
    BundleFiles files = c.files;
    files.insert(files.begin(), {"manifest.json", testing::manifest(c.kind, c.members)});
    const BundleParseResult result = testing::parse_bundle(files, /*keep_all=*/true);
    const std::vector<Issue>& issues = testing::issues_of(result);
    // The words after "molang: " come from the expression compiler, so only the prefix is
    // compared. The branch is chosen by the case's name: a renamed case would be checked against
    // its empty issue list instead.
    if (c.name.starts_with("molang")) {
      // Fatal, since the checks below read the first issue.
      ASSERT_EQ(issues.size(), 1u);
      EXPECT_EQ(issues[0].code, IssueCode::animations_invalid);
      EXPECT_EQ(issues[0].path, "animations/a.animation.json");
      ASSERT_EQ(issues[0].names.size(), 1u);
      EXPECT_EQ(issues[0].names[0].key, "error");
      EXPECT_TRUE(issues[0].names[0].text.starts_with("molang: ")) << issues[0].names[0].text;
    } else {
      testing::expect_issues(issues, c.issues, c.name);
    }
    const CosmeticBundle* bundle = testing::bundle_of(result);
    ASSERT_NE(bundle, nullptr) << c.name;
    EXPECT_EQ(clip_names(*bundle), c.clips) << c.name;
  }
}

// Controllers are taken in the order of the manifest's files and, within a file, in document
// order. Four from the first file leave room for four of the second file's five, so
// "controller.animation.i" is dropped, and the issue gives both the 9 found and the limit of 8.
TEST(AnimationsSection, SelectsEveryControllerOfItsFilesUpToEight) {
  const Names first = {"controller.animation.a", "controller.animation.b", "controller.animation.c",
                       "controller.animation.d"};
  const Names second = {"controller.animation.e", "controller.animation.f",
                        "controller.animation.g", "controller.animation.h",
                        "controller.animation.i"};
  // All nine controllers play "wave" and none plays "spin". Both clips have a time update, so the
  // one warning expected for "spin" also shows that "wave" counts as played through its short
  // name.
  const BundleFiles files = {
      {"manifest.json",
       testing::manifest("effect", R"("requires":["controllers"],"animations":["clips"],)"
                                   R"("animationControllers":["one","two"])")},
      {"animations/clips.animation.json", animations({"animation.wave", "animation.spin"},
                                                     R"(,"anim_time_update":"query.anim_time")")},
      {"animation_controllers/one.animation_controllers.json", controllers(first, "wave")},
      {"animation_controllers/two.animation_controllers.json", controllers(second, "wave")},
  };
  // Too many controllers is an error, so the bundle is read in keep-all mode to see which ones
  // were kept.
  const BundleParseResult result = testing::parse_bundle(files, /*keep_all=*/true);
  const CosmeticBundle* bundle = testing::bundle_of(result);
  ASSERT_NE(bundle, nullptr);
  Names kept = first;
  kept.insert(kept.end(), second.begin(), second.begin() + 4);
  EXPECT_EQ(controller_names(*bundle), kept);
  // With controllers selected, the clips stay in file order and no default clip is added.
  EXPECT_EQ(clip_names(*bundle), (Names{"animation.wave", "animation.spin"}));
  testing::expect_issues(
      testing::issues_of(result),
      {{IssueCode::controller_too_many_controllers,
        kError,
        "controllers",
        {},
        {{"controllers", 9.0}, {"limit", 8.0}}},
       // Played by no selected state, its time update does nothing.
       {IssueCode::animation,
        kWarning,
        "animations/clips.animation.json#animations.animation.spin.anim_time_update",
        {{"key", "anim_time_update"}}}},
      "nine controllers");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
