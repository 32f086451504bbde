/*
 * Checks how the "variants" object of a manifest becomes a list of NameplateVariant. Most tests
 * are tables of cases: run_cases covers the list itself, colorways, layer slots, flags, background
 * and parameters, and run_style_cases covers text and badge merged over the bundle's. Both set up
 * the surrounding bundle in a fresh context, call read_variants once per report mode, and compare
 * the variants and the reported issues. The remaining tests look at identities, palettes, lists
 * shared between variants, the parameter limit, and agreement with a plain merge of the whole
 * bundle objects.
 */
#include "nameplate/format/variants_reader.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/format/nameplate_context_fixture.hpp"
#include "core/nameplate/format/variant_bundle_fixture.hpp"
#include "palette/nameplate_colors.hpp"
#include "palette/tone_table.hpp"
#include "support/hash_recipe.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::add_variant_bundle;
using testing::ExpectedIssue;
using testing::kError;
using testing::NameplateContextFixture;
using testing::parse_document;
using testing::read_bundle_styles;
using testing::VariantBundle;

// The path is empty because read_variants is given the manifest's root; the issue paths then begin
// at "variants".
const IssueLocation kManifest{"manifest.json", ""};

// The expected slots of the fixture's three layers, each as shown (1 or 0) and the index of the
// layer it draws. Changes replace slots from the front, so slots({{1, 1}}) is {1, 1}, {1, 1}, {1,
// 2}, and changing the last slot means repeating the first two. More than three changes would
// write past the end.
std::vector<VariantLayerSlot> slots(std::vector<VariantLayerSlot> changed = {}) {
  std::vector<VariantLayerSlot> all = {{1, 0}, {1, 1}, {1, 2}};
  for (std::size_t i = 0; i < changed.size(); ++i) all[i] = changed[i];
  return all;
}

// The defaults describe a named variant that sets nothing in a bundle with default settings, so a
// case names only what differs.
struct ExpectedVariant {
  std::string key;
  // An index into the fixture's colorways, 0 "night" and 1 "day"; empty means that the variant
  // uses none.
  std::optional<std::uint16_t> colorway{};
  // An index into the fixture's flags, 0 "pride" and 1 "trans".
  std::optional<std::uint16_t> flag{};
  bool owns_background = false;
  std::vector<VariantLayerSlot> layers = slots();
  // The bundle's own values of "speed" and "hue", in the order the fixture adds the parameters.
  std::vector<double> params = {0.25, 0.0};
};

// An issue at manifest.json#variants, or at `pointer` below it; excused ones are recorded (and
// counted) only when all issues are kept, and unknown keys are looked for only then.
struct CaseIssue {
  ExpectedIssue issue;
  bool excused = false;
};

// Builds an issue expected below "variants": at("v.swap.a") stands for
// "manifest.json#variants.v.swap.a", and an empty pointer for "manifest.json#variants" without a
// trailing dot.
CaseIssue at(const std::string& pointer, IssueCode code = IssueCode::variant,
             std::vector<IssueName> names = {}, std::vector<IssueValue> values = {}) {
  std::string path = "manifest.json#variants";
  if (!pointer.empty()) path += "." + pointer;
  return {{code, kError, path, std::move(names), std::move(values)}};
}

// Takes no names or values, so an excused issue is expected to carry neither.
CaseIssue excused(const std::string& pointer, IssueCode code) {
  CaseIssue issue = at(pointer, code);
  issue.excused = true;
  return issue;
}

// The issues of a case as the report mode keeps them, and the excused ones counted.
void expect_case_issues(NameplateLoadContext& context, const std::vector<CaseIssue>& expected,
                        bool keep_all, const std::string& what) {
  std::vector<ExpectedIssue> issues;
  std::uint64_t excused_count = 0;
  for (const CaseIssue& issue : expected) {
    // Unknown keys are tested by their code and not by the excused flag, because they are left out
    // of the short report too but must not be counted as excused.
    if (keep_all || (!issue.excused && issue.issue.code != IssueCode::unknown_key)) {
      issues.push_back(issue.issue);
    }
    // Without keep_all the expected count stays 0, even for a case that lists excused issues.
    if (keep_all && issue.excused) ++excused_count;
  }
  testing::expect_issues(context.report().issues(), issues, what);
  EXPECT_EQ(context.excused_errors, excused_count) << what;
}

// Cases are filled in by position, so one that changes only the bundle still has to give an empty
// issue list before it.
struct Case {
  std::string name;
  std::string manifest;
  std::vector<ExpectedVariant> variants;
  std::vector<CaseIssue> issues = {};
  VariantBundle bundle = {};
};

// Compares what the list tests are about; text, badge and identity have tests of their own further
// down.
void expect_variant(const NameplateVariant& variant, const ExpectedVariant& expected,
                    const std::string& what) {
  EXPECT_EQ(variant.key, expected.key) << what;
  // The index is looked at only where a colorway is expected, since it has no meaning while use is
  // false.
  EXPECT_EQ(variant.colors.colorway.use, expected.colorway.has_value()) << what;
  if (expected.colorway) {
    EXPECT_EQ(variant.colors.colorway.index, *expected.colorway) << what;
  }
  EXPECT_EQ(variant.flag, expected.flag) << what;
  EXPECT_EQ(variant.owns_background, expected.owns_background) << what;
  // Whole lists are compared, so a missing or surplus slot fails just as a wrong one does.
  EXPECT_EQ(variant.layers, expected.layers) << what;
  EXPECT_EQ(variant.params, expected.params) << what;
}

