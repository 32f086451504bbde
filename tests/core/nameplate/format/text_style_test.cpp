/*
 * Checks how the JSON members of a "text" object become a TextStyle and its TextColorSettings.
 * Each case parses a small object, turns it into a member list, and lets read_text_style write
 * over a prepared style and colours, which are then compared with the expected result and the
 * issues in the context's report. The table covers single members, once with a location and once
 * without. The last two tests cover an absent object and a variant merged over its bundle. Palette
 * slots must be added before reading, because colour names are resolved against them.
 */
#include "nameplate/format/text_style.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/format/nameplate_context_fixture.hpp"
#include "nameplate/format/load_context.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::add_palette_slot;
using testing::ExpectedIssue;
using testing::kError;
using testing::NameplateContextFixture;
using testing::parse_document;

// The expected issue paths start from this location: a bad "mode" is reported at
// "manifest.json#text.mode".
const IssueLocation kTextAt{"manifest.json", "text"};

// Slot "b" (3 tones) at position 0, "primary" (16 tones) at position 1.
void add_test_slots(NameplateLoadContext& context) {
  // The order fixes the numbers expected below: a slot colour reads as 16 times its position plus
  // the tone, so "b" is 0 and "primary[2]" is 1 * 16 + 2 = 18.
  add_palette_slot(context, "b", 3);
  add_palette_slot(context, "primary", 16);
}

// A base that differs from the defaults in every field, so that a kept field shows.
TextStyle base_style() {
  // Program 4 has to survive all the table's cases, those with a valid "motion" too:
  // read_text_style checks that member's type but leaves letter_program alone.
  return {.letter_program = 4, .mode = TextMode::owned, .formatting = TextFormatting::keep};
}
TextColorSettings base_colors() {
  // The five numbers 7, 8, 3, 5 and 6 differ from each other, so a value written to the wrong
  // field shows as well.
  return {.candidates = {7},
          .backdrop_hint = {8},
          .color = {.kind = 2, .color = 3},
          .shadow = {.kind = 1, .color = 5},
          .outline = {.kind = 0, .color = 6}};
}

// Puts all the colour settings into one string, so that a single comparison covers them and a
// failure prints them in full. The base colours give "candidates 7 / hint 8 / 2:3 / 1:5 / 0:6"; an
// empty list leaves just its label.
std::string describe(const TextColorSettings& colors) {
  std::string out = "candidates";
  for (const ColorRef c : colors.candidates) out += " " + std::to_string(c);
  out += " / hint";
  for (const ColorRef c : colors.backdrop_hint) out += " " + std::to_string(c);
  // The settings carry no label in the string, so this order of color, shadow, outline is what
  // tells them apart.
  for (const TextColorSetting& s : {colors.color, colors.shadow, colors.outline}) {
    out += " / " + std::to_string(s.kind) + ":" + std::to_string(s.color);
  }
  return out;
}

// One object and the full result of reading it over the base, not just the changed fields. The
// issues are those of the located read; the read without a location expects none.
struct TextCase {
  std::string name;
  std::string object;
  TextStyle style;
  TextColorSettings colors;
  std::vector<ExpectedIssue> issues;
};

TextStyle with_mode(TextMode mode) {
  TextStyle style = base_style();
  style.mode = mode;
  return style;
}
TextStyle with_formatting(TextFormatting formatting) {
  TextStyle style = base_style();
  style.formatting = formatting;
  return style;
}
// Replaces kind and colour together, so a case in which only the kind changes has to repeat the
// base's colour 3.
TextColorSettings with_color(TextColorSetting color) {
  TextColorSettings colors = base_colors();
  colors.color = color;
  return colors;
}

