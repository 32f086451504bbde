// Converted legacy bundles through the whole loader: the clips and controllers a pet brings or
// is given, an emote's main clip, rules and model, and Molang read leniently.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/asset/asset_test_support.hpp"
#include "core/texture/png_builder.hpp"
#include "json/json_limited.hpp"
#include "molang/names.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using namespace testing;  // the bundle fixtures

using Names = std::vector<std::string>;

std::string grey_png(std::uint32_t side) {
  // One byte per pixel, so a side of 4 needs 16 bytes. The sides differ between the files of a
  // pet, 4 for its texture and 2 for the glow.
  return build_png({.width = side, .height = side, .pixels = std::string(side * side, '\x40')});
}

std::string cube_geometry(std::string_view identifier) {
  // The only bone is "body", the one the clips below move. Tests that need a "head" bone replace
  // this geometry.
  return geometry(R"({"name":"body","cubes":[{"origin":[0,0,0],"size":[1,1,1]}]})", identifier);
}

// An animation document of looping clips; `position` is the Molang of the first clip's body.
std::string animations(const Names& names, std::string_view position = "0") {
  // The names and the Molang are pasted into the JSON unescaped, so neither may hold a quote or a
  // backslash. For the names "a" and "b" the result has a with "loop" and "bones", then b with
  // "loop" alone.
  std::string text = R"({"format_version":"1.8.0","animations":{)";
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The parentheses make a std::string of the quoted name first; without them two plain
    // character pointers would be added, which does not compile.
    text += (i > 0 ? "," : "") + ("\"" + names[i]) + R"(":{"loop":true)";
    // Only the first clip carries the Molang, so a bad expression shows up once and not once per
    // clip.
    if (i == 0)
      text += R"(,"bones":{"body":{"position":[")" + std::string(position) + R"(",0,0]}})";
    text += "}";
  }
  return text + "}}";
}

// A controller of one state playing `play`, which leaves for itself when `condition` holds.
std::string controller(std::string_view identifier, std::string_view play,
                       std::string_view condition = "q.is_sneaking") {
  // All three arguments go in unescaped, as in animations above. The transition needs a target,
  // and with a single state that can only be the state itself.
  return R"({"format_version":"1.10.0","animation_controllers":{")" + std::string(identifier) +
         R"(":{"initial_state":"main","states":{"main":{"animations":[")" + std::string(play) +
         R"("],"transitions":[{"main":")" + std::string(condition) + R"("}]}}}}})";
}

BundleFiles pet_files(std::string_view pet_json = "{}") {
  // The order is relied on: tests replace the geometry as files[1] and change or remove the
  // animation document as the last entry. A file added here must keep those two places.
  return {{"pet.json", std::string(pet_json)},
          {"pet.geo.json", cube_geometry("geometry.pet")},
          {"pet.png", grey_png(4)},
          {"pet_glow.png", grey_png(2)},
          {"pet.animation.json", animations({"animation.pet.idle", "animation.pet.walk"})}};
}

// The order is kept, since a position in this list is the index that controllers and an emote's
// main clip refer to.
Names clip_names(const CosmeticBundle& bundle) {
  Names names;
  for (const Animation& animation : bundle.animations) names.push_back(animation.name);
  return names;
}

// The clips the controller's states play, all of which must have resolved.
std::set<std::uint32_t> played_clips(const ControllerDef& controller) {
  // A set, so a clip played by several states counts once and the order of the states does not
  // matter.
  std::set<std::uint32_t> played;
  for (const ControllerState& state : controller.states) {
    for (const StateAnimation& entry : state.animations) {
      // An index that did not resolve fails the test here and is then skipped, so the helper never
      // reads an empty optional.
      EXPECT_TRUE(entry.animation_index) << controller.identifier << " " << state.name;
      if (entry.animation_index) played.insert(*entry.animation_index);
    }
  }
  return played;
}