// Runs each case in both report modes. The variants must be the same in both; only the issues kept
// and the excused count may differ.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    for (const bool keep_all : {false, true}) {
      NameplateContextFixture fixture(keep_all);
      NameplateLoadContext& context = fixture.context;
      add_variant_bundle(context, c.bundle);
      const JsonDocument manifest = parse_document(c.manifest);
      const NameplateAnimations animations{};
      // The base gets no text or badge from the manifest, so these cases depend on the variants,
      // the fixture's bundle and its ownsBackground alone.
      const std::vector<NameplateVariant> variants = read_variants(
          context, manifest.root(), kManifest,
          VariantBase{.owns_background = c.bundle.owns_background, .animations = animations});
      const std::string what = c.name + (keep_all ? " (keep all)" : "");
      // The loop below indexes both lists, so a wrong count has to stop here. An ASSERT returns
      // from run_cases, and the cases after it are then not run.
      ASSERT_EQ(variants.size(), c.variants.size()) << what;
      for (std::size_t i = 0; i < variants.size(); ++i) {
        expect_variant(variants[i], c.variants[i], what + " variant " + std::to_string(i));
      }
      expect_case_issues(context, c.issues, keep_all, what);
    }
  }
}

// A missing, empty or mistyped "variants" gives one variant "default", which takes colorway 0 if
// the bundle has colorways. An object whose entries are all refused gives an empty list instead,
// with no default put in. Accepted variants keep the order of the document, and a refused one
// leaves no gap.
TEST(VariantsReader, CollectsTheVariantsOrTheDefault) {
  run_cases({
      {"no variants", R"({})", {{.key = "default", .colorway = 0}}},
      {"an empty object", R"({"variants":{}})", {{.key = "default", .colorway = 0}}},
      {"an array", R"({"variants":[]})", {{.key = "default", .colorway = 0}}, {at("")}},
      {"a text", R"({"variants":"night"})", {{.key = "default", .colorway = 0}}, {at("")}},
      {"the default without colorways", R"({})", {{.key = "default"}}, {}, {.colorways = false}},
      {"document order",
       R"({"variants":{"zeta":{},"alpha":{"palette":"day"},"mid":{}}})",
       {{.key = "zeta"}, {.key = "alpha", .colorway = 1}, {.key = "mid"}}},
      {"a bad key and a value that is no object are left out",
       R"({"variants":{"Bad":{},"ok":{},"num":3,"x.y":{}}})",
       {{.key = "ok"}},
       {at("Bad", IssueCode::id_invalid, {{"id", "Bad"}}), at("num"),
        at("x.y", IssueCode::id_invalid, {{"id", "x.y"}})}},
      {"every variant refused leaves the list empty", R"({"variants":{"a":null}})", {}, {at("a")}},
      {"a key of 65 characters",
       R"({"variants":{")" + std::string(65, 'k') + R"(":{}}})",
       {},
       {at(std::string(65, 'k'), IssueCode::id_invalid, {{"id", std::string(65, 'k')}})}},
      {"unknown keys are reported in full reports only",
       R"({"variants":{"v":{"colour":"red","palette":"night"}}})",
       {{.key = "v", .colorway = 0}},
       {at("v.colour", IssueCode::unknown_key, {{"key", "colour"}})}},
  });
}

// A named variant gets a colorway only by naming one. Leaving "palette" out is not an error, while
// an unknown name or another type is reported, and both end with no colorway rather than with the
// default variant's colorway 0.
TEST(VariantsReader, ChoosesColorways) {
  run_cases({
      {"a named variant without palette has none", R"({"variants":{"v":{}}})", {{.key = "v"}}},
      {"by name", R"({"variants":{"v":{"palette":"day"}}})", {{.key = "v", .colorway = 1}}},
      {"an unknown colorway",
       R"({"variants":{"v":{"palette":"dusk"}}})",
       {{.key = "v"}},
       {at("v.palette", IssueCode::variant, {{"colorway", "dusk"}})}},
      {"names compare byte for byte",
       R"({"variants":{"v":{"palette":"Night"}}})",
       {{.key = "v"}},
       {at("v.palette", IssueCode::variant, {{"colorway", "Night"}})}},
      {"a palette that is no text",
       R"({"variants":{"v":{"palette":0}}})",
       {{.key = "v"}},
       {at("v.palette")}},
  });
}

// A slot belongs to the layer whose id it has, and a swap changes only what it draws. "hide" goes
// by the slot's own id: with "a" swapped to "b", hiding "a" gives {0, 1}, still holding the
// swapped layer, while hiding "b" leaves that slot shown and gives {0, 1} for slot 1. A bad swap
// is reported under the swapped id, also when it is the target that is unknown, and the other
// swaps and hides still apply.
TEST(VariantsReader, SwapsAndHidesLayerSlots) {
  run_cases({
      {"a swap",
       R"({"variants":{"v":{"swap":{"a":"b"}}}})",
       {{.key = "v", .layers = slots({{1, 1}})}}},
      {"a swap to an unknown layer",
       R"({"variants":{"v":{"swap":{"a":"zz","b":"a"}}}})",
       {{.key = "v", .layers = slots({{1, 0}, {1, 0}})}},
       {at("v.swap.a", IssueCode::variant, {{"layer", "a"}})}},
      {"a swap of an unknown layer or to no text",
       R"({"variants":{"v":{"swap":{"zz":"a","b":2}}}})",
       {{.key = "v"}},
       {at("v.swap.zz", IssueCode::variant, {{"layer", "zz"}}),
        at("v.swap.b", IssueCode::variant, {{"layer", "b"}})}},
      {"a swap that is no object",
       R"({"variants":{"v":{"swap":["a","b"]}}})",
       {{.key = "v"}},
       {at("v.swap")}},
      {"a hidden layer and a number",
       R"({"variants":{"v":{"hide":["a",3]}}})",
       {{.key = "v", .layers = slots({{0, 0}})}},
       {at("v.hide[1]")}},
      {"hiding an unknown layer",
       R"({"variants":{"v":{"hide":["zz","b"]}}})",
       {{.key = "v", .layers = slots({{1, 0}, {0, 1}})}},
       {at("v.hide[0]", IssueCode::variant, {{"layer", "zz"}})}},
      {"a hide that is no array",
       R"({"variants":{"v":{"hide":"a"}}})",
       {{.key = "v"}},
       {at("v.hide")}},
      {"a swapped slot hidden by its own layer's id",
       R"({"variants":{"v":{"swap":{"a":"b"},"hide":["a"]}}})",
       {{.key = "v", .layers = slots({{0, 1}})}}},
      {"hiding the swapped-in layer hides its own slot only",
       R"({"variants":{"v":{"swap":{"a":"b"},"hide":["b"]}}})",
       {{.key = "v", .layers = slots({{1, 1}, {0, 1}})}}},
  });
}

