/*
 * Checks how colour text becomes a ColorRef, a number that names either a tone of a palette slot
 * or an entry of the context's literal table. read_color_ref returns the reference or a refusal
 * and reports nothing, while accept_color_ref turns a refusal into an issue at the caller's
 * location. The list and text-colour readers do both for a JSON member and fall back on a default.
 * Their cases run twice, because members without a location must give the same values but stay
 * silent.
 */
#include "nameplate/format/color_ref.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/format/nameplate_context_fixture.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::add_palette_slot;
using testing::ExpectedIssue;
using testing::kError;
using testing::NameplateContextFixture;
using testing::parse_document;

// Slot "b" (3 tones) at position 0, "primary" (16 tones) at position 1.
void add_test_slots(NameplateLoadContext& context) {
  // A slot's references start at 16 times its position, however few tones earlier slots have. "b"
  // therefore covers 0 to 2 and "primary" 16 to 31, and "primary[2]" is 16 + 2 = 18.
  add_palette_slot(context, "b", 3);
  add_palette_slot(context, "primary", 16);
}

ColorRefRefusal refused(std::vector<IssueName> names, std::vector<IssueValue> values = {}) {
  return ColorRefRefusal{.names = std::move(names), .values = std::move(values)};
}

// Used for text that is neither a well-formed slot reference nor an accepted literal: the refusal
// then quotes the whole text under "color". Well-formed text with an unknown slot or tone is
// refused under "slot" instead.
ColorRefRefusal refused_color(const std::string& text) {
  return refused({{"color", text}});
}

// Gives a failing row a readable form, as the variant's own value would say little in a test
// message.
std::string describe(const ColorRefRead& read) {
  if (const ColorRef* color = std::get_if<ColorRef>(&read)) return "ref " + std::to_string(*color);
  std::string out = "refusal";
  for (const IssueName& name : std::get<ColorRefRefusal>(read).names) {
    out += " " + name.key + "=" + name.text;
  }
  for (const IssueValue& value : std::get<ColorRefRefusal>(read).values) {
    out += " " + value.key + "=" + std::to_string(value.value);
  }
  return out;
}

// The rows run in order on one context, so that the literal table grows from row to row.
TEST(ReadColorRef, TurnsSlotTonesAndLiteralsIntoReferencesOrRefusals) {
  // One character more than the longest accepted name; the 64-character case is in the
  // ParseIndexedTarget test.
  const std::string long_name(65, 'a');
  // A tone must be below the slot's count, so "b[3]" is refused with both numbers, while an
  // unknown slot is refused by name alone, whatever its index. A literal without alpha gets FF,
  // making "#ff0000" 0xFFFF0000. Upper and lower case share one table entry, and "#80ff0000" then
  // becomes entry 1, reference 0x10000001. A malformed literal leaves the table as it was.
  const struct {
    std::string text;
    bool literals;
    ColorRefRead expected;
    std::vector<std::uint32_t> table;  // the literal table after the row
  } rows[] = {
      {"primary", false, ColorRef{16}, {}},
      {"primary[15]", false, ColorRef{31}, {}},
      {"primary[0]", true, ColorRef{16}, {}},
      {"b[2]", false, ColorRef{2}, {}},
      {"primary[16]", false, refused({{"slot", "primary"}}, {{"tone", 16}, {"tones", 16}}), {}},
      {"b[3]", true, refused({{"slot", "b"}}, {{"tone", 3}, {"tones", 3}}), {}},
      {"b[99]", false, refused({{"slot", "b"}}, {{"tone", 99}, {"tones", 3}}), {}},
      {"missing", false, refused({{"slot", "missing"}}), {}},
      {"missing[1]", false, refused({{"slot", "missing"}}), {}},
      {"primary[007]", false, refused_color("primary[007]"), {}},
      {"primary[]", false, refused_color("primary[]"), {}},
      {"primary[1", false, refused_color("primary[1"), {}},
      {"primary[1]x", false, refused_color("primary[1]x"), {}},
      {"primary[1a]", false, refused_color("primary[1a]"), {}},
      {"Primary", false, refused_color("Primary"), {}},
      {"[3]", false, refused_color("[3]"), {}},
      {"", false, refused_color(""), {}},
      {long_name, false, refused_color(long_name), {}},
      {"#ff0000", false, refused_color("#ff0000"), {}},
      {"#ff0000", true, ColorRef{0x10000000}, {0xFFFF0000}},
      {"#FF0000", true, ColorRef{0x10000000}, {0xFFFF0000}},
      {"#80ff0000", true, ColorRef{0x10000001}, {0xFFFF0000, 0x80FF0000}},
      {"#12345", true, refused_color("#12345"), {0xFFFF0000, 0x80FF0000}},
      {"#12345", false, refused_color("#12345"), {0xFFFF0000, 0x80FF0000}},
      {"#", true, refused_color("#"), {0xFFFF0000, 0x80FF0000}},
      {"#", false, refused_color("#"), {0xFFFF0000, 0x80FF0000}},
      {"primary", true, ColorRef{16}, {0xFFFF0000, 0x80FF0000}},
  };
  NameplateContextFixture fixture(true);
  add_test_slots(fixture.context);
  for (const auto& row : rows) {
    const std::string what = "'" + row.text + "'" + (row.literals ? " with literals" : "");
    const ColorRefRead read = read_color_ref(fixture.context, row.text, row.literals);
    EXPECT_EQ(describe(read), describe(row.expected)) << what;
    EXPECT_EQ(read, row.expected) << what;
    // Checked after refusals too, so that a refused text can't leave an entry behind and shift the
    // references of later literals.
    EXPECT_EQ(fixture.context.literal_colors.colors(), row.table) << what;
  }
  // All issues are kept in this fixture, so an empty report shows that the refusals above were
  // only returned, not pushed.
  EXPECT_TRUE(fixture.context.report().issues().empty());
}