TEST(LegacyLoad, PetRunsTheControllerGeneratedOverItsClips) {
  struct Case {
    std::string_view what;
    BundleFiles extra;
    std::string_view controller_file;
  };
  // In the second case the usual file name is taken by a foreign controller, so the generated one
  // moves on to "pet_2" and does not overwrite it.
  const Case cases[] = {
      {"generated under the usual name",
       {},
       "animation_controllers/pet.animation_controllers.json"},
      {"that name already taken",
       {{"animation_controllers/pet.animation_controllers.json",
         controller("controller.animation.other", "animation.pet.walk")}},
       "animation_controllers/pet_2.animation_controllers.json"},
  };
  for (const Case& c : cases) {
    // The radius is text with spaces around it, as legacy files may have it. The value 2.5 is
    // exact in binary, so it can be compared below with plain equality.
    BundleFiles files = pet_files(R"({"leashRadius": " 2.5 "})");
    files.insert(files.end(), c.extra.begin(), c.extra.end());
    const BundleParseResult result = parse_bundle(files, /*keep_all=*/false);
    const CosmeticBundle* bundle = bundle_of(result);
    ASSERT_NE(bundle, nullptr) << c.what;
    EXPECT_TRUE(issues_of(result).empty()) << c.what;
    EXPECT_EQ(bundle->kind, BundleKind::pet);
    ASSERT_TRUE(bundle->pet);
    EXPECT_EQ(bundle->pet->leash_radius, 2.5f);
    EXPECT_EQ(clip_names(*bundle), (Names{"animation.pet.idle", "animation.pet.walk"})) << c.what;
    // Still one in the second case: the foreign controller file is in the bundle, but only the
    // controller that the conversion selected is loaded.
    ASSERT_EQ(bundle->controllers.controllers.size(), 1u) << c.what;
    const ControllerDef& walking = bundle->controllers.controllers[0];
    EXPECT_EQ(walking.identifier, "controller.animation.pet.walking");
    EXPECT_EQ(walking.source_file, c.controller_file) << c.what;
    // Clips 0 and 1 are idle and walk, so both of the pet's animations are reachable through the
    // controller.
    EXPECT_EQ(played_clips(walking), (std::set<std::uint32_t>{0, 1})) << c.what;
  }
}

TEST(LegacyLoad, PetWithAHeadAlsoLooksAround) {
  BundleFiles files = pet_files();
  // Entry 1 is pet.geo.json. The cube moves to the new "head" bone, which hangs from "body".
  files[1].second = geometry(R"({"name":"body"},{"name":"head","parent":"body",)"
                             R"("cubes":[{"origin":[0,0,0],"size":[1,1,1]}]})",
                             "geometry.pet");
  const BundleParseResult result = parse_bundle(files, /*keep_all=*/false);
  const CosmeticBundle* bundle = bundle_of(result);
  ASSERT_NE(bundle, nullptr);
  // The look clip is in none of the input files; it is added for the head and comes after the
  // pet's own clips, which keeps their indices unchanged.
  EXPECT_EQ(clip_names(*bundle),
            (Names{"animation.pet.idle", "animation.pet.walk", "animation.pet.look"}));
  ASSERT_EQ(bundle->controllers.controllers.size(), 2u);
  EXPECT_EQ(bundle->controllers.controllers[0].identifier, "controller.animation.pet.walking");
  EXPECT_EQ(bundle->controllers.controllers[1].identifier, "controller.animation.pet.look");
  // Index 2 is the added look clip, and the look controller plays nothing else.
  EXPECT_EQ(played_clips(bundle->controllers.controllers[1]), (std::set<std::uint32_t>{2}));
}

// A clip whose pre-animation scripts read the variables first .. first + count - 1, each a short
// distinct name, a thousand to a script so that every script stays within the lenient limits.
std::string clip_reading_variables(std::string_view name, std::size_t first, std::size_t count) {
  // The count must be at least 1: the opening quote is written with the first variable but the
  // closing one always, so a count of 0 would give broken JSON.
  constexpr std::size_t kPerScript = 1000;
  constexpr std::string_view kDigits = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string scripts;
  for (std::size_t i = 0; i < count; ++i) {
    // Opens the first script, closes one script and opens the next at every thousandth variable,
    // and joins the others with a plus sign. With a count of 2,500 that makes scripts of 1,000,
    // 1,000 and 500 variables.
    scripts += i == 0 ? "\"" : i % kPerScript == 0 ? "\",\"" : "+";
    std::string variable = "v.x";
    // Writes the number in base 36, lowest digit first: 0 gives "v.x", 1 gives "v.xb" and 36 gives
    // "v.xab". The last digit written is never the zero digit "a", so two numbers cannot share a
    // name.
    for (std::size_t rest = first + i; rest > 0; rest /= kDigits.size()) {
      variable += kDigits[rest % kDigits.size()];
    }
    scripts += variable;
  }
  return R"({"format_version":"1.8.0","animations":{")" + std::string(name) +
         R"(":{"loop":true,"pre_animation":[)" + scripts + "\"]}}}";
}