// A variant without a flag takes flag 0 when layers paint one, with an excused issue; otherwise it
// stays without. For the default variant that issue sits at "variants" itself, as the manifest has
// no member for it. While flags.json was not read, an unknown id is passed over in silence,
// because there is no list to hold it against.
TEST(VariantsReader, ChoosesFlags) {
  run_cases({
      {"by id", R"({"variants":{"v":{"flag":"trans"}}})", {{.key = "v", .flag = 1}}},
      {"an unknown flag",
       R"({"variants":{"v":{"flag":"zz"}}})",
       {{.key = "v"}},
       {at("v.flag", IssueCode::flags, {{"flag", "zz"}})}},
      {"a flag that is no text",
       R"({"variants":{"v":{"flag":1}}})",
       {{.key = "v"}},
       {at("v.flag", IssueCode::flags)}},
      {"an unknown flag while flags.json was not read",
       R"({"variants":{"v":{"flag":"zz"}}})",
       {{.key = "v"}},
       {},
       {.flags_file_read = false}},
      {"no flag while layers paint one",
       R"({"variants":{"v":{},"w":{"flag":"trans"}}})",
       {{.key = "v", .flag = 0}, {.key = "w", .flag = 1}},
       {excused("v", IssueCode::variant_flag_missing)},
       {.flags_needed = true}},
      {"the default variant while layers paint a flag",
       R"({})",
       {{.key = "default", .colorway = 0, .flag = 0}},
       {excused("", IssueCode::variant_flag_missing)},
       {.flags_needed = true}},
      {"no flag while no layer paints one", R"({"variants":{"v":{}}})", {{.key = "v"}}},
  });
}

// The variant's value wins over the bundle's, and a value of the wrong type falls back to the
// bundle's. A missing body raises an excused issue but does not turn the setting off. What counts
// is the layers drawn in shown slots after swaps and hides: with "a" swapped to "back" and "back"
// hidden, slot 0 is {1, 2} and still draws the body, so nothing is reported.
TEST(VariantsReader, OwnsTheBackgroundOnlyOverABody) {
  run_cases({
      {"the bundle's value over a shown body",
       R"({"variants":{"v":{}}})",
       {{.key = "v", .owns_background = true}},
       {},
       {.owns_background = true}},
      {"the variant's value",
       R"({"variants":{"v":{"ownsBackground":true},"w":{"ownsBackground":false}}})",
       {{.key = "v", .owns_background = true}, {.key = "w"}}},
      {"every body layer hidden",
       R"({"variants":{"v":{"ownsBackground":true,"hide":["back"]}}})",
       {{.key = "v", .owns_background = true, .layers = slots({{1, 0}, {1, 1}, {0, 2}})}},
       {excused("v.ownsBackground", IssueCode::background_without_body)}},
      {"the bundle's value with the body swapped away",
       R"({"variants":{"v":{"swap":{"back":"a"}}}})",
       {{.key = "v", .owns_background = true, .layers = slots({{1, 0}, {1, 1}, {1, 0}})}},
       {excused("v.ownsBackground", IssueCode::background_without_body)},
       {.owns_background = true}},
      {"the body drawn in another slot",
       R"({"variants":{"v":{"ownsBackground":true,"swap":{"a":"back"},"hide":["back"]}}})",
       {{.key = "v", .owns_background = true, .layers = slots({{1, 2}, {1, 1}, {0, 2}})}}},
      {"the default variant of a bundle without a body layer",
       R"({})",
       {{.key = "default", .colorway = 0, .owns_background = true}},
       {excused("default.ownsBackground", IssueCode::background_without_body)},
       {.owns_background = true, .body = false}},
      {"a value that is no bool",
       R"({"variants":{"v":{"ownsBackground":"yes"}}})",
       {{.key = "v", .owns_background = true}},
       {at("v.ownsBackground")},
       {.owns_background = true}},
  });
}