TEST(ReadColorRef, TakesTheFirstSlotOfAnIdAndNoneWithoutPalettes) {
  NameplateContextFixture fixture(false);
  // Before any slot is added, the id is refused just like an unknown slot, with no tone numbers.
  EXPECT_EQ(read_color_ref(fixture.context, "b", false), ColorRefRead(refused({{"slot", "b"}})));
  add_palette_slot(fixture.context, "b", 2);
  // The second "b" has 9 tones, but lookups stop at the first, which has 2. That is why "b[2]" is
  // refused below with "tones" 2 instead of finding a tone in the later slot.
  add_palette_slot(fixture.context, "b", 9);
  EXPECT_EQ(read_color_ref(fixture.context, "b[1]", false), ColorRefRead(ColorRef{1}));
  EXPECT_EQ(read_color_ref(fixture.context, "b[2]", false),
            ColorRefRead(refused({{"slot", "b"}}, {{"tone", 2}, {"tones", 2}})));
}

TEST(ParseIndexedTarget, SplitsTheNameFromATwoDigitIndex) {
  // A name without brackets gets index 0. Brackets must hold one or two decimal digits and end the
  // text: "09" is 9 and "99" the largest index, while "100", a sign, a blank or anything after the
  // first closing bracket refuses the whole target. In the refused rows the index is not compared.
  const struct {
    std::string text;
    std::optional<std::string> name;
    std::uint8_t index;
  } cases[] = {
      {"a", "a", 0},
      {"a_1[9]", "a_1", 9},
      {"z[09]", "z", 9},
      {"z[99]", "z", 99},
      {"z[100]", {}, 0},
      {"z[-1]", {}, 0},
      {"z[ 1]", {}, 0},
      {"z[1]]", {}, 0},
      {"z[1][2]", {}, 0},
      {"z]", {}, 0},
      {"[", {}, 0},
      {"z[", {}, 0},
      {std::string(64, 'q'), std::string(64, 'q'), 0},
  };
  for (const auto& c : cases) {
    const std::optional<IndexedTarget> target = parse_indexed_target(c.text);
    // Stops the test on a mismatch, because the lines below dereference both optionals.
    ASSERT_EQ(target.has_value(), c.name.has_value()) << c.text;
    if (!target) continue;
    EXPECT_EQ(target->name, *c.name) << c.text;
    EXPECT_EQ(target->index, c.index) << c.text;
  }
}

TEST(AcceptColorRef, PushesARefusalWithTheCallersCodeAndLocation) {
  NameplateContextFixture fixture(false);
  const IssueLocation at{"sprites/star.json", "colors.a"};
  // An accepted reference passes through unchanged and adds no issue. The refusal below adds one,
  // carrying over its names and values, and gives no reference back.
  EXPECT_EQ(accept_color_ref(fixture.context.report(), ColorRef{0x10000003}, at, IssueCode::sprite),
            0x10000003u);
  EXPECT_TRUE(fixture.context.report().issues().empty());
  EXPECT_EQ(accept_color_ref(fixture.context.report(),
                             refused({{"slot", "b"}}, {{"tone", 3}, {"tones", 3}}), at,
                             IssueCode::sprite),
            std::nullopt);
  testing::expect_issues(fixture.context.report().issues(),
                         {{IssueCode::sprite,
                           kError,
                           "sprites/star.json#colors.a",
                           {{"slot", "b"}},
                           {{"tone", 3}, {"tones", 3}}}},
                         "refusal");
}

// Members with a location come from the variant's own object; without one from the bundle's.
MemberList members_of(const JsonDocument& document, bool located) {
  return testing::test_members(document, {"manifest.json", "variants[0].text"}, located);
}

