/*
 * Exercises the manifest settings that belong to emotes and the choice of clips a bundle may play,
 * in three layers. The first feeds small JSON objects and a list of clip names straight to the
 * settings reader and compares both the settings and the issues reported. The second calls the
 * playable-clip rule with hand-built inputs, and the third builds bundle files, runs them through
 * the section loaders or a complete parse, and checks that the same rules still hold. Clips are
 * identified by their position in the clip list throughout. Most tests are tables whose row text
 * or label is passed to the checks, so a failure shows which row broke.
 */
#include "asset/sections/emote_rules.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asset/bundle_load.hpp"
#include "asset/sections/animations_and_controllers.hpp"
#include "asset/sections/roles.hpp"
#include "core/asset/asset_test_support.hpp"
#include "core/container/test_support.hpp"
#include "json/json_reader.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::expect_issues;
using testing::ExpectedIssue;
using testing::kError;

// Settings and issues travel together because a rejected value shows in both: the setting keeps
// its default and an issue names the key.
struct Read {
  EmoteSettings settings;
  std::vector<Issue> issues;
};

// Runs the settings reader on its own, without an archive or other sections. The position of a
// name in `clips` is the index the settings hold, so with {"animation.wave", "animation.bow"} the
// fallback "bow" reads as 1. `keep_all` decides whether the milder findings, such as an unnamed
// main clip, are reported too.
Read read(const std::string& manifest, const std::vector<std::string>& clips, bool keep_all) {
  const JsonParseResult parsed = parse_json(manifest);
  // Malformed JSON here is a mistake in the test table, so it throws rather than passing for an
  // issue of the reader.
  if (!parsed.document) throw std::runtime_error("test manifest is not JSON");
  IssueReport report(keep_all);
  // The reader fills `report` while it runs, so the settings have to be read before the issues are
  // taken out of it on the next line.
  Read result{read_emote_settings(parsed.document->root(), clips, report), {}};
  result.issues = report.take_issues().kept;
  return result;
}

// The issue expected for a rejected value. `invalid("main", "jump")` points at manifest.json#main
// and carries the name as the manifest spelled it, without the "animation." prefix; leave `clip`
// out where the value is no clip name at all.
ExpectedIssue invalid(const std::string& pointer, std::optional<std::string> clip = std::nullopt) {
  ExpectedIssue expected{IssueCode::emote_rules_invalid, kError, "manifest.json#" + pointer};
  if (clip) expected.names.push_back({"animation", *clip});
  return expected;
}

// A missing or empty rules object gives the defaults. When both spellings of a flag are present
// the snake_case one decides, even if its value is unusable: null under allow_walking is reported,
// and the true under allowWalking is not used in its place. Numbers do not count as booleans, so 1
// is rejected, and a key that matches no flag is reported as unknown.
TEST(EmoteRules, FlagsFromEitherSpellingWithTheirDefaults) {
  struct Case {
    std::string rules;
    EmoteRules expected;
    std::vector<ExpectedIssue> issues;
  };
  EmoteRules walking;
  walking.allow_walking = true;
  // Filled by position, so it depends on the order of the fields in EmoteRules. The two false
  // values, fourth and eighth, match allow_falling and absoluteHead in the row that sets all eight
  // flags.
  EmoteRules all_flipped{true, true, true, false, true, true, true, false};
  const std::vector<Case> cases = {
      {"", {}, {}},
      {R"("rules":{})", {}, {}},
      {R"("rules":[])", {}, {invalid("rules")}},
      {R"("rules":{"allow_walking":true,"allowWalking":false})", walking, {}},
      {R"("rules":{"allowWalking":true})", walking, {}},
      {R"("rules":{"allowSprinting":1})", {}, {invalid("rules.allowSprinting")}},
      {R"("rules":{"allow_walking":null,"allowWalking":true})",
       {},
       {invalid("rules.allow_walking")}},
      {R"("rules":{"allowWalking":true,"allow_sprinting":true,"allowCrouching":true,
          "allow_falling":false,"allowElytraFlying":true,"allow_swimming":true,
          "allowVanillaPose":true,"absoluteHead":false})",
       all_flipped,
       {}},
      {R"("rules":{"allow_flying":true})",
       {},
       {{IssueCode::unknown_key,
         kError,
         "manifest.json#rules.allow_flying",
         {{"key", "allow_flying"}}}}},
  };
  for (const Case& c : cases) {
    // The braces are added here so that the empty row becomes "{}", a manifest without a rules
    // key.
    const Read r = read("{" + c.rules + "}", {}, true);
    EXPECT_EQ(r.settings.rules, c.expected) << c.rules;
    expect_issues(r.issues, c.issues, c.rules);
  }
}