// A refused value leaves that parameter at the bundle's value and does not hold back the others:
// beside the unknown "size", "speed" still becomes 0.5. The issue carries the bounds, and the
// value as well only if it was a number in the double range, so 2.0 is listed but "fast" and 1e999
// are not.
TEST(VariantsReader, OverridesParameterValuesWithinTheirBounds) {
  run_cases({
      {"in bounds, an integer too",
       R"({"variants":{"v":{"params":{"speed":0.75,"hue":-1}}}})",
       {{.key = "v", .params = {0.75, -1.0}}}},
      {"the bounds are inclusive",
       R"({"variants":{"v":{"params":{"speed":1,"hue":1.0}}}})",
       {{.key = "v", .params = {1.0, 1.0}}}},
      {"out of bounds",
       R"({"variants":{"v":{"params":{"speed":2.0}}}})",
       {{.key = "v"}},
       {at("v.params.speed", IssueCode::variant, {}, {{"min", 0}, {"max", 1}, {"value", 2}})}},
      {"not a number",
       R"({"variants":{"v":{"params":{"speed":"fast","hue":null}}}})",
       {{.key = "v"}},
       {at("v.params.speed", IssueCode::variant, {}, {{"min", 0}, {"max", 1}}),
        at("v.params.hue", IssueCode::variant, {}, {{"min", -1}, {"max", 1}})}},
      {"a number beyond the double range",
       R"({"variants":{"v":{"params":{"hue":1e999}}}})",
       {{.key = "v"}},
       {at("v.params.hue", IssueCode::variant, {}, {{"min", -1}, {"max", 1}})}},
      {"an unknown parameter",
       R"({"variants":{"v":{"params":{"size":0.5,"speed":0.5}}}})",
       {{.key = "v", .params = {0.5, 0.0}}},
       {at("v.params.size", IssueCode::variant, {{"param", "size"}})}},
      {"params that are no object",
       R"({"variants":{"v":{"params":[0.5]}}})",
       {{.key = "v"}},
       {at("v.params")}},
  });
}

// Expectations are written as changes to what the bundle's own read gave, so a case does not
// repeat the settings that the variant inherits.
struct StyleCase {
  std::string name;
  std::string manifest;
  // What the variant "v" changes of the bundle's text and badge (given the bundle's own).
  std::function<void(TextStyle&, TextColorSettings&)> text;
  std::function<void(BadgeStyle&, BadgeColorSettings&)> badge;
  std::vector<CaseIssue> issues = {};
  std::size_t new_programs = 0;  // letter programs compiled for the variant
  // Adds a one-shot animation with a track aimed at the plate, which has an effect on the mode of
  // a vanilla text.
  bool plate_track = false;
};

const auto kSameText = [](TextStyle&, TextColorSettings&) {};
const auto kSameBadge = [](BadgeStyle&, BadgeColorSettings&) {};

// Reads the bundle's styles first and then its single variant "v", in a fresh context for each
// report mode. Issues of the bundle's own read are taken out by read_bundle_styles, so those
// checked here come from the variant.
void run_style_cases(const std::vector<StyleCase>& cases) {
  for (const StyleCase& c : cases) {
    for (const bool keep_all : {false, true}) {
      const std::string what = c.name + (keep_all ? " (keep all)" : "");
      NameplateContextFixture fixture(keep_all);
      NameplateLoadContext& context = fixture.context;
      add_variant_bundle(context, {});
      const JsonDocument manifest = parse_document(c.manifest);
      NameplateAnimations animations{};
      if (c.plate_track) {
        animations.one_shots.push_back(
            {.animation = {.tracks = {{.target_kind = TrackTargetKind::plate}}}});
      }
      const VariantBase base = read_bundle_styles(context, manifest.root(), animations);
      // Counted after the bundle's motion was compiled, so that the difference below shows the
      // variant's programs alone.
      const std::size_t programs = context.programs.size();
      const std::vector<NameplateVariant> variants =
          read_variants(context, manifest.root(), kManifest, base);
      // Each manifest has to define exactly one variant, since only the first is looked at.
      ASSERT_EQ(variants.size(), 1u) << what;
      const NameplateVariant& variant = variants[0];
      TextStyle text = base.text;
      TextColorSettings text_colors = base.text_colors;
      // The case edits copies of the bundle's settings, and the variant must equal the result.
      c.text(text, text_colors);
      BadgeStyle badge = base.badge;
      BadgeColorSettings badge_colors = base.badge_colors;
      c.badge(badge, badge_colors);
      EXPECT_EQ(variant.text, text) << what;
      EXPECT_EQ(variant.colors.text.color.kind, text_colors.color.kind) << what;
      EXPECT_EQ(variant.colors.text.color.color, text_colors.color.color) << what;
      EXPECT_EQ(variant.colors.text.candidates, text_colors.candidates) << what;
      EXPECT_EQ(variant.badge, badge) << what;
      EXPECT_EQ(variant.colors.badge.tint, badge_colors.tint) << what;
      EXPECT_EQ(variant.colors.badge.decoration, badge_colors.decoration) << what;
      // Shows whether a program was taken over or compiled again, which the style's index alone
      // would not prove.
      EXPECT_EQ(context.programs.size(), programs + c.new_programs) << what;
      expect_case_issues(context, c.issues, keep_all, what);
    }
  }
}

// The bundle's letter program is program 0 of the context.
constexpr char kMotionText[] =
    R"("text":{"mode":"motion","motion":"v.x = q.glyph_index;","color":"#102030"})";

