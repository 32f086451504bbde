/*
 * Checks how palettes.json is turned into a PaletteSet and which issues are reported on the way.
 * Each test assembles a small JSON text, sends it through read_palettes, which opens it as an
 * in-memory bundle, and compares the return value, the kept slots and colorways, and the issue
 * list. A bad id or ramp drops its slot and makes the result false, while problems with
 * interpolation, colorways, optional members or surplus slots are reported with the result still
 * true. Dropped slots leave no gap, so later ones move up and tone_counts follows the kept slots.
 */
#include "palette/palettes_file.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/palette/palette_test_support.hpp"
#include "json/json_reader.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::expect_issues;
using testing::ExpectedIssue;
using testing::kError;
using testing::read_palettes;
using Colors = std::vector<std::uint32_t>;

// A "slots" element with an id and a ramp; `extra` is spliced in as further members.
std::string slot(const std::string& id, const std::string& ramp, const std::string& extra = "") {
  // The ramp is pasted in as raw JSON, which lets a test pass something that is not an array. The
  // id is quoted but not escaped, so an escape sequence in it reaches the JSON parser.
  return R"({"id":")" + id + R"(","ramp":)" + ramp + (extra.empty() ? "" : "," + extra) + "}";
}

// Elements are joined unchanged, so a bare 7 can stand where a slot object belongs; `rest` adds
// members next to "slots".
std::string slots_file(const std::vector<std::string>& slots, const std::string& rest = "") {
  std::string out = R"({"slots":[)";
  for (std::size_t i = 0; i < slots.size(); ++i) out += (i ? "," : "") + slots[i];
  return out + "]" + (rest.empty() ? "" : "," + rest) + "}";
}

TEST(ParseHexColor, OnlyHashAndSixOrEightDigits) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> color;
  };
  // Six digits get alpha FF, and eight are read as alpha, red, green, blue. The rejected texts
  // include a sign and surrounding spaces, which common number parsers accept, so the digits have
  // to be checked one by one.
  const std::vector<Case> cases = {
      {"#ff8800", 0xFFFF8800u},   {"#80FF8800", 0x80FF8800u}, {"#AbCdEf", 0xFFABCDEFu},
      {"#00000000", 0x00000000u}, {"#000000", 0xFF000000u},   {"#F80", std::nullopt},
      {"ff8800", std::nullopt},   {"#ff88001", std::nullopt}, {"#ff880g", std::nullopt},
      {" #ff8800", std::nullopt}, {"#ff8800 ", std::nullopt}, {"#+f8800", std::nullopt},
      {"#", std::nullopt},        {"", std::nullopt},         {"#ff8800ff0", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_hex_color(c.text), c.color) << c.text;
}