// Matching is case-sensitive, so "Wall" is rejected. A rejected value and a missing key both end
// as floor; the issue is what tells them apart, and an explicit null counts as rejected, not as
// missing.
TEST(EmoteRules, RequirementIsOneOfThreeLowerCaseNames) {
  struct Case {
    std::string member;
    EmoteRequirement expected;
    bool invalid;
  };
  const std::vector<Case> cases = {
      {"", EmoteRequirement::floor, false},
      {R"("requirement":"ledge")", EmoteRequirement::ledge, false},
      {R"("requirement":"wall")", EmoteRequirement::wall, false},
      {R"("requirement":"floor")", EmoteRequirement::floor, false},
      {R"("requirement":"Wall")", EmoteRequirement::floor, true},
      {R"("requirement":2)", EmoteRequirement::floor, true},
      {R"("requirement":null)", EmoteRequirement::floor, true},
  };
  for (const Case& c : cases) {
    const Read r = read("{" + c.member + "}", {}, false);
    EXPECT_EQ(r.settings.requirement, c.expected) << c.member;
    expect_issues(r.issues,
                  c.invalid ? std::vector<ExpectedIssue>{invalid("requirement")}
                            : std::vector<ExpectedIssue>{},
                  c.member);
  }
}

// The fallback is resolved first, because the default main is the first clip that is not the
// fallback: with fallback "wave" at 0, main becomes 1. A sole clip serves as both. A main that
// names the fallback is honoured, and the complaint about it appears only when all issues are
// kept. An unknown or mistyped main is reported in both modes, then replaced by the default.
TEST(EmoteRules, MainAndFallbackClips) {
  struct Case {
    std::string what;
    std::string members;
    std::vector<std::string> clips;
    std::optional<std::uint16_t> fallback;
    std::optional<std::uint16_t> main;
    std::vector<ExpectedIssue> keep_all_issues;
    std::vector<ExpectedIssue> issues;  // when not keeping all
  };
  const std::vector<std::string> three = {"animation.wave", "animation.bow", "animation.sit"};
  // Expected when the manifest has no main key and more than one clip could be it. It names the
  // clip that was picked, and "clips" is the bundle's total.
  const ExpectedIssue unnamed{IssueCode::emote_main_unnamed,
                              kError,
                              "manifest.json#main",
                              {{"animation", "animation.wave"}},
                              {{"clips", 3}}};
  const std::vector<Case> cases = {
      // clang-format off
      {"no clips", "", {}, std::nullopt, std::nullopt, {}, {}},
      {"no main among three clips", "", three, std::nullopt, 0, {unnamed}, {}},
      {"main by its short name", R"("main":"sit")", three, std::nullopt, 2, {}, {}},
      {"fallback first of two", R"("fallback":"animation.wave")", {"animation.wave", "animation.bow"}, 0, 1, {}, {}},
      {"the only clip is the fallback", R"("fallback":"wave")", {"animation.wave"}, 0, 0, {}, {}},
      {"main names the fallback", R"("fallback":"bow","main":"bow")",
       {"animation.wave", "animation.bow"}, 1, 1, {invalid("main", "animation.bow")}, {}},
      {"an unknown fallback leaves the default main alone", R"("fallback":"jump","main":"wave")",
       three, std::nullopt, 0, {invalid("fallback", "jump")}, {invalid("fallback", "jump")}},
      {"an unknown main falls back on the default", R"("fallback":"wave","main":"jump")", three, 0, 1, {invalid("main", "jump")},
       {invalid("main", "jump")}},
      {"a main that is no string", R"("main":1,"fallback":false)", three, std::nullopt, 0,
       {invalid("fallback"), invalid("main")}, {invalid("fallback"), invalid("main")}},
      // clang-format on
  };
  for (const Case& c : cases) {
    // The settings must be the same in both modes; only the list of issues may differ.
    for (const bool keep_all : {true, false}) {
      const Read r = read("{" + c.members + "}", c.clips, keep_all);
      EXPECT_EQ(r.settings.fallback, c.fallback) << c.what;
      EXPECT_EQ(r.settings.main, c.main) << c.what;
      expect_issues(r.issues, keep_all ? c.keep_all_issues : c.issues, c.what);
    }
  }
}