// A lenient read has no limit of variables, but a name table holds 65,536 names: the clips that
// fill it, then the look animation, are refused with the compiler's message, not with a fault.
TEST(LegacyLoad, NamesBeyondTheTableAreReportedForClipsAndTheLookAnimation) {
  // The head is needed for the look animation, whose refusal is part of what is checked.
  BundleFiles files = pet_files();
  files[1].second = geometry(R"({"name":"body"},{"name":"head","parent":"body",)"
                             R"("cubes":[{"origin":[0,0,0],"size":[1,1,1]}]})",
                             "geometry.pet");
  // Takes out pet.animation.json, the last entry, so that the three files below are the only
  // clips.
  files.pop_back();
  // Two files of 30,000 variables each read; the third holds the 65,537th and is refused.
  files.push_back({"pet_a.animation.json", clip_reading_variables("animation.pet.a", 0, 30000)});
  files.push_back(
      {"pet_b.animation.json", clip_reading_variables("animation.pet.b", 30000, 30000)});
  // The numbers run from 60,000 to 65,536, and with 0 to 59,999 before them that is 65,537 names,
  // one more than fits.
  files.push_back({"pet_c.animation.json", clip_reading_variables("animation.pet.c", 60000, 5537)});
  // Keeps the documents under the JSON size limit, so that a refusal can only come from the names.
  for (const auto& [name, text] : files) ASSERT_LE(text.size(), json_max_bytes) << name;
  // The common start of the issue paths inside the generated controller: the file, then "#", then
  // the way down to its states.
  const std::string walking =
      "animation_controllers/pet.animation_controllers.json#animation_controllers."
      "controller.animation.pet.walking.states.";
  const std::vector<IssueName> too_many = {{"error", "too many names"}};
  // Without keep_all the issues are the whole result. The look animation belongs to no input file,
  // so its error stands at manifest.json, next to the one at pet_c.animation.json. The full table
  // also breaks the wearer budgets, which is why 65,536 appears there as the actual number of
  // variables.
  expect_issues(issues_of(parse_bundle(files, /*keep_all=*/false)),
                {{IssueCode::animations_invalid,
                  Severity::error,
                  "pet_c.animation.json",
                  {{"error", "molang: too many names"}}},
                 {IssueCode::animations_invalid,
                  Severity::error,
                  "manifest.json",
                  {{"error", "molang: too many names"}}},
                 // So is the generated controller, and nothing is left to select.
                 {IssueCode::controller_molang_invalid, Severity::error,
                  walking + "idle.transitions", too_many},
                 {IssueCode::controller_molang_invalid, Severity::error,
                  walking + "move.transitions", too_many},
                 {IssueCode::controller_molang_invalid, Severity::error,
                  walking + "move.anim_time_update", too_many},
                 {IssueCode::controller_missing,
                  Severity::error,
                  "controllers",
                  {{"controller", "controller.animation.pet.walking"}}},
                 {IssueCode::wearer_variables_over_budget,
                  Severity::error,
                  "manifest.json",
                  {},
                  {{"limit", 64.0}, {"actual", 65536.0}}},
                 {IssueCode::wearer_record_over_budget,
                  Severity::error,
                  "manifest.json",
                  {},
                  {{"limit", 2560.0}, {"actual", 262468.0}}}},
                "a full variable table");
  // With keep_all the same input yields a bundle in spite of its errors, which makes it possible
  // to see what was kept.
  const BundleParseResult draft = parse_bundle(files, /*keep_all=*/true);
  const CosmeticBundle* bundle = bundle_of(draft);
  ASSERT_NE(bundle, nullptr);
  // The table is exactly full: the refused clip could still add names up to the last free place.
  EXPECT_EQ(bundle->molang.count(MolangNameTable::kVariables), kMolangNamesPerTable);
  // Only the refused parts are missing: pet.c and the look clip are gone, the two files before
  // them are whole.
  EXPECT_EQ(clip_names(*bundle), (Names{"animation.pet.a", "animation.pet.b"}));
  EXPECT_TRUE(bundle->controllers.controllers.empty());
}