TEST(ReadPalettesFile, ReadsSlotsAndColorwaysWithTheirTones) {
  const auto read = read_palettes(slots_file(
      {slot("ember", R"(["#000000","#FFFFFF"])", R"("name":"Ember glow","interpolate":5)"),
       slot("trim", R"(["#80102030"])", R"("customizable":true)")},
      R"("colorways":{"winter":{"ember":["#FF0000","#0000FF"],"trim":["#FFFFFF"]},"bare":{}})"));
  EXPECT_TRUE(read.result);
  expect_issues(read.issues, {}, "valid file");
  const PaletteSet& set = read.palettes;
  ASSERT_EQ(set.slots.size(), 2u);
  // Ember counts its 5 interpolated tones, not its 2 stops.
  EXPECT_EQ(set.tone_counts, (std::vector<std::uint8_t>{5, 1}));

  const PaletteSlot& ember = set.slots[0];
  EXPECT_EQ(ember.id, "ember");
  EXPECT_EQ(ember.name, "Ember glow");
  EXPECT_EQ(ember.ramp, (Colors{0xFF000000u, 0xFFFFFFFFu}));
  // Channels are cut down, not rounded: a quarter of 255 is 63.75 and becomes 3F, half is 127.5
  // and becomes 7F.
  EXPECT_EQ(ember.tones, (Colors{0xFF000000u, 0xFF3F3F3Fu, 0xFF7F7F7Fu, 0xFFBFBFBFu, 0xFFFFFFFFu}));
  EXPECT_TRUE(ember.interpolate);
  EXPECT_EQ(ember.steps, 5);
  EXPECT_FALSE(ember.customizable);

  const PaletteSlot& trim = set.slots[1];
  // Without a name the id is shown instead.
  EXPECT_EQ(trim.name, "trim");
  EXPECT_EQ(trim.tones, (Colors{0x80102030u}));
  EXPECT_FALSE(trim.interpolate);
  EXPECT_TRUE(trim.customizable);

  ASSERT_EQ(set.colorways.size(), 2u);
  const Colorway& winter = set.colorways[0];
  EXPECT_EQ(winter.name, "winter");
  ASSERT_EQ(winter.entries.size(), 2u);
  EXPECT_EQ(winter.entries[0].slot, 0);
  // `given` keeps the two colours from the file, while `tones` holds them resampled to ember's 5
  // steps. For the second tone red is 191.25, cut to BF, and blue 63.75, cut to 3F.
  EXPECT_EQ(winter.entries[0].given, (Colors{0xFFFF0000u, 0xFF0000FFu}));
  EXPECT_EQ(winter.entries[0].tones,
            (Colors{0xFFFF0000u, 0xFFBF003Fu, 0xFF7F007Fu, 0xFF3F00BFu, 0xFF0000FFu}));
  EXPECT_EQ(winter.entries[1].slot, 1);
  EXPECT_EQ(winter.entries[1].tones, (Colors{0xFFFFFFFFu}));
  EXPECT_EQ(set.colorways[1].name, "bare");
  // A colorway without entries is valid and kept.
  EXPECT_TRUE(set.colorways[1].entries.empty());
}

TEST(ReadPalettesFile, RampProblemsDropTheSlot) {
  struct Case {
    std::string what;
    std::string ramp;
    std::vector<ExpectedIssue> issues;
  };
  const std::string at = "palettes.json#slots[0].ramp";
  std::string seventeen = "[";
  // One colour more than the limit of 16.
  for (int i = 0; i < 17; ++i) seventeen += std::string(i ? "," : "") + "\"#000000\"";
  seventeen += "]";
  // Every bad element gets its own issue, so an author sees all of them in one pass. The rejected
  // text is added as a detail only for "red", the one bad element that is a string.
  const std::vector<Case> cases = {
      {"17 colours",
       seventeen,
       {{IssueCode::palette, kError, at, {}, {{"count", 17}, {"limit", 16}}}}},
      {"missing", "", {{IssueCode::palette, kError, at}}},
      {"not an array", R"("#000000")", {{IssueCode::palette, kError, at}}},
      {"empty", "[]", {{IssueCode::palette, kError, at, {}, {{"count", 0}, {"limit", 16}}}}},
      {"bad elements",
       R"(["#000000","#111111","#222222",42,"red",null])",
       {{IssueCode::palette, kError, at + "[3]"},
        {IssueCode::palette, kError, at + "[4]", {{"color", "red"}}},
        {IssueCode::palette, kError, at + "[5]"}}},
  };
  for (const Case& c : cases) {
    // An empty ramp text stands for a missing member, which slot() cannot express.
    const std::string element = c.ramp.empty() ? R"({"id":"ember"})" : slot("ember", c.ramp);
    // The second slot is valid and shows that reading goes on after the first has been dropped.
    const auto read = read_palettes(slots_file({element, slot("trim", R"(["#FFFFFF"])")}));
    EXPECT_FALSE(read.result) << c.what;
    ASSERT_EQ(read.palettes.slots.size(), 1u) << c.what;
    EXPECT_EQ(read.palettes.slots[0].id, "trim") << c.what;
    // Trim was element 1 in the file but takes index 0, and the counts must move with it.
    EXPECT_EQ(read.palettes.tone_counts, (std::vector<std::uint8_t>{1})) << c.what;
    expect_issues(read.issues, c.issues, c.what);
  }
}

TEST(ReadPalettesFile, InterpolateNeedsAStepCountFromRampLengthTo16) {
  struct Case {
    std::string value;
    std::string ramp;
    std::size_t tones;  // 0: invalid, the slot keeps its ramp without interpolation
    std::vector<IssueValue> details;
  };
  const std::string three = R"(["#000000","#808080","#FFFFFF"])";
  // With three stops the valid range is 3 to 16, tested at both ends and one step outside. A
  // single colour has nothing to interpolate between, so 5 is refused there. The value is added to
  // the details for the integers 2, 17, 5 and -1; fractions, strings and the largest unsigned
  // 64-bit number are reported without it. 4.0 is refused although it is whole.
  const std::vector<Case> cases = {
      {"8", three, 8, {}},
      {"3", three, 3, {}},
      {"16", three, 16, {}},
      {"2", three, 0, {{"stops", 3}, {"limit", 16}, {"value", 2}}},
      {"17", three, 0, {{"stops", 3}, {"limit", 16}, {"value", 17}}},
      {"5", R"(["#000000"])", 0, {{"stops", 1}, {"limit", 16}, {"value", 5}}},
      {"-1", three, 0, {{"stops", 3}, {"limit", 16}, {"value", -1}}},
      {"4.5", three, 0, {{"stops", 3}, {"limit", 16}}},
      {"4.0", three, 0, {{"stops", 3}, {"limit", 16}}},
      {"\"8\"", three, 0, {{"stops", 3}, {"limit", 16}}},
      {"18446744073709551615", three, 0, {{"stops", 3}, {"limit", 16}}},
  };
  for (const Case& c : cases) {
    const auto read =
        read_palettes(slots_file({slot("ember", c.ramp, R"("interpolate":)" + c.value)}));
    ASSERT_EQ(read.palettes.slots.size(), 1u) << c.value;
    const PaletteSlot& got = read.palettes.slots[0];
    EXPECT_TRUE(read.result) << c.value;  // an interpolate problem never drops the slot
    if (c.tones == 0) {
      expect_issues(
          read.issues,
          {{IssueCode::palette, kError, "palettes.json#slots[0].interpolate", {}, c.details}},
          c.value);
      // An invalid step count leaves the slot usable, with its stops taken as tones.
      EXPECT_FALSE(got.interpolate) << c.value;
      EXPECT_EQ(got.tones, got.ramp) << c.value;
    } else {
      expect_issues(read.issues, {}, c.value);
      EXPECT_TRUE(got.interpolate) << c.value;
      EXPECT_EQ(got.steps, c.tones) << c.value;
      ASSERT_EQ(got.tones.size(), c.tones) << c.value;
      // Interpolation must hit the first and last stop exactly, whatever the step count.
      EXPECT_EQ(got.tones.front(), 0xFF000000u) << c.value;
      EXPECT_EQ(got.tones.back(), 0xFFFFFFFFu) << c.value;
    }
    EXPECT_EQ(read.palettes.tone_counts,
              (std::vector<std::uint8_t>{static_cast<std::uint8_t>(got.tones.size())}))
        << c.value;
  }
}

TEST(ReadPalettesFile, SlotIdsMustBeValidUniqueAndNotReserved) {
  const std::string ramp = R"(["#FFFFFF"])";
  // One character over the limit; the 64 letters further down are the longest id accepted.
  const std::string long_id(65, 'a');
  // The list mixes the reserved ids "base" and "none", a repeated id, a capital letter, a missing
  // and a numeric id, an empty one, one too long and one with a control character. Elements 1 and
  // 10 are the two that must survive.
  const auto read = read_palettes(slots_file({
      slot("base", ramp),
      slot("ember", ramp),
      slot("ember", ramp),
      slot("Ember", ramp),
      R"({"ramp":["#FFFFFF"]})",
      R"({"id":5,"ramp":["#FFFFFF"]})",
      slot("", ramp),
      slot(long_id, ramp),
      slot("a\\u0001b", ramp),
      slot("none", ramp),
      slot(std::string(64, 'z'), ramp),
      "7",
  }));
  EXPECT_FALSE(read.result);
  // Well-formed ids that are reserved or taken get the palette code, malformed ones id_invalid. A
  // missing or non-string id is reported as empty, and the control character is shown as "?". The
  // bare 7 has no id, so its issue points at the element itself.
  expect_issues(read.issues,
                {
                    {IssueCode::palette, kError, "palettes.json#slots[0].id", {{"id", "base"}}},
                    {IssueCode::palette, kError, "palettes.json#slots[2].id", {{"id", "ember"}}},
                    {IssueCode::id_invalid, kError, "palettes.json#slots[3].id", {{"id", "Ember"}}},
                    {IssueCode::id_invalid, kError, "palettes.json#slots[4].id", {{"id", ""}}},
                    {IssueCode::id_invalid, kError, "palettes.json#slots[5].id", {{"id", ""}}},
                    {IssueCode::id_invalid, kError, "palettes.json#slots[6].id", {{"id", ""}}},
                    {IssueCode::id_invalid, kError, "palettes.json#slots[7].id", {{"id", long_id}}},
                    {IssueCode::id_invalid, kError, "palettes.json#slots[8].id", {{"id", "a?b"}}},
                    {IssueCode::palette, kError, "palettes.json#slots[9].id", {{"id", "none"}}},
                    {IssueCode::palette, kError, "palettes.json#slots[11]"},
                },
                "ids");
  ASSERT_EQ(read.palettes.slots.size(), 2u);
  EXPECT_EQ(read.palettes.slots[0].id, "ember");
  EXPECT_EQ(read.palettes.slots[1].id, std::string(64, 'z'));
}

TEST(ReadPalettesFile, SlotsMemberProblems) {
  struct Case {
    std::string what;
    std::string file;
    std::vector<ExpectedIssue> issues;
  };
  const std::string at = "palettes.json#slots";
  // Without "slots" reading stops, so the malformed colorways cause no issue of their own. A
  // string instead of an array gives two issues, one for the type and one for the count of 0.
  const std::vector<Case> cases = {
      {"not an object", "[]", {{IssueCode::palette, kError, "palettes.json"}}},
      {"slots missing, colorways not read",
       R"({"colorways":"x"})",
       {{IssueCode::palette, kError, at}}},
      {"slots a string",
       R"({"slots":"ember"})",
       {{IssueCode::palette, kError, at},
        {IssueCode::palette, kError, at, {}, {{"count", 0}, {"limit", 32}}}}},
      {"slots empty",
       R"({"slots":[]})",
       {{IssueCode::palette, kError, at, {}, {{"count", 0}, {"limit", 32}}}}},
      {"not JSON", R"({"slots":[)", {{IssueCode::json_invalid, kError, "palettes.json"}}},
  };
  for (const Case& c : cases) {
    const auto read = read_palettes(c.file);
    EXPECT_FALSE(read.result) << c.what;
    EXPECT_TRUE(read.palettes.slots.empty()) << c.what;
    EXPECT_TRUE(read.palettes.colorways.empty()) << c.what;
    // The size is asserted first because the branch below indexes the first issue.
    ASSERT_EQ(read.issues.size(), c.issues.size()) << c.what;
    if (c.what == "not JSON") {
      EXPECT_EQ(read.issues[0].code, IssueCode::json_invalid);
      continue;  // its details are the JSON reader's
    }
    expect_issues(read.issues, c.issues, c.what);
  }
}

// Slot indices are one byte and nameplate tone tables have 32 rows: elements past the 32nd are
// not read at all, so a file of hundreds of slots cannot recolour the wrong slot.
TEST(ReadPalettesFile, ReadsAtMost32Slots) {
  std::vector<std::string> slots;
  for (int i = 0; i < 300; ++i) slots.push_back(slot("s" + std::to_string(i), R"(["#FFFFFF"])"));
  slots[40] = "7";  // past the limit: never looked at
  const auto read = read_palettes(slots_file(slots));
  EXPECT_TRUE(read.result);
  // The surplus is one issue giving the full count, and the result stays true. An additional issue
  // for element 40 would mean it had been read.
  expect_issues(
      read.issues,
      {{IssueCode::palette, kError, "palettes.json#slots", {}, {{"count", 300}, {"limit", 32}}}},
      "300 slots");
  ASSERT_EQ(read.palettes.slots.size(), 32u);
  EXPECT_EQ(read.palettes.slots[31].id, "s31");
  EXPECT_EQ(read.palettes.tone_counts.size(), 32u);

  slots.resize(33);
  // Index 32 is the first one past the limit, so this catches a limit that is off by one.
  slots[32] = "7";
  const auto thirty_three = read_palettes(slots_file(slots));
  EXPECT_TRUE(thirty_three.result);
  expect_issues(
      thirty_three.issues,
      {{IssueCode::palette, kError, "palettes.json#slots", {}, {{"count", 33}, {"limit", 32}}}},
      "33 slots");
  EXPECT_EQ(thirty_three.palettes.slots.size(), 32u);
}

TEST(ReadPalettesFile, ColorwayProblemsLeaveOutOnlyWhatIsWrong) {
  // The colorways cover a malformed name, a value that is no object, an unknown slot, a list with
  // a bad element, and valid entries beside them.
  const auto read = read_palettes(slots_file(
      {slot("ember", R"(["#000000","#FFFFFF"])", R"("interpolate":4)"),
       slot("trim", R"(["#FFFFFF"])")},
      R"("colorways":{"Winter":{},"night":7,"dusk":{"nope":["#000000"],"ember":["#000000",1],)"
      R"("trim":["#123456","#654321"]},"dawn":{"ember":["#FF0000"]}})"));
  EXPECT_TRUE(read.result);
  const std::string at = "palettes.json#colorways.";
  // Issues name the smallest faulty part: the colorway, the entry or the single element.
  expect_issues(read.issues,
                {
                    {IssueCode::id_invalid, kError, at + "Winter", {{"id", "Winter"}}},
                    {IssueCode::colorway, kError, at + "night"},
                    {IssueCode::colorway, kError, at + "dusk.nope", {{"slot", "nope"}}},
                    {IssueCode::colorway, kError, at + "dusk.ember[1]"},
                },
                "colorways");
  const PaletteSet& set = read.palettes;
  // Winter and night are gone as a whole; dusk stays because one of its entries is usable.
  ASSERT_EQ(set.colorways.size(), 2u);
  EXPECT_EQ(set.colorways[0].name, "dusk");
  // A single bad colour costs ember its whole entry, since a shortened list would give different
  // tones.
  ASSERT_EQ(set.colorways[0].entries.size(), 1u);
  // trim does not interpolate: its tones are the list as given, even longer than its ramp.
  EXPECT_EQ(set.colorways[0].entries[0].slot, 1);
  EXPECT_EQ(set.colorways[0].entries[0].tones, (Colors{0xFF123456u, 0xFF654321u}));
  // A single colour is never resampled, even for an interpolating slot.
  ASSERT_EQ(set.colorways[1].entries.size(), 1u);
  EXPECT_EQ(set.colorways[1].entries[0].tones, (Colors{0xFFFF0000u}));

  const auto not_object =
      read_palettes(slots_file({slot("a", R"(["#FFFFFF"])")}, R"("colorways":[])"));
  EXPECT_TRUE(not_object.result);
  expect_issues(not_object.issues, {{IssueCode::colorway, kError, "palettes.json#colorways"}},
                "colorways an array");
}

TEST(ReadPalettesFile, MemberTypesAndUnknownKeys) {
  // Two unknown keys, one at file level and one inside a slot, next to two known members of the
  // wrong type.
  const std::string file =
      slots_file({slot("ember", R"(["#FFFFFF"])", R"("name":3,"customizable":"yes","colour":1)")},
                 R"("extra":true)");
  const auto full = read_palettes(file, true);
  EXPECT_TRUE(full.result);
  expect_issues(
      full.issues,
      {
          {IssueCode::unknown_key, kError, "palettes.json#extra", {{"key", "extra"}}},
          {IssueCode::unknown_key, kError, "palettes.json#slots[0].colour", {{"key", "colour"}}},
          {IssueCode::palette, kError, "palettes.json#slots[0].name"},
          {IssueCode::palette, kError, "palettes.json#slots[0].customizable"},
      },
      "full report");
  ASSERT_EQ(full.palettes.slots.size(), 1u);
  // A name of the wrong type falls back to the id, just like a missing one, and "yes" is not taken
  // as true.
  EXPECT_EQ(full.palettes.slots[0].name, "ember");
  EXPECT_FALSE(full.palettes.slots[0].customizable);

  const auto errors_only = read_palettes(file, false);
  // The two issues that remain are those about the name and customizable types.
  EXPECT_EQ(errors_only.issues.size(), 2u);  // no unknown keys looked for
}

TEST(ReadPalettesFile, MissingFileLeavesTheSetUnchanged) {
  PaletteSet before;
  // The count acts as a marker: if the set were cleared or rebuilt without a file, the 3 would be
  // lost.
  before.tone_counts = {3};
  const auto read = read_palettes(std::nullopt, true, before);
  EXPECT_FALSE(read.result);
  EXPECT_EQ(read.palettes.tone_counts, (std::vector<std::uint8_t>{3}));
  // The issue is located in manifest.json, with the absent file named in the details.
  expect_issues(read.issues,
                {{IssueCode::missing_file, kError, "manifest.json", {{"file", "palettes.json"}}}},
                "missing");
}

TEST(ReadColorList, ReportsUnderTheCallersCodeAndExaminesEveryElement) {
  // Element 0 is a valid list; element 1 has three bad entries followed by a good one.
  const JsonDocument doc =
      std::move(*parse_json(R"([["#010203","#FF00FF00"],["x",true,"#12345","#000000"]])").document);
  const IssueLocation at{"palettes.json", "colorways.dusk.trim"};

  IssueReport good(true);
  EXPECT_EQ(read_color_list(good, doc.root().at(0), at, IssueCode::colorway),
            (Colors{0xFF010203u, 0xFF00FF00u}));
  EXPECT_TRUE(good.issues().empty());

  IssueReport bad(true);
  // One bad element voids the whole list, yet the later ones are still examined, so [2] is
  // reported as well as [0].
  EXPECT_EQ(read_color_list(bad, doc.root().at(1), at, IssueCode::colorway), std::nullopt);
  const std::string path = "palettes.json#colorways.dusk.trim";
  expect_issues(bad.issues(),
                {{IssueCode::colorway, kError, path + "[0]", {{"color", "x"}}},
                 {IssueCode::colorway, kError, path + "[1]"},
                 {IssueCode::colorway, kError, path + "[2]", {{"color", "#12345"}}}},
                "bad list");

  // A missing value is reported once, at the path of the list, with no element index.
  IssueReport absent(true);
  EXPECT_EQ(read_color_list(absent, std::nullopt, at, IssueCode::colorway), std::nullopt);
  expect_issues(absent.issues(), {{IssueCode::colorway, kError, path}}, "absent");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