// Indices are stored in 16 bits, so 65535 is the last one that fits and the clip placed at 65536
// is the first that does not. A plain cast would wrap 65536 to 0 and quietly select the wrong
// clip. Instead both settings stay empty, and main does not drop back to the first clip either.
// With keep_all off, only the fallback is reported.
TEST(EmoteRules, ClipsPastSixteenBitsAreNeverStored) {
  std::vector<std::string> clips(65537, "animation.other");
  // The one clip with this name sits in the last slot, so a lookup by "far" can only arrive at
  // index 65536.
  clips[65536] = "animation.far";
  const Read r = read(R"({"main":"far","fallback":"far"})", clips, false);
  EXPECT_EQ(r.settings.fallback, std::nullopt);
  EXPECT_EQ(r.settings.main, std::nullopt);  // found, but not storable
  expect_issues(r.issues, {invalid("fallback", "far")}, "far clips");
}

RoleEntry role(std::uint16_t clip) {
  RoleEntry entry;
  entry.animation = clip;
  return entry;
}

// Clip 0 is a real clip, so a moment without one is marked by `has_clip` and not by the index; the
// 0 stored in that case carries no meaning.
EffectMoment moment(std::optional<std::uint16_t> clip) {
  EffectMoment entry;
  entry.has_clip = clip ? 1 : 0;
  entry.clip = clip.value_or(0);
  return entry;
}

// Without controllers the set is the first clip plus role clips, main and fallback, sorted and
// without repeats: roles 3, 1, 3 give {0, 1, 3}. Controllers drop the first clip and main. Reading
// the role query also drops the role clips, and reading the fallback query drops the fallback. A
// fallback that is the emote's single clip is left out as well. Effects follow their moments
// instead, keeping order and repeats, and their second value stays false even with controllers.
TEST(PlayableClips, PerKindWithAndWithoutControllers) {
  const std::vector<RoleEntry> roles = {role(3), role(1), role(3)};
  // The moment without a clip is skipped, so these four entries give {2, 2, 0}.
  const std::vector<EffectMoment> moments = {moment(2), moment(std::nullopt), moment(2), moment(0)};
  struct Case {
    std::string what;
    PlayableClipSources sources;
    PlayableClipSet expected;
  };
  const std::vector<Case> cases = {
      // clang-format off
      {"item", {.kind = BundleKind::item, .clip_count = 4}, {{0}, false}},
      {"item without clips", {.kind = BundleKind::item}, {{}, false}},
      {"item with controllers", {.kind = BundleKind::item, .clip_count = 4, .has_controllers = true}, {{}, true}},
      {"pet with roles", {.kind = BundleKind::pet, .clip_count = 4, .roles = roles}, {{0, 1, 3}, false}},
      {"pet with roles and controllers",
       {.kind = BundleKind::pet, .clip_count = 4, .roles = roles, .has_controllers = true},
       {{1, 3}, true}},
      {"emote", {.kind = BundleKind::emote, .clip_count = 6, .roles = roles, .main = 5, .fallback = 4}, {{0, 1, 3, 4, 5}, false}},
      {"emote with controllers",
       {.kind = BundleKind::emote, .clip_count = 6, .roles = roles, .has_controllers = true,
        .main = 5, .fallback = 0}, {{0, 1, 3}, true}},
      {"emote whose controllers pick the role",
       {.kind = BundleKind::emote, .clip_count = 6, .roles = roles, .has_controllers = true,
        .reads_emote_role = true, .main = 5, .fallback = 4}, {{4}, true}},
      {"emote whose controllers pick role and fallback",
       {.kind = BundleKind::emote, .clip_count = 6, .roles = roles, .has_controllers = true,
        .reads_emote_role = true, .reads_emote_fallback = true, .main = 5, .fallback = 4},
       {{}, true}},
      {"emote of one clip with controllers",
       {.kind = BundleKind::emote, .clip_count = 1, .has_controllers = true, .fallback = 0},
       {{}, true}},
      {"effect moments, repeats and order kept",
       {.kind = BundleKind::effect, .clip_count = 4, .moments = moments, .has_controllers = true},
       {{2, 2, 0}, false}},
      {"effect without moments", {.kind = BundleKind::effect, .clip_count = 4}, {{0}, false}},
      // clang-format on
  };
  for (const Case& c : cases) EXPECT_EQ(playable_clip_set(c.sources), c.expected) << c.what;
}