// Every member is read over the base; a rejected member keeps the base field and is reported only
// when it carries a location (read again as a bundle member taken over by a variant, nothing is
// reported). Both report modes see the same issues: none of them is advice.
TEST(ReadTextStyle, ReplacesTheFieldsOfValidMembersAndKeepsTheBaseForTheRest) {
  // The first literal colour met in a context gets the reference 0x10000000. This holds for the
  // case because each run starts with a context of its own.
  TextColorSettings hex = with_color({.kind = 2, .color = 0x10000000});
  TextColorSettings candidates_one = base_colors();
  // From [5,"b"] the number is dropped and reported, and "b" gives slot 0, tone 0. One valid entry
  // is enough to replace the base's 7.
  candidates_one.candidates = {0};
  TextColorSettings hint_cleared = base_colors();
  hint_cleared.backdrop_hint = {};
  TextColorSettings shadow_tone = base_colors();
  // Slot position 1 and tone 2 give 1 * 16 + 2 = 18.
  shadow_tone.shadow = {.kind = 2, .color = 18};
  TextColorSettings outline_auto = base_colors();
  // "auto" changes only the kind to 1; the 6 is the base's colour, kept.
  outline_auto.outline = {.kind = 1, .color = 6};
  const TextCase cases[] = {
      {"no members", "{}", base_style(), base_colors(), {}},
      {"mode motion", R"({"mode":"motion"})", with_mode(TextMode::motion), base_colors(), {}},
      {"mode vanilla", R"({"mode":"vanilla"})", with_mode(TextMode::vanilla), base_colors(), {}},
      {"mode in capitals",
       R"({"mode":"Owned"})",
       base_style(),
       base_colors(),
       {{IssueCode::text, kError, "manifest.json#text.mode"}}},
      {"mode not text",
       R"({"mode":2})",
       base_style(),
       base_colors(),
       {{IssueCode::text, kError, "manifest.json#text.mode"}}},
      {"formatting override",
       R"({"formatting":"override"})",
       with_formatting(TextFormatting::override),
       base_colors(),
       {}},
      {"formatting adjust",
       R"({"formatting":"adjust"})",
       with_formatting(TextFormatting::adjust),
       base_colors(),
       {}},
      {"formatting unknown",
       R"({"formatting":"keep "})",
       base_style(),
       base_colors(),
       {{IssueCode::text, kError, "manifest.json#text.formatting"}}},
      {"color auto keeps the colour part",
       R"({"color":"auto"})",
       base_style(),
       with_color({.kind = 1, .color = 3}),
       {}},
      {"color none keeps the colour part",
       R"({"color":"none"})",
       base_style(),
       with_color({.kind = 0, .color = 3}),
       {}},
      {"color literal", R"({"color":"#ff0000"})", base_style(), hex, {}},
      {"color a number",
       R"({"color":5})",
       base_style(),
       base_colors(),
       {{IssueCode::text, kError, "manifest.json#text.color"}}},
      {"color of no slot",
       R"({"color":"nope"})",
       base_style(),
       base_colors(),
       {{IssueCode::text, kError, "manifest.json#text.color", {{"slot", "nope"}}}}},
      {"shadow tone", R"({"shadow":"primary[2]"})", base_style(), shadow_tone, {}},
      {"outline auto", R"({"outline":"auto"})", base_style(), outline_auto, {}},
      {"outline past the tones",
       R"({"outline":"b[3]"})",
       base_style(),
       base_colors(),
       {{IssueCode::text,
         kError,
         "manifest.json#text.outline",
         {{"slot", "b"}},
         {{"tone", 3}, {"tones", 3}}}}},
      {"candidates empty",
       R"({"candidates":[]})",
       base_style(),
       base_colors(),
       {{IssueCode::text, kError, "manifest.json#text.candidates"}}},
      {"candidates a number and a colour",
       R"({"candidates":[5,"b"]})",
       base_style(),
       candidates_one,
       {{IssueCode::text, kError, "manifest.json#text.candidates[0]"}}},
      {"backdropHint empty clears the list",
       R"({"backdropHint":[]})",
       base_style(),
       hint_cleared,
       {}},
      {"backdropHint text",
       R"({"backdropHint":"b"})",
       base_style(),
       base_colors(),
       {{IssueCode::text, kError, "manifest.json#text.backdropHint"}}},
      {"motion text", R"({"motion":"v.scale = 2;"})", base_style(), base_colors(), {}},
      {"motion null", R"({"motion":null})", base_style(), base_colors(), {}},
      {"motion a number",
       R"({"motion":3})",
       base_style(),
       base_colors(),
       {{IssueCode::letter_program, kError, "manifest.json#text.motion"}}},
      {"motion an object",
       R"({"motion":{}})",
       base_style(),
       base_colors(),
       {{IssueCode::letter_program, kError, "manifest.json#text.motion"}}},
  };
  // Each case runs four times, for both report modes with and without a location. Style and
  // colours must come out the same in all four; only the issues depend on the location.
  for (const bool keep_all : {false, true}) {
    for (const bool located : {true, false}) {
      for (const TextCase& c : cases) {
        const std::string what =
            c.name + (located ? "" : " (bundle member)") + (keep_all ? " (all issues)" : "");
        // A new context per run keeps issues and literal colours of one case out of the next.
        NameplateContextFixture fixture(keep_all);
        add_test_slots(fixture.context);
        const JsonDocument document = parse_document(c.object);
        const MemberList members = testing::test_members(document, kTextAt, located);
        // read_text_style writes into these in place, so each run needs fresh copies of the base.
        TextStyle style = base_style();
        TextColorSettings colors = base_colors();
        read_text_style(fixture.context, members, style, colors);
        EXPECT_EQ(style, c.style) << what;
        EXPECT_EQ(describe(colors), describe(c.colors)) << what;
        testing::expect_issues(fixture.context.report().issues(),
                               located ? c.issues : std::vector<ExpectedIssue>{}, what);
        // None of these errors may be counted as excused, not even when all issues are kept.
        EXPECT_EQ(fixture.context.excused_errors, 0u) << what;
      }
    }
  }
}

TEST(ReadTextStyle, AnAbsentObjectGivesTheDefaultStyle) {
  NameplateContextFixture fixture(true);
  // The value-initialised style already is the default, so this test shows that reading no members
  // changes nothing and reports nothing.
  TextStyle style{};
  TextColorSettings colors{};
  read_text_style(fixture.context, collect_members(std::nullopt, kTextAt), style, colors);
  EXPECT_EQ(style, (TextStyle{.letter_program = std::nullopt,
                              .mode = TextMode::vanilla,
                              .formatting = TextFormatting::adjust}));
  EXPECT_EQ(describe(colors), describe(TextColorSettings{}));
  EXPECT_TRUE(fixture.context.report().issues().empty());
}

// A variant's "text" that sets only "color" over the bundle's: the rest comes from the bundle's
// style, and the bundle's broken members, read again without a location, are not reported twice.
TEST(ReadTextStyle, AVariantOverridingOnlyTheColourKeepsTheBundlesStyle) {
  NameplateContextFixture fixture(true);
  add_test_slots(fixture.context);
  const JsonDocument bundle = parse_document(
      R"({"mode":"motion","formatting":"keep","shadow":"nope","candidates":["b","primary[1]"],)"
      R"("backdropHint":[7,"b[1]"],"motion":"v.x = q.glyph_index;"})");
  TextStyle bundle_style{};
  TextColorSettings bundle_colors{};
  read_text_style(fixture.context, collect_members(bundle.root(), kTextAt), bundle_style,
                  bundle_colors);
  // The read above checks "motion" without compiling it, so no program is set yet. Index 0 is put
  // in by hand to show that the variant's read keeps it.
  bundle_style.letter_program = 0;
  ASSERT_EQ(fixture.context.report().issues().size(), 2u);  // "shadow" and "backdropHint[0]"

  const JsonDocument variant = parse_document(R"({"color":"primary[2]"})");
  const IssueLocation variant_at{"manifest.json", "variants.red.text"};
  // The variant starts from the bundle's finished result. A broken bundle member such as "shadow"
  // that is read again is rejected again and so leaves the value the bundle ended up with.
  TextStyle style = bundle_style;
  TextColorSettings colors = bundle_colors;
  read_text_style(fixture.context, merge_members(bundle.root(), variant.root(), variant_at), style,
                  colors);
  EXPECT_EQ(style, bundle_style);
  TextColorSettings expected = bundle_colors;
  // "primary[2]" is slot 1, tone 2, so 16 + 2 = 18; this is the one setting that may differ from
  // the bundle's.
  expected.color = {.kind = 2, .color = 18};
  EXPECT_EQ(describe(colors), describe(expected));
  // Still the bundle's two issues: the merged read added none.
  EXPECT_EQ(fixture.context.report().issues().size(), 2u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