TEST(LegacyLoad, LegacyMolangIsReadLenientlyAndManifestMolangStrictly) {
  // An unknown function stops a strict compile; a lenient one reads it as a harmless value.
  constexpr std::string_view kUnknownFunction = "math.no_such_function(1)";
  // The pet names a controller of its own, so the Molang under test sits in a legacy controller as
  // well as in a legacy clip.
  BundleFiles legacy = pet_files(R"({"controller":"controller.animation.pet.own"})");
  // Must come before the next push_back, while the last entry is still the animation document.
  legacy.back().second = animations({"animation.pet.idle", "animation.pet.walk"}, kUnknownFunction);
  legacy.push_back({"pet.animation_controllers.json",
                    controller("controller.animation.pet.own", "animation.pet.walk",
                               "math.no_such_function(2)")});
  const BundleParseResult loaded = parse_bundle(legacy, /*keep_all=*/false);
  const CosmeticBundle* bundle = bundle_of(loaded);
  ASSERT_NE(bundle, nullptr);
  // Lenient means silent as well: the unknown functions leave no warning behind.
  EXPECT_TRUE(issues_of(loaded).empty());
  EXPECT_EQ(clip_names(*bundle), (Names{"animation.pet.idle", "animation.pet.walk"}));
  ASSERT_EQ(bundle->controllers.controllers.size(), 1u);
  EXPECT_EQ(bundle->controllers.controllers[0].identifier, "controller.animation.pet.own");
  // The controller file lay at the root and is moved into the folder where a manifest bundle keeps
  // its controllers.
  EXPECT_EQ(bundle->controllers.controllers[0].source_file,
            "animation_controllers/pet.animation_controllers.json");

  // The same function in the same kind of clip, but in a bundle with its own manifest. This half
  // shows that leniency belongs to converted bundles and is not how clips are read in general.
  const BundleFiles strict = {
      {"manifest.json", manifest("effect", R"("animations":["clips"])")},
      {"animations/clips.animation.json", animations({"animation.idle"}, kUnknownFunction)}};
  const BundleParseResult refused = parse_bundle(strict, /*keep_all=*/false);
  ASSERT_EQ(asset_status(refused), AssetStatus::invalid);
  const std::vector<Issue>& issues = issues_of(refused);
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].code, IssueCode::animations_invalid);
  EXPECT_EQ(issues[0].path, "animations/clips.animation.json");
  ASSERT_EQ(issues[0].names.size(), 1u);
  EXPECT_EQ(issues[0].names[0].key, "error");
  // Only the start is checked, so the compiler's wording may change without breaking this test.
  EXPECT_TRUE(issues[0].names[0].text.starts_with("molang: ")) << issues[0].names[0].text;
}

// Owner queries read without "owner." are a hint for authors of manifest pets; a converted legacy
// pet is taken as it is.
TEST(LegacyLoad, PetReadingAPlainOwnerQueryGetsNoHint) {
  constexpr std::string_view kPlainQuery = "query.is_sneaking";
  // Works on a copy of the issue list and keeps a single code, so unrelated issues of either pet
  // cannot disturb the comparison.
  const auto plain_query_hints = [](const BundleParseResult& result) {
    std::vector<Issue> hints = issues_of(result);
    std::erase_if(hints, [](const Issue& i) { return i.code != IssueCode::pet_plain_query; });
    return hints;
  };
  BundleFiles legacy = pet_files();
  legacy.back().second = animations({"animation.pet.idle", "animation.pet.walk"}, kPlainQuery);
  // Keeping everything here and below makes the two runs alike, so the missing hint is due to the
  // conversion and not to the mode.
  const BundleParseResult converted = parse_bundle(legacy, /*keep_all=*/true);
  ASSERT_NE(bundle_of(converted), nullptr);
  EXPECT_TRUE(plain_query_hints(converted).empty());

  // Takes over the very animation text of the legacy pet. The query is the same, and only the
  // route into the loader differs.
  const BundleFiles manifest_pet = {
      {"manifest.json", manifest("pet", R"("geometry":"pet","animations":["pet"])")},
      {"models/pet.geo.json", cube_geometry("geometry.pet")},
      {"animations/pet.animation.json", legacy.back().second}};
  const BundleParseResult loaded = parse_bundle(manifest_pet, /*keep_all=*/true);
  ASSERT_NE(bundle_of(loaded), nullptr);
  expect_issues(plain_query_hints(loaded),
                {{IssueCode::pet_plain_query,
                  Severity::warning,
                  "manifest.json",
                  {{"query", "is_sneaking"}, {"owner", "owner.is_sneaking"}}}},
                "manifest pet");
}