// The bundle's program is kept as long as mode and motion text both stay the same, even if the
// variant writes them out again. A new mode or another motion text compiles a second program, and
// vanilla has none. Compile errors are reported where the motion text comes from: at the variant's
// member if it has one, else at the bundle's.
TEST(VariantsReader, MergesTheTextOverTheBundles) {
  // Only the opening brace is added here; the text object closes itself, and each case appends the
  // variants and the last brace.
  const std::string motion_bundle = std::string("{") + kMotionText;
  run_style_cases({
      {"no text keeps the bundle's", motion_bundle + R"(,"variants":{"v":{}}})", kSameText,
       kSameBadge},
      {"only a colour keeps the mode and the letter program",
       motion_bundle + R"(,"variants":{"v":{"text":{"color":"auto"}}}})",
       [](TextStyle&, TextColorSettings& colors) { colors.color.kind = 1; }, kSameBadge},
      {"the bundle's mode again keeps its letter program",
       motion_bundle + R"(,"variants":{"v":{"text":{"mode":"motion"}}}})", kSameText, kSameBadge},
      {"the same motion text keeps it too",
       motion_bundle + R"(,"variants":{"v":{"text":{"motion":"v.x = q.glyph_index;"}}}})",
       kSameText, kSameBadge},
      {"another mode compiles the bundle's motion again",
       motion_bundle + R"(,"variants":{"v":{"text":{"mode":"owned"}}}})",
       [](TextStyle& style, TextColorSettings&) {
         // The motion text is inherited, but a program is compiled for a mode, so the new mode
         // gets its own.
         style.mode = TextMode::owned;
         // Index 1, because the bundle's program already holds 0.
         style.letter_program = 1;
       },
       kSameBadge,
       {},
       1},
      {"a motion of its own",
       motion_bundle + R"(,"variants":{"v":{"text":{"motion":"v.x = 2;"}}}})",
       [](TextStyle& style, TextColorSettings&) { style.letter_program = 1; },
       kSameBadge,
       {},
       1},
      {"a motion that is no text drops the program",
       motion_bundle + R"(,"variants":{"v":{"text":{"motion":3}}}})",
       [](TextStyle& style, TextColorSettings&) { style.letter_program.reset(); },
       kSameBadge,
       {at("v.text.motion", IssueCode::letter_program)}},
      {"vanilla drops the program",
       motion_bundle + R"(,"variants":{"v":{"text":{"mode":"vanilla"}}}})",
       [](TextStyle& style, TextColorSettings&) {
         // Going vanilla takes away the inherited program without an issue, since the motion is
         // the bundle's and not the variant's.
         style.mode = TextMode::vanilla;
         style.letter_program.reset();
       },
       kSameBadge},
      {"a motion of its own under vanilla",
       R"({"variants":{"v":{"text":{"motion":"v.x = 2;"}}}})",
       kSameText,
       kSameBadge,
       {excused("v.text.motion", IssueCode::letter_program)}},
      {"a blank motion under vanilla", R"({"variants":{"v":{"text":{"motion":" \t"}}}})", kSameText,
       kSameBadge},
      {"a motion that does not compile is reported at the variant's member",
       R"({"text":{"mode":"owned"},"variants":{"v":{"text":{"motion":"v.x = ;"}}}})",
       kSameText,
       kSameBadge,
       {at("v.text.motion", IssueCode::molang_unexpected, {{"message", "unexpected Semi"}})}},
      {"a new mode without a motion of its own reports at the bundle's member",
       R"({"text":{"motion":"v.x = ;"},"variants":{"v":{"text":{"mode":"owned"}}}})",
       [](TextStyle& style, TextColorSettings&) { style.mode = TextMode::owned; },
       kSameBadge,
       {{{IssueCode::molang_unexpected,
          kError,
          "manifest.json#text.motion",
          {{"message", "unexpected Semi"}}}}}},
      {"a text that is no object",
       motion_bundle + R"(,"variants":{"v":{"text":5}}})",
       kSameText,
       kSameBadge,
       {at("v.text", IssueCode::text)}},
      {"a bundle member it inherits is not reported again",
       R"({"text":{"color":5,"mode":"Owned"},"variants":{"v":{"text":{"shadow":"auto","x":1}}}})",
       [](TextStyle&, TextColorSettings& colors) { colors.shadow.kind = 1; },
       kSameBadge,
       {at("v.text.x", IssueCode::unknown_key, {{"key", "x"}})}},
      {"a plate track moves a vanilla text",
       R"({"variants":{"v":{}}})",
       [](TextStyle& style, TextColorSettings&) { style.mode = TextMode::motion; },
       kSameBadge,
       {},
       0,
       true},
      {"a plate track leaves an owned text",
       R"({"text":{"mode":"owned"},"variants":{"v":{}}})",
       kSameText,
       kSameBadge,
       {},
       0,
       true},
  });
}

// The bundle's badge: placed at top_left, shifted (4, -2), with a tint.
constexpr char kPlacedBadge[] =
    R"({"badge":{"placement":"placed","anchor":"top_left","offset":[4,-2],"tint":"#ff0000"},)";