// Runs `read` (context, members, case) over every case, once with the members located and once
// as base members, which report nothing.
template <class Case, std::size_t N, class Read>
void run_member_cases(const Case (&cases)[N], Read read) {
  for (const bool located : {true, false}) {
    for (const Case& c : cases) {
      const std::string what = c.name + (located ? "" : " (base member)");
      // A new fixture for each case starts the literal table afresh, which is why the first
      // literal of a case is 0x10000000 in both tables of cases below. It also keeps one case's
      // issues out of the next.
      NameplateContextFixture fixture(false);
      add_test_slots(fixture.context);
      const JsonDocument document = parse_document(c.object);
      read(fixture.context, members_of(document, located), c, what);
      // The values have to match in both rounds; only the issues depend on the location.
      testing::expect_issues(fixture.context.report().issues(),
                             located ? c.issues : std::vector<ExpectedIssue>{}, what);
    }
  }
}

TEST(ReadColorRefList, ReplacesTheDefaultWithTheElementsThatRead) {
  // Neither 7 nor 8 is the result of an element in the rows, so a default that slipped through
  // can't pass for a value read.
  const std::vector<ColorRef> fallback = {7, 8};
  // The default survives when the member is absent, isn't an array, or is empty where that isn't
  // allowed. Any other array replaces it, even if no element reads: [null] gives an empty list,
  // not the default. A bad element is dropped and the rest move up, but its issue carries its
  // index in the JSON array, as "c[1]" does for the 5. Literals are accepted in lists.
  const struct {
    std::string name;
    std::string object;
    bool empty_allowed;
    std::vector<ColorRef> expected;
    std::vector<ExpectedIssue> issues;
  } cases[] = {
      {"absent", R"({"d":["b"]})", false, fallback, {}},
      {"empty allowed", R"({"c":[]})", true, {}, {}},
      {"empty not allowed",
       R"({"c":[]})",
       false,
       fallback,
       {{IssueCode::badge, kError, "manifest.json#variants[0].text.c"}}},
      {"element 5 at index 1",
       R"({"c":["b[1]",5,"#ff0000"]})",
       false,
       {1, 0x10000000},
       {{IssueCode::badge, kError, "manifest.json#variants[0].text.c[1]"}}},
      {"refused element",
       R"({"c":["nope","primary[2]"]})",
       false,
       {18},
       {{IssueCode::badge, kError, "manifest.json#variants[0].text.c[0]", {{"slot", "nope"}}}}},
      {"only bad elements",
       R"({"c":[null]})",
       false,
       {},
       {{IssueCode::badge, kError, "manifest.json#variants[0].text.c[0]"}}},
      {"not an array",
       R"({"c":"b"})",
       true,
       fallback,
       {{IssueCode::badge, kError, "manifest.json#variants[0].text.c"}}},
      {"first member only", R"({"c":["b"],"c2":[5]})", false, {0}, {}},
  };
  run_member_cases(cases, [&](NameplateLoadContext& context, const MemberList& members,
                              const auto& c, const std::string& what) {
    EXPECT_EQ(
        read_color_ref_list(context, members, "c", IssueCode::badge, c.empty_allowed, fallback),
        c.expected)
        << what;
  });
}

TEST(ReadTextColor, KeepsTheDefaultColourForNoneAndAutoAndOnEveryRefusal) {
  const TextColorSetting fallback{.kind = 2, .color = 0x1234};
  // Kind 0 is "none", 1 is "auto" and 2 a colour given by the text. The first two change only the
  // kind and keep the default's colour 0x1234, and a refusal keeps the whole default. The words
  // are matched with case, so "None" is read as a colour and refused as one.
  const struct {
    std::string name;
    std::string object;
    TextColorSetting expected;
    std::vector<ExpectedIssue> issues;
  } cases[] = {
      {"absent", R"({"shadow":"none"})", fallback, {}},
      {"none", R"({"color":"none"})", {0, 0x1234}, {}},
      {"auto", R"({"color":"auto"})", {1, 0x1234}, {}},
      {"slot tone", R"({"color":"primary[2]"})", {2, 18}, {}},
      {"literal", R"({"color":"#80ff0000"})", {2, 0x10000000}, {}},
      {"None is no word",
       R"({"color":"None"})",
       fallback,
       {{IssueCode::text, kError, "manifest.json#variants[0].text.color", {{"color", "None"}}}}},
      {"refused tone",
       R"({"color":"b[5]"})",
       fallback,
       {{IssueCode::text,
         kError,
         "manifest.json#variants[0].text.color",
         {{"slot", "b"}},
         {{"tone", 5}, {"tones", 3}}}}},
      {"not text",
       R"({"color":5})",
       fallback,
       {{IssueCode::text, kError, "manifest.json#variants[0].text.color"}}},
  };
  run_member_cases(cases, [&](NameplateLoadContext& context, const MemberList& members,
                              const auto& c, const std::string& what) {
    const TextColorSetting got =
        read_text_color(context, members, "color", IssueCode::text, fallback);
    // The fields are compared one by one, so a failure shows whether the kind or the colour is
    // wrong.
    EXPECT_EQ(got.kind, c.expected.kind) << what;
    EXPECT_EQ(got.color, c.expected.color) << what;
  });
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