// An animation file of looping clips animation.<name>; a clip given as "name=molang" reads
// the Molang in a bone channel.
std::string clip_file(const std::vector<std::string>& clips) {
  std::string text = R"({"format_version":"1.8.0","animations":{)";
  for (std::size_t i = 0; i < clips.size(); ++i) {
    // Splits at the first '=', so a Molang text may itself contain "==". Without one, `equals` is
    // npos and the substr below takes the whole entry as the name.
    const std::size_t equals = clips[i].find('=');
    text += std::string(i > 0 ? "," : "") + R"("animation.)" + clips[i].substr(0, equals) +
            R"(":{"loop":true)";
    // The Molang becomes the x component of the position of a bone, so a query in it is read only
    // when this clip plays. "c=q.emote_fallback" gives animation.c a position of
    // ["q.emote_fallback",0,0].
    if (equals != std::string::npos) {
      text += R"(,"bones":{"body":{"position":[")" + clips[i].substr(equals + 1) + R"(",0,0]}})";
    }
    text += "}";
  }
  return text + "}}";
}

// One controller of two states: "idle" playing `plays`, left for "other" when `condition` holds.
std::string controller_file(std::string_view plays, std::string_view condition) {
  // Both arguments are pasted in unescaped, so they must not hold quotes or backslashes. "other"
  // is empty and plays nothing, which leaves `plays` as the one clip the controller can reach.
  return R"({"format_version":"1.10.0","animation_controllers":{"controller.animation.emote":)"
         R"({"initial_state":"idle","states":{"idle":{"animations":[")" +
         std::string(plays) + R"("],"transitions":[{"other":")" + std::string(condition) +
         R"("}]},"other":{}}}}})";
}

// The playable clips of a bundle, from the sections they depend on.
PlayableClipSet playable_clips_of(const testing::BundleFiles& files) {
  const std::vector<std::uint8_t> archive = testing::zip_of(files);
  ManifestContainer container = testing::open_manifest(archive, /*keep_all=*/false);
  // The section report does not keep everything on purpose: several cases leave main unnamed among
  // many clips, which would otherwise be reported and break the check for an empty report below.
  BundleLoad load{
      .container = container,
      .legacy = nullptr,
      .sections = IssueReport(false),
      .bundle = {},
      .model = std::nullopt,
      .controllers = {},
      .animation_files = {},
  };
  // Which clips count as playable depends on the kind, so it is set before the sections load.
  load.bundle.kind = container.kind;
  // Order matters: roles and the fallback refer to clips by name, so the animations load first,
  // and the playable set draws on roles, main and fallback, so the emote rules come last.
  load_animations_and_controllers(load);
  load_roles_section(load);
  load_emote_rules(load);
  // A typo in a test bundle could drop a role or clip and still yield a plausible set; an empty
  // report rules that out.
  EXPECT_TRUE(load.sections.issues().empty());
  return load.playable_clips;
}