// Tint and colours can be overridden alone, but a variant that sets a placement member such as
// "offset" or "anchor" makes the bundle's placement be read again with it. That second read is
// silent about the bundle's broken members. A requirement that the merged placement fails to meet,
// such as a follow without its layer, is reported at the variant's badge, and a variant with only
// a tint does not raise it.
TEST(VariantsReader, MergesTheBadgeOverTheBundles) {
  // This opens the manifest and ends in a comma, so each case goes straight on with "variants".
  const std::string placed = kPlacedBadge;
  run_style_cases({
      {"only a tint keeps the placement", placed + R"("variants":{"v":{"badge":{"tint":"none"}}}})",
       kSameText, [](BadgeStyle&, BadgeColorSettings& colors) { colors.tint.reset(); }},
      {"only an offset reads the placement again, silently for the bundle's members",
       placed + R"("variants":{"v":{"badge":{"offset":[1,2]}}}})", kSameText,
       [](BadgeStyle& style, BadgeColorSettings&) {
         // Only the offset differs: placement "placed" and anchor top_left are still the bundle's.
         style.offset = {1, 2};
       }},
      {"an offset out of range",
       placed + R"("variants":{"v":{"badge":{"offset":[40,0],"y":0}}}})",
       kSameText,
       [](BadgeStyle& style, BadgeColorSettings&) {
         // 40 is beyond the limit of 32. The refused offset becomes (0, 0) and does not fall back
         // to the bundle's (4, -2).
         style.offset = {0, 0};
       },
       {at("v.badge.y", IssueCode::unknown_key, {{"key", "y"}}),
        at("v.badge.offset", IssueCode::badge, {}, {{"limit", 32}})}},
      {"its own anchor with the bundle's offset",
       placed + R"("variants":{"v":{"badge":{"anchor":"bottom"}}}})", kSameText,
       [](BadgeStyle& style, BadgeColorSettings&) { style.anchor = 1; }},
      {"a broken bundle member read again is not reported again",
       R"({"badge":{"placement":"placed","anchor":"top","follow":"sideways"},)"
       R"("variants":{"v":{"badge":{"offset":[1,2]}}}})",
       kSameText,
       [](BadgeStyle& style, BadgeColorSettings&) {
         // The bundle's "sideways" is refused a second time here, but it was already reported when
         // the bundle was read.
         style.offset = {1, 2};
       }},
      {"a bundle's follow without a layer is reported at the variant's badge",
       R"({"badge":{"placement":"placed","anchor":"top","follow":"line"},)"
       R"("variants":{"v":{"badge":{"offset":[1,2]}}}})",
       kSameText,
       [](BadgeStyle& style, BadgeColorSettings&) {
         // The offset is taken over even though the placement around it is reported.
         style.offset = {1, 2};
       },
       {at("v.badge.of", IssueCode::badge)}},
      {"only a tint does not read the bundle's placement again",
       R"({"badge":{"placement":"placed","anchor":"top","follow":"line"},)"
       R"("variants":{"v":{"badge":{"tint":"#00ff00"}}}})",
       kSameText, [](BadgeStyle&, BadgeColorSettings& colors) { colors.tint = 0x10000000u; }},
      {"a badge that is no object",
       placed + R"("variants":{"v":{"badge":[]}}})",
       kSameText,
       kSameBadge,
       {at("v.badge", IssueCode::badge)}},
  });
}

// The identity is the hash of the bundle's id, a "#" and the variant's key, so variants with the
// same key in different bundles stay apart.
TEST(VariantsReader, IdentityHashesBundleIdAndKey) {
  const JsonDocument manifest = parse_document(R"({"variants":{"night":{}}})");
  const NameplateAnimations animations{};
  std::vector<std::uint64_t> identities;
  // One id is the beginning of the other, and both bundles use the same key and manifest; the id
  // is all that can make the identities differ.
  for (const std::string bundle_id : {"plate", "plate2"}) {
    NameplateContextFixture fixture(false);
    fixture.context.reader.id = bundle_id;
    const std::vector<NameplateVariant> variants = read_variants(
        fixture.context, manifest.root(), kManifest, VariantBase{.animations = animations});
    ASSERT_EQ(variants.size(), 1u);
    // The expected hash comes from a helper of the tests rather than from variant_identity, so a
    // change of the recipe fails here.
    EXPECT_EQ(variants[0].identity, testing::fnv1a_splitmix_by_hand(bundle_id + "#night"))
        << bundle_id;
    identities.push_back(variants[0].identity);
  }
  EXPECT_NE(identities[0], identities[1]);
  // Calling the function directly gives the value that reading the bundle "plate" gave above.
  EXPECT_EQ(variant_identity("plate", "night"), testing::fnv1a_splitmix_by_hand("plate#night"));
}

// The variants come in document order: 0 "plain", 1 "day", 2 "also_day", 3 "night". Their tones
// and ramps must be what the palette functions give for the variant's colorway, and the colour
// hash must follow the colours and not the key.
TEST(VariantsReader, ColoursAreThePaletteOfTheColorway) {
  NameplateContextFixture fixture(false);
  add_variant_bundle(fixture.context, {});
  const JsonDocument manifest = parse_document(
      R"({"variants":{"plain":{},"day":{"palette":"day"},"also_day":{"palette":"day"},)"
      R"("night":{"palette":"night"}}})");
  const NameplateAnimations animations{};
  const std::vector<NameplateVariant> variants = read_variants(
      fixture.context, manifest.root(), kManifest, VariantBase{.animations = animations});
  ASSERT_EQ(variants.size(), 4u);
  const PaletteSet& palettes = fixture.context.reader.palettes;
  for (const NameplateVariant& variant : variants) {
    // "plain" goes through the same check with a colorway that is not in use.
    EXPECT_EQ(variant.colors.tones, tone_table(palettes, variant.colors.colorway)) << variant.key;
    EXPECT_EQ(variant.colors.ramps, slot_ramps(palettes, variant.colors.colorway)) << variant.key;
  }
  // The colorways really change the colours, so the equal hashes below are not trivially equal.
  EXPECT_NE(variants[0].colors.tones, variants[1].colors.tones);
  EXPECT_NE(variants[0].colors.tones, variants[3].colors.tones);
  // "day" and "also_day" differ in key only.
  EXPECT_EQ(hash_custom_colors(variants[1].colors), hash_custom_colors(variants[2].colors));
  EXPECT_NE(hash_custom_colors(variants[1].colors), hash_custom_colors(variants[3].colors));
}