std::string wave_animations() {
  // The main clip must stay first, as the test below expects the emote's main index to be 0.
  return animations({"animation.wave.main", "animation.wave.end"});
}

std::string wave_settings(std::string_view rules) {
  // The rules are pasted in as JSON text, so a caller can also pass values of the wrong type.
  return R"({"animations":{"animation.wave.main":{"rules":)" + std::string(rules) + "}}}";
}

TEST(LegacyLoad, EmotePlaysItsFirstClipUnderTheRulesOfItsSettings) {
  EmoteRules walking;
  walking.allow_walking = true;
  struct Case {
    std::string_view what;
    BundleFiles files;
    // A default EmoteRules stands for an emote without any rules, which is also what a bad flag
    // leads to.
    EmoteRules rules;
    bool model;
  };
  const Case cases[] = {
      // clang-format off
      {"emote folder",
       {{"emotes/wave/wave.animation.json", wave_animations()},
        {"emotes/wave/wave.emote.json", wave_settings(R"({"allowWalking":true})")},
        {"emotes/wave/wave.geo.json", cube_geometry("geometry.wave")},
        {"textures/wave.png", grey_png(4)}}, walking, true},
      {"a null flag drops every rule",
       {{"emotes/wave/wave.animation.json", wave_animations()},
        {"emotes/wave/wave.emote.json",
         wave_settings(R"({"allowWalking":true,"allowSwimming":null})")},
        {"emotes/wave/wave.geo.json", cube_geometry("geometry.wave")},
        {"textures/wave.png", grey_png(4)}}, EmoteRules{}, true},
      {"root-level emote: no folder, so no model",
       {{"wave.animation.json", wave_animations()},
        {"wave.emote.json", wave_settings(R"({"allowWalking":true})")},
        {"wave.geo.json", cube_geometry("geometry.wave")}, {"wave.png", grey_png(4)}}, walking,
       false},
      // clang-format on
  };
  for (const Case& c : cases) {
    // A clean conversion must not depend on the mode, so both give the same bundle and no issues.
    for (const bool keep_all : {false, true}) {
      const BundleParseResult result = parse_bundle(c.files, keep_all);
      ASSERT_EQ(asset_status(result), AssetStatus::asset) << c.what;
      const CosmeticBundle& bundle = *bundle_of(result);
      EXPECT_TRUE(issues_of(result).empty()) << c.what;
      EXPECT_EQ(bundle.kind, BundleKind::emote) << c.what;
      EXPECT_EQ(bundle.id, "wave") << c.what;
      EXPECT_EQ(clip_names(bundle), (Names{"animation.wave.main", "animation.wave.end"})) << c.what;
      // Index 0 is "animation.wave.main", the first clip of the document.
      EXPECT_EQ(bundle.main, 0) << c.what;
      EXPECT_EQ(bundle.fallback, std::nullopt) << c.what;
      EXPECT_EQ(bundle.rules, c.rules) << c.what;
      // Unlike a pet, an emote gets no generated controller; its main clip is played directly.
      EXPECT_TRUE(bundle.controllers.controllers.empty()) << c.what;
      EXPECT_EQ(bundle.model.has_value(), c.model) << c.what;
      // A texture is only taken along with a model: the root-level case ships wave.png, yet the
      // bundle has no texture.
      EXPECT_EQ(bundle.textures.size(), c.model ? 1u : 0u) << c.what;
    }
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