// Here the two query flags come from real Molang instead of being handed in. A query counts if it
// stands in a transition or in a clip that a controller plays. Reading the role in the transition
// cuts {1, 3, 4} to {4}; reading the fallback in clip c as well leaves nothing. The same queries
// in clip a change nothing, since the controller plays c.
TEST(EmoteRulesSection, PlayableClipsFollowTheQueriesTheControllersRead) {
  // Roles play d (3) and b (1), the fallback is e (4), main defaults to a (0); c (2) plays only
  // under a controller.
  const std::string emote = testing::manifest(
      "emote", R"("animations":["clips"],)"
               R"("roles":[{"id":"x","animation":"d"},{"id":"y","animation":"b"}],)"
               R"("fallback":"e")");
  // Differs from `emote` only by the controller list, so a different result comes from the
  // controllers alone.
  const std::string with_controller = testing::manifest(
      "emote", R"("animations":["clips"],)"
               R"("animationControllers":["emote"],)"
               R"("roles":[{"id":"x","animation":"d"},{"id":"y","animation":"b"}],)"
               R"("fallback":"e")");
  struct Case {
    std::string what;
    testing::BundleFiles files;
    PlayableClipSet expected;
  };
  const std::vector<Case> cases = {
      {"no controllers: the first clip, roles, main and fallback",
       {{"manifest.json", emote},
        {"animations/clips.animation.json", clip_file({"a", "b", "c", "d", "e"})}},
       {{0, 1, 3, 4}, false}},
      {"controllers that read neither query: roles and fallback",
       {{"manifest.json", with_controller},
        {"animations/clips.animation.json", clip_file({"a", "b", "c", "d", "e"})},
        {"animation_controllers/emote.animation_controllers.json",
         controller_file("c", "q.is_sneaking")}},
       {{1, 3, 4}, true}},
      {"a clip no controller plays reads both queries: they do not count",
       {{"manifest.json", with_controller},
        {"animations/clips.animation.json",
         clip_file({"a=q.emote_role + q.emote_fallback", "b", "c", "d", "e"})},
        {"animation_controllers/emote.animation_controllers.json",
         controller_file("c", "q.is_sneaking")}},
       {{1, 3, 4}, true}},
      {"a transition reads the role: the fallback only",
       {{"manifest.json", with_controller},
        {"animations/clips.animation.json", clip_file({"a", "b", "c", "d", "e"})},
        {"animation_controllers/emote.animation_controllers.json",
         controller_file("c", "q.emote_role == 1")}},
       {{4}, true}},
      {"the role in a transition and the fallback in a clip the controller plays: nothing",
       {{"manifest.json", with_controller},
        {"animations/clips.animation.json", clip_file({"a", "b", "c=q.emote_fallback", "d", "e"})},
        {"animation_controllers/emote.animation_controllers.json",
         controller_file("c", "q.emote_role == 1")}},
       {{}, true}},
      {"an item without controllers plays its first clip",
       {{"manifest.json", testing::manifest("item", R"("animations":["clips"])")},
        {"animations/clips.animation.json", clip_file({"a", "b"})}},
       {{0}, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(playable_clips_of(c.files), c.expected) << c.what;
}

// Follows the settings through a complete parse into the finished bundle. With clips a, b, c and
// fallback b at 1, main defaults to a at 0.
TEST(EmoteRulesSection, LoadedEmotesCarryTheirRulesAndClips) {
  const testing::BundleFiles files = {
      {"manifest.json",
       testing::manifest("emote", R"("animations":["clips"],"rules":{"allowWalking":true},)"
                                  R"("requirement":"ledge","fallback":"b")")},
      {"animations/clips.animation.json", clip_file({"a", "b", "c"})},
  };
  const BundleParseResult result = testing::parse_bundle(files, /*keep_all=*/false);
  const CosmeticBundle* bundle = testing::bundle_of(result);
  // Stops the test here, since the checks below dereference the pointer.
  ASSERT_NE(bundle, nullptr);
  EXPECT_TRUE(testing::issues_of(result).empty());
  EmoteRules walking;
  walking.allow_walking = true;
  EXPECT_EQ(bundle->rules, walking);
  EXPECT_EQ(bundle->requirement, EmoteRequirement::ledge);
  EXPECT_EQ(bundle->fallback, 1);
  EXPECT_EQ(bundle->main, 0);

  // A validating parse points out the main clip it had to choose among two candidates.
  const BundleParseResult validated = testing::parse_bundle(files, /*keep_all=*/true);
  // The bundle that parsed without issues above becomes a draft once all issues are kept, because
  // the unnamed main is reported as an error.
  ASSERT_EQ(asset_status(validated), AssetStatus::draft);
  // The count is 3 although only a and c were candidates: it covers the fallback too.
  expect_issues(testing::issues_of(validated),
                {{IssueCode::emote_main_unnamed,
                  kError,
                  "manifest.json#main",
                  {{"animation", "animation.a"}},
                  {{"clips", 3}}}},
                "keep-all");
}

// An effect that names main "b" ends with no main, where an emote would store 1. Rules, fallback
// and main are optional and stay empty, while the requirement has no empty state and shows its
// default, floor.
TEST(EmoteRulesSection, OtherKindsHaveNoRulesAndIgnoreTheKeys) {
  const testing::BundleFiles files = {
      {"manifest.json", testing::manifest("effect", R"("animations":["clips"],"main":"b")")},
      {"animations/clips.animation.json", clip_file({"a", "b"})},
  };
  const BundleParseResult result = testing::parse_bundle(files, /*keep_all=*/false);
  const CosmeticBundle* bundle = testing::bundle_of(result);
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->rules, std::nullopt);
  EXPECT_EQ(bundle->requirement, EmoteRequirement::floor);
  EXPECT_EQ(bundle->fallback, std::nullopt);
  EXPECT_EQ(bundle->main, std::nullopt);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