// A variant that keeps a list of the bundle's holds the bundle's own; what it sets is its own.
TEST(VariantsReader, VariantsShareTheListsTheyDoNotChange) {
  NameplateContextFixture fixture(false);
  NameplateLoadContext& context = fixture.context;
  add_variant_bundle(context, {});
  const JsonDocument manifest = parse_document(
      R"({"text":{"candidates":["primary","#102030"],"backdropHint":["accent"]},)"
      R"("badge":{"candidates":["accent[0]"],"tint":"primary"},"variants":{)"
      R"("plain":{},)"
      R"("colour":{"text":{"color":"auto","formatting":"keep"},"badge":{"tint":"none"}},)"
      R"("own":{"text":{"candidates":["accent"]},"badge":{"candidates":["primary[1]"]},)"
      R"("params":{"speed":0.5}},)"
      R"("refused":{"params":{"speed":7,"size":1}},)"
      R"("night":{"palette":"night"},"night2":{"palette":"night"}}})");
  const NameplateAnimations animations{};
  // The variants are compared with the lists of this base, so it has to be the very one handed to
  // read_variants.
  const VariantBase base = read_bundle_styles(context, manifest.root(), animations);
  const std::vector<NameplateVariant> variants =
      read_variants(context, manifest.root(), kManifest, base);
  ASSERT_EQ(variants.size(), 6u);
  const NameplateVariant& plain = variants[0];
  const NameplateVariant& own = variants[2];
  // All variants but 2, "own". They include "colour", which sets other text and badge members but
  // no list, and "refused", whose two parameters are both rejected.
  for (std::size_t i : {0, 1, 3, 4, 5}) {
    const NameplateVariant& v = variants[i];
    // Asks whether both hold the same storage, which is more than equal contents: a variant with
    // its own equal copy would fail.
    EXPECT_TRUE(v.colors.text.candidates.shares_with(base.text_colors.candidates)) << v.key;
    EXPECT_TRUE(v.colors.text.backdrop_hint.shares_with(base.text_colors.backdrop_hint)) << v.key;
    EXPECT_TRUE(v.colors.badge.candidates.shares_with(base.badge_colors.candidates)) << v.key;
    EXPECT_TRUE(v.params.shares_with(plain.params)) << v.key;
  }
  // "primary" is slot 0, tone 0, so 0, and "#102030" is the first literal colour of this context,
  // so 0x10000000.
  EXPECT_EQ(plain.colors.text.candidates, (SharedList<ColorRef>{0, 0x10000000u}));
  EXPECT_EQ(plain.params, (SharedList<double>{0.25, 0.0}));
  // A variant that sets a value or a list has its own, the bundle's untouched.
  EXPECT_EQ(own.colors.text.candidates, (SharedList<ColorRef>{16}));
  // "primary[1]" is slot 0, tone 1; the bundle's "accent[0]" would be 16.
  EXPECT_EQ(own.colors.badge.candidates, (SharedList<ColorRef>{1}));
  EXPECT_EQ(own.params, (SharedList<double>{0.5, 0.0}));
  // Sharing is decided list by list: "own" sets its candidates but not the backdrop hint, which it
  // still shares.
  EXPECT_TRUE(own.colors.text.backdrop_hint.shares_with(base.text_colors.backdrop_hint));
  EXPECT_EQ(base.text_colors.candidates, (SharedList<ColorRef>{0, 0x10000000u}));
  EXPECT_EQ(plain.params, (SharedList<double>{0.25, 0.0}));
  // Variants of one colorway hold one tone table and one set of ramps.
  EXPECT_TRUE(variants[4].colors.tones.shares_with(variants[5].colors.tones));
  EXPECT_TRUE(variants[4].colors.ramps.shares_with(variants[5].colors.ramps));
  // Neither variant uses a colorway, and they share one table as well.
  EXPECT_TRUE(plain.colors.tones.shares_with(own.colors.tones));
  EXPECT_FALSE(plain.colors.tones.shares_with(variants[4].colors.tones));
  EXPECT_EQ(context.report().issues().size(), 2u);  // "speed" out of range, no param "size"
}

// Past the parameter limit the bundle is refused; its variants keep the bundle's values, so that
// thousands of them cannot each copy thousands, and still report what they set wrongly.
TEST(VariantsReader, PastTheParameterLimitVariantsKeepTheBundlesValues) {
  // With all parameters accepted, a variant that sets one holds a list of its own; here it has to
  // share the bundle's instead.
  NameplateContextFixture fixture(false);
  NameplateLoadContext& context = fixture.context;
  add_variant_bundle(context, {});
  // Starts from the fixture's two parameters and adds "p2" to "p64", which makes 65, one past the
  // limit of 64.
  while (context.params.size() <= 64) {
    context.params.push_back({"p" + std::to_string(context.params.size()), 0.0, 0.0, 1.0});
  }
  const JsonDocument manifest =
      parse_document(R"({"variants":{"v":{"params":{"speed":0.5,"hue":3}},"w":{}}})");
  const NameplateAnimations animations{};
  const std::vector<NameplateVariant> variants =
      read_variants(context, manifest.root(), kManifest, VariantBase{.animations = animations});
  ASSERT_EQ(variants.size(), 2u);
  // "v" sets a valid "speed" and "w" sets nothing, yet both hold the same list.
  EXPECT_TRUE(variants[0].params.shares_with(variants[1].params));
  EXPECT_EQ(variants[0].params.size(), 65u);
  // The 0.5 lies within the bounds and so raises no issue, but it is not applied either.
  EXPECT_EQ(variants[0].params[0], 0.25);
  // The hue of 3 is still checked against -1..1. The issue is compared directly, without the case
  // helper, as this test runs in one report mode only.
  testing::expect_issues(
      context.report().issues(),
      {at("v.params.hue", IssueCode::variant, {}, {{"min", -1}, {"max", 1}, {"value", 3}}).issue},
      "past the limit");
}

// Compares the lists and the kind and colour of all three settings one by one, so that a failure
// names the setting.
void expect_same_text_colors(const TextColorSettings& got, const TextColorSettings& want,
                             const std::string& what) {
  EXPECT_EQ(got.candidates, want.candidates) << what;
  EXPECT_EQ(got.backdrop_hint, want.backdrop_hint) << what;
  for (const auto& [name, a, b] :
       {std::tuple{"color", got.color, want.color}, std::tuple{"shadow", got.shadow, want.shadow},
        std::tuple{"outline", got.outline, want.outline}}) {
    EXPECT_EQ(a.kind, b.kind) << what << " " << name;
    EXPECT_EQ(a.color, b.color) << what << " " << name;
  }
}

// Covers all four badge colour settings, so that a bundle member the variant depends on but that
// was not read again shows up here.
void expect_same_badge_colors(const BadgeColorSettings& got, const BadgeColorSettings& want,
                              const std::string& what) {
  EXPECT_EQ(got.candidates, want.candidates) << what;
  EXPECT_EQ(got.tint, want.tint) << what;
  EXPECT_EQ(got.decoration, want.decoration) << what;
  EXPECT_EQ(got.decoration_color, want.decoration_color) << what;
}

// Each variant read as the whole of the bundle's "text" and "badge" merged under its own and read
// again over the bundle's settings: the variants reader, which reads only the bundle's members
// that its own depend on, gives the very same settings and literal colours.
TEST(VariantsReader, ReadsWhatTheWholeBundleObjectsMergedUnderEachVariantGive) {
  // The eight variants touch different groups of members: "d" sets a decoration colour without a
  // decoration, "g" a decoration without a colour, "e" and "h" parts of the placement, and "a" and
  // "b" nothing at all. Members that depend on each other are thus split between bundle and
  // variant in several ways.
  const std::string variants =
      R"("variants":{"a":{},"b":{"text":{},"badge":{}},)"
      R"("c":{"text":{"color":"none","candidates":["#abcdef","primary"]},)"
      R"("badge":{"decoration":"outline"}},)"
      R"("d":{"badge":{"decorationColor":"#111111"}},)"
      R"("e":{"badge":{"offset":[2,2]}},)"
      R"("f":{"text":{"backdropHint":[],"shadow":"auto","formatting":"adjust"},)"
      R"("badge":{"tint":"none","candidates":["#222222"]}},)"
      R"("g":{"badge":{"placement":"reserve","decoration":"auto"}},)"
      R"("h":{"text":{"mode":"motion","outline":"#00ff00"},"badge":{"anchor":"bottom"}}})";
  // Three bundles under the same variants: one mostly valid with a few refused entries, one in
  // which nearly all text and badge members are wrong, and one without text or badge.
  const std::string bundles[] = {
      R"({"text":{"mode":"owned","formatting":"keep","color":"#ff0000","shadow":"nope",)"
      R"("outline":"auto","candidates":["primary","#00ff00",5],)"
      R"("backdropHint":["accent","#0000ff"]},)"
      R"("badge":{"placement":"placed","anchor":"top","offset":[1,1],"follow":"outside",)"
      R"("of":"back","tint":"#123456","decoration":"shadow","decorationColor":"#654321",)"
      R"("candidates":["accent","#00ff00"]},)" +
          variants + "}",
      R"({"text":{"color":5,"candidates":[],"backdropHint":"x","mode":"Owned"},)"
      R"("badge":{"tint":7,"decoration":"sparkle","decorationColor":"nope","candidates":[],)"
      R"("placement":"placed","anchor":"nowhere","offset":[99,0],"x":1},)" +
          variants + "}",
      "{" + variants + "}",
  };
  for (const std::string& bundle : bundles) {
    const JsonDocument manifest = parse_document(bundle);
    const NameplateAnimations animations{};
    // Each way of reading gets its own context, since literal colours get their references in the
    // order they are met; in a shared context the second read would find those of the first.
    NameplateContextFixture fixture(false);
    add_variant_bundle(fixture.context, {});
    const VariantBase base = read_bundle_styles(fixture.context, manifest.root(), animations);
    const std::vector<NameplateVariant> read =
        read_variants(fixture.context, manifest.root(), kManifest, base);

    NameplateContextFixture whole(false);
    add_variant_bundle(whole.context, {});
    const VariantBase whole_base = read_bundle_styles(whole.context, manifest.root(), animations);
    const JsonValue overrides = *manifest.root().find("variants");
    // The loop below walks the manifest's members and the read variants in step, which works only
    // if no variant was refused.
    ASSERT_EQ(read.size(), overrides.size());
    std::size_t i = 0;
    for (const JsonMember member : overrides.members()) {
      // The first 40 characters are enough to tell the three bundles apart in a failure message.
      const std::string what = bundle.substr(0, 40) + " variant " + std::string(member.key);
      const testing::WholeMergeStyles want =
          testing::read_over_whole_bundle_objects(whole.context, whole_base, member.value);
      const NameplateVariant& variant = read[i++];
      // Mode and formatting are compared singly because the whole merge does not compile letter
      // programs, so the programs of the two styles need not match. No plate track is set here, so
      // the modes must agree.
      EXPECT_EQ(variant.text.mode, want.text.mode) << what;
      EXPECT_EQ(variant.text.formatting, want.text.formatting) << what;
      expect_same_text_colors(variant.colors.text, want.text_colors, what);
      EXPECT_EQ(variant.badge, want.badge) << what;
      expect_same_badge_colors(variant.colors.badge, want.badge_colors, what);
    }
    // Equal references mean equal colours only if both contexts stored the same literals in the
    // same order. Checked after all variants, so a literal that only one way of reading picked up
    // shows as well.
    EXPECT_EQ(fixture.context.literal_colors.colors(), whole.context.literal_colors.colors())
        << bundle.substr(0, 40);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
