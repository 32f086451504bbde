/*
 * Checks how elements of a flags list become NameplateFlag values, which fallbacks replace bad
 * parts, and where each problem is reported. read_flag needs the palette slots for its colours and
 * the flags already in the context for spotting a repeated id; it returns the flag without storing
 * it. read_flag_list goes through the whole array and leaves the accepted flags in the context. A
 * bad id or an element that is not an object loses the flag, while other faults are reported and
 * the rest of the flag is kept.
 */
#include "nameplate/format/flag_reader.hpp"

#include <cstdint>
#include <optional>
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

// Locates the array. Until an element has a usable id its issues use the index, as in flags[2].id;
// after that they use the id, as in flags.f.bands.
const IssueLocation kFlagsAt{"flags.json", "flags"};

// red = slot 0, blue = slot 1 (16), white = slot 2 (32); four tones each.
constexpr ColorRef kRed = 0;
// Slots lie 16 apart even though these have four tones each, so "blue[3]" is 16 + 3 = 19.
constexpr ColorRef kBlue = 16;
constexpr ColorRef kWhite = 32;

// The slots must be added in the order the constants above assume. The flag "taken" gives the
// repeated id something to collide with and makes the expected list size 1 after each read.
void set_up(NameplateLoadContext& context) {
  for (const char* slot : {"red", "blue", "white"}) add_palette_slot(context, slot, 4);
  context.flags.push_back(NameplateFlag{.id = "taken"});
}

// A bare member without braces, to be spliced into an element's text. It leaves out the weights,
// so each band must get the default of 1.
const std::string kThreeBands = R"("bands":[{"color":"red"},{"color":"white"},{"color":"blue"}])";
const std::vector<FlagBand> kThreeBandList = {{kRed, 1}, {kWhite, 1}, {kBlue, 1}};

// The id must stay "f", because the elements that are expected to give a flag use it and at() is
// called with pointers that start with it.
NameplateFlag flag_with(std::vector<FlagBand> bands) {
  return NameplateFlag{.id = "f", .bands = std::move(bands)};
}

// Turns a flag into text so that a failed comparison can be read; the tests also compare the flags
// themselves, so this need not be the sole proof of equality.
std::string describe(const std::optional<NameplateFlag>& flag) {
  if (!flag) return "no flag";
  std::string out = "flag " + flag->id + " bands";
  for (const FlagBand& band : flag->bands) {
    out += " " + std::to_string(band.color) + "x" + std::to_string(band.weight);
  }
  out += " overrides";
  for (const RowsOverride& o : flag->rows_overrides) {
    out += " " + std::to_string(o.rows) + ":";
    for (const std::uint16_t rows : o.band_rows) out += " " + std::to_string(rows);
  }
  if (flag->overlay) {
    out += " overlay " + std::to_string(static_cast<int>(flag->overlay->kind)) + " width " +
           std::to_string(flag->overlay->width) + " colors";
    for (const ColorRef c : flag->overlay->colors) out += " " + std::to_string(c);
  }
  out += flag->symmetric ? " symmetric" : "";
  out += " axis " + std::to_string(static_cast<int>(flag->axis));
  return out;
}

// For issues that carry numbers or no details. Cases whose issue names a slot, a colour or an id
// spell the issue out instead.
ExpectedIssue at(const std::string& pointer, std::vector<IssueValue> values = {}) {
  return {IssueCode::flags, kError, "flags.json#flags." + pointer, {}, std::move(values)};
}

struct FlagCase {
  std::string name;
  std::string element;
  // Empty when the element is dropped as a whole; otherwise the flag as it stands after bad parts
  // are left out or replaced.
  std::optional<NameplateFlag> flag;
  std::vector<ExpectedIssue> issues;
  // Position of the element in the list; it shows up in pointers only where the id could not be
  // used.
  std::size_t index = 0;
};

TEST(ReadFlag, ReadsAFlagsElementWithItsFallbacks) {
  // One more than the limit of 12: the excess is reported, yet all thirteen bands must be kept.
  std::vector<FlagBand> thirteen(13, FlagBand{kBlue, 1});
  std::string thirteen_text = R"("bands":[)";
  for (int i = 0; i < 13; ++i) thirteen_text += std::string(i ? "," : "") + R"({"color":"blue"})";
  thirteen_text += "]";

  // Takes the flag by value, so the shared three-band flag is not altered by the cases that build
  // on it.
  auto changed = [](NameplateFlag flag, auto change) {
    change(flag);
    return flag;
  };
  // With "symmetric" set, the band weights must read the same backwards, whatever the colours. 1,
  // 2, 3, 1, 4, 1 has equal ends and equal halves of 6, but its second and fifth weights are 2 and
  // 4, so it is reported. The flag stays symmetric even then. Bands dropped for a bad colour do
  // not take part: 1, 2, 1 without its middle is 1, 1 and passes.
  const NameplateFlag three = flag_with(kThreeBandList);
  // An empty, absent or mistyped list ends in this same count issue; the mistyped one is reported
  // for its type first.
  const ExpectedIssue no_bands = at("f.bands", {{"count", 0}, {"limit", 12}});
  // A bad band is dropped and its neighbours stay, but its weight is still checked, so one band
  // can give two issues. The index in a pointer is the one in the text, not among the accepted
  // bands. A bad weight falls back to 1 and keeps the band; 1.5 is not an integer, so that issue
  // has no "value". An id of 65 characters is too long, and an id that is not text is reported as
  // an empty one.
  const FlagCase cases[] = {
      {"three bands", "{\"id\":\"f\"," + kThreeBands + "}", three, {}},
      {"an id with a capital",
       R"({"id":"Uk","bands":[{"color":"red"}]})",
       std::nullopt,
       {{IssueCode::id_invalid, kError, "flags.json#flags[0].id", {{"id", "Uk"}}}}},
      {"no id",
       R"({"bands":[{"color":"red"}]})",
       std::nullopt,
       {{IssueCode::id_invalid, kError, "flags.json#flags[2].id", {{"id", ""}}}},
       2},
      {"an id that is a number",
       R"({"id":7})",
       std::nullopt,
       {{IssueCode::id_invalid, kError, "flags.json#flags[0].id", {{"id", ""}}}}},
      {"an id of 65 characters",
       R"({"id":")" + std::string(65, 'a') + R"("})",
       std::nullopt,
       {{IssueCode::id_invalid, kError, "flags.json#flags[0].id", {{"id", std::string(65, 'a')}}}}},
      {"a repeated id",
       R"({"id":"taken","bands":[{"color":"red"}]})",
       std::nullopt,
       {{IssueCode::flags, kError, "flags.json#flags.taken.id", {{"id", "taken"}}}},
       3},
      {"not an object", "[]", std::nullopt, {{IssueCode::flags, kError, "flags.json#flags[1]"}}, 1},
      {"the fourth band's colour",
       R"({"id":"f","bands":[{"color":"red"},{"color":"white"},{"color":"blue"},)"
       R"({"color":"nope"}]})",
       three,
       {{IssueCode::flags, kError, "flags.json#flags.f.bands[3].color", {{"slot", "nope"}}}}},
      {"a band's tone past the slot",
       R"({"id":"f","bands":[{"color":"red[4]"}]})",
       flag_with({}),
       {{IssueCode::flags,
         kError,
         "flags.json#flags.f.bands[0].color",
         {{"slot", "red"}},
         {{"tone", 4}, {"tones", 4}}}}},
      {"a literal band colour",
       R"({"id":"f","bands":[{"color":"#ff0000"}]})",
       flag_with({}),
       {{IssueCode::flags, kError, "flags.json#flags.f.bands[0].color", {{"color", "#ff0000"}}}}},
      {"bands empty", R"({"id":"f","bands":[]})", flag_with({}), {no_bands}},
      {"bands absent", R"({"id":"f"})", flag_with({}), {no_bands}},
      {"bands text", R"({"id":"f","bands":"red"})", flag_with({}), {at("f.bands"), no_bands}},
      {"thirteen bands",
       "{\"id\":\"f\"," + thirteen_text + "}",
       flag_with(thirteen),
       {at("f.bands", {{"count", 13}, {"limit", 12}})}},
      {"a band with only a weight",
       R"({"id":"f","bands":[{"weight":5}]})",
       flag_with({}),
       {at("f.bands[0].color")}},
      {"a band with a number colour",
       R"({"id":"f","bands":[{"color":3}]})",
       flag_with({}),
       {at("f.bands[0].color"), at("f.bands[0].color")}},
      {"a band that is not an object",
       R"({"id":"f","bands":["red",{"color":"red","weight":1000}]})",
       flag_with({{kRed, 1000}}),
       {at("f.bands[0]")}},
      {"a band weight of 0",
       R"({"id":"f","bands":[{"color":"red","weight":0}]})",
       flag_with({{kRed, 1}}),
       {at("f.bands[0].weight", {{"min", 1}, {"max", 1000}, {"value", 0}})}},
      {"a weight of a dropped band",
       R"({"id":"f","bands":[{"color":"nope","weight":1.5}]})",
       flag_with({}),
       {{IssueCode::flags, kError, "flags.json#flags.f.bands[0].color", {{"slot", "nope"}}},
        at("f.bands[0].weight", {{"min", 1}, {"max", 1000}})}},
      {"symmetric 1, 2, 1",
       R"({"id":"f","symmetric":true,"bands":[{"color":"red"},{"color":"blue","weight":2},)"
       R"({"color":"white"}]})",
       changed(flag_with({{kRed, 1}, {kBlue, 2}, {kWhite, 1}}),
               [](NameplateFlag& f) { f.symmetric = true; }),
       {}},
      {"symmetric 1, 2",
       R"({"id":"f","symmetric":true,"bands":[{"color":"red"},{"color":"red","weight":2}]})",
       changed(flag_with({{kRed, 1}, {kRed, 2}}), [](NameplateFlag& f) { f.symmetric = true; }),
       {at("f.symmetric")}},
      {"symmetric 2, 1, 1, 2 in any colours",
       R"({"id":"f","symmetric":true,"bands":[{"color":"red","weight":2},{"color":"blue"},)"
       R"({"color":"white"},{"color":"blue","weight":2}]})",
       changed(flag_with({{kRed, 2}, {kBlue, 1}, {kWhite, 1}, {kBlue, 2}}),
               [](NameplateFlag& f) { f.symmetric = true; }),
       {}},
      {"symmetric 1, 2, 3, 1, 4, 1: its ends and halves agree, its bands do not",
       R"({"id":"f","symmetric":true,"bands":[{"color":"red"},{"color":"red","weight":2},)"
       R"({"color":"red","weight":3},{"color":"red"},{"color":"red","weight":4},)"
       R"({"color":"red"}]})",
       changed(flag_with({{kRed, 1}, {kRed, 2}, {kRed, 3}, {kRed, 1}, {kRed, 4}, {kRed, 1}}),
               [](NameplateFlag& f) { f.symmetric = true; }),
       {at("f.symmetric")}},
      {"symmetric over the accepted bands",
       R"({"id":"f","symmetric":true,"bands":[{"color":"red"},{"color":"x","weight":2},)"
       R"({"color":"red"}]})",
       changed(flag_with({{kRed, 1}, {kRed, 1}}), [](NameplateFlag& f) { f.symmetric = true; }),
       {{IssueCode::flags, kError, "flags.json#flags.f.bands[1].color", {{"slot", "x"}}}}},
      {"symmetric not a bool",
       "{\"id\":\"f\",\"symmetric\":1," + kThreeBands + "}",
       three,
       {at("f.symmetric")}},
      {"axis ROWS",
       "{\"id\":\"f\",\"axis\":\"ROWS\"," + kThreeBands + "}",
       three,
       {{IssueCode::flags, kError, "flags.json#flags.f.axis", {{"value", "ROWS"}}}}},
      {"axis a number", "{\"id\":\"f\",\"axis\":0," + kThreeBands + "}", three, {at("f.axis")}},
      {"axis columns",
       "{\"id\":\"f\",\"axis\":\"columns\"," + kThreeBands + "}",
       changed(three, [](NameplateFlag& f) { f.axis = FlagAxis::columns; }),
       {}},
      {"a triangle with two colours",
       "{\"id\":\"f\",\"overlay\":{\"kind\":\"triangle\",\"colors\":[\"red\",\"white\"]}," +
           kThreeBands + "}",
       changed(three,
               [](NameplateFlag& f) {
                 // A triangle takes one colour, but the count issue does not trim the list, so
                 // both colours stay. The width was not given and becomes 1. An overlay whose kind
                 // is unknown or missing is dropped instead, and its colours and width are not
                 // looked at: the "star" case has both wrong and gives one issue.
                 f.overlay = FlagOverlay{{kRed, kWhite}, OverlayKind::triangle, 1};
               }),
       {at("f.overlay.colors", {{"count", 2}, {"min", 1}, {"max", 1}})}},
      {"an overlay of an unknown kind",
       "{\"id\":\"f\",\"overlay\":{\"kind\":\"star\",\"colors\":5,\"width\":99}," + kThreeBands +
           "}",
       three,
       {at("f.overlay.kind")}},
      {"an overlay without a kind",
       "{\"id\":\"f\",\"overlay\":{\"colors\":[\"red\"]}," + kThreeBands + "}",
       three,
       {at("f.overlay.kind")}},
      {"a chevron without colours",
       "{\"id\":\"f\",\"overlay\":{\"kind\":\"chevron\"}," + kThreeBands + "}",
       changed(three,
               [](NameplateFlag& f) {
                 // Having no colours is reported against this kind's range of 1 to 8, yet the
                 // overlay is kept with an empty list.
                 f.overlay = FlagOverlay{{}, OverlayKind::chevron, 1};
               }),
       {at("f.overlay.colors", {{"count", 0}, {"min", 1}, {"max", 8}})}},
      {"a circle with bad colours and width",
       "{\"id\":\"f\",\"overlay\":{\"kind\":\"circle\",\"colors\":[\"blue[3]\",3,\"nope\"],"
       "\"width\":9}," +
           kThreeBands + "}",
       changed(three,
               [](NameplateFlag& f) {
                 // The count is that of the elements as written, so three are reported against a
                 // maximum of 2 although one survives. "blue[3]" becomes 19, the number and the
                 // unknown slot are dropped with their own index in the pointer, and width 9 is
                 // past 8 and falls back to 1.
                 f.overlay = FlagOverlay{{19}, OverlayKind::circle, 1};
               }),
       {at("f.overlay.colors", {{"count", 3}, {"min", 1}, {"max", 2}}),
        at("f.overlay.colors[1]"),
        {IssueCode::flags, kError, "flags.json#flags.f.overlay.colors[2]", {{"slot", "nope"}}},
        at("f.overlay.width", {{"min", 1}, {"max", 8}, {"value", 9}})}},
      {"overlay colours as text",
       "{\"id\":\"f\",\"overlay\":{\"kind\":\"circle\",\"colors\":\"red\",\"width\":8}," +
           kThreeBands + "}",
       changed(three,
               [](NameplateFlag& f) {
                 // Colours of the wrong type give two issues, one for the type and one for the
                 // resulting count of 0. Width 8 is the upper bound and is kept.
                 f.overlay = FlagOverlay{{}, OverlayKind::circle, 8};
               }),
       {at("f.overlay.colors"), at("f.overlay.colors", {{"count", 0}, {"min", 1}, {"max", 2}})}},
      {"an overlay that is not an object",
       "{\"id\":\"f\",\"overlay\":\"circle\"," + kThreeBands + "}",
       three,
       {at("f.overlay")}},
      {"rows overrides of three bands",
       "{\"id\":\"f\",\"rowsOverride\":{\"9\":[3,3,3],\"10\":[3,3,3],\"+12\":[4,4,4],"
       "\"tall\":[3,3,3]}," +
           kThreeBands + "}",
       changed(three,
               [](NameplateFlag& f) {
                 // The rows of the bands must add up to the key: 3 + 3 + 3 is 9 and is accepted,
                 // but the same list under 10 is not. A rejected entry is left out without
                 // touching the others. With the axis set to columns, the next case reports the
                 // whole member once and keeps no override.
                 f.rows_overrides = {{{3, 3, 3}, 9}, {{4, 4, 4}, 12}};
               }),
       {at("f.rowsOverride.10", {{"bands", 3}}), at("f.rowsOverride.tall", {{"bands", 3}})}},
      {"rows overrides with columns",
       "{\"id\":\"f\",\"axis\":\"columns\",\"rowsOverride\":{\"9\":[3,3,3]}," + kThreeBands + "}",
       changed(three, [](NameplateFlag& f) { f.axis = FlagAxis::columns; }),
       {at("f.rowsOverride")}},
      {"rows overrides not an object",
       "{\"id\":\"f\",\"rowsOverride\":[9]," + kThreeBands + "}",
       three,
       {at("f.rowsOverride")}},
      {"an override of 0 rows without bands",
       R"({"id":"f","rowsOverride":{"0":[]}})",
       changed(flag_with({}),
               [](NameplateFlag& f) {
                 // No bands and no rows agree with each other, and the empty sum equals 0, so this
                 // override is accepted and the missing bands are the one problem.
                 f.rows_overrides = {{{}, 0}};
               }),
       {no_bands}},
      {"override keys",
       "{\"id\":\"f\",\"rowsOverride\":{\"012\":[4,4,4],\"0000012\":[4,4,4],\"+012\":[4,4,4],"
       "\"65536\":[4,4,4],\"99999999999999999999\":[4,4,4],\"-1\":[4,4,4],\" 9\":[3,3,3],"
       "\"+\":[4,4,4],\"\":[4,4,4],\"++12\":[4,4,4],\"12 \":[4,4,4]}," +
           kThreeBands + "}",
       changed(three,
               [](NameplateFlag& f) {
                 // A key may have leading zeros and one plus sign, so the first three keys all
                 // mean 12. They are different JSON keys, and all three entries are kept in order
                 // without merging. 65536 is one past what 16 bits hold; signs without digits, a
                 // second plus, a minus, spaces and the empty key are rejected too.
                 f.rows_overrides = {{{4, 4, 4}, 12}, {{4, 4, 4}, 12}, {{4, 4, 4}, 12}};
               }),
       {at("f.rowsOverride.65536", {{"bands", 3}}),
        at("f.rowsOverride.99999999999999999999", {{"bands", 3}}),
        at("f.rowsOverride.-1", {{"bands", 3}}), at("f.rowsOverride. 9", {{"bands", 3}}),
        at("f.rowsOverride.+", {{"bands", 3}}), at("f.rowsOverride.", {{"bands", 3}}),
        at("f.rowsOverride.++12", {{"bands", 3}}), at("f.rowsOverride.12 ", {{"bands", 3}})}},
      {"override rows of each band",
       "{\"id\":\"f\",\"rowsOverride\":{\"65535\":[65533,1,1],\"3\":[1,1],\"4\":[2,1,1,0],"
       "\"5\":[3,1,1.0],\"6\":[3,1,1],\"7\":[0,6,1],\"8\":[\"2\",3,3],\"9\":{},"
       "\"1\":[65535,1,1],\"2\":[65536,1,1]}," +
           kThreeBands + "}",
       changed(three,
               [](NameplateFlag& f) {
                 // 65533 + 1 + 1 just reaches the largest 16-bit number. Key 4 has the right sum
                 // but four entries for three bands, and key 7 has the right sum but a band of 0
                 // rows. Keys 1 and 2 guard against wrapping: in 16 bits 65535 + 1 + 1 would
                 // become 1, and 65536 would become 0 and give 2, so both would match falsely.
                 f.rows_overrides = {{{65533, 1, 1}, 65535}};
               }),
       {at("f.rowsOverride.3", {{"bands", 3}}), at("f.rowsOverride.4", {{"bands", 3}}),
        at("f.rowsOverride.5", {{"bands", 3}}), at("f.rowsOverride.6", {{"bands", 3}}),
        at("f.rowsOverride.7", {{"bands", 3}}), at("f.rowsOverride.8", {{"bands", 3}}),
        at("f.rowsOverride.9", {{"bands", 3}}), at("f.rowsOverride.1", {{"bands", 3}}),
        at("f.rowsOverride.2", {{"bands", 3}})}},
  };
  // No element in the table has an unknown key, so both report modes must give the same issues.
  for (const bool keep_all : {false, true}) {
    for (const FlagCase& c : cases) {
      const std::string what = c.name + (keep_all ? " (all issues)" : "");
      NameplateContextFixture fixture(keep_all);
      set_up(fixture.context);
      const JsonDocument document = parse_document(c.element);
      const std::optional<NameplateFlag> flag =
          read_flag(fixture.context, document.root(), kFlagsAt, c.index);
      // The texts are compared first for a readable message; the comparison of the flags
      // themselves follows.
      EXPECT_EQ(describe(flag), describe(c.flag)) << what;
      EXPECT_EQ(flag, c.flag) << what;
      testing::expect_issues(fixture.context.report().issues(), c.issues, what);
      EXPECT_EQ(fixture.context.flags.size(), 1u) << what;  // the caller appends
    }
  }
}

TEST(ReadFlag, ReportsUnknownKeysBelowTheFlagOnlyWhenAllIssuesAreKept) {
  // "Id" is not taken for "id": the flag is still called f, and the issues below use that name
  // although "Id" comes first. The other two keys sit in a band and in the overlay, so the check
  // covers all three depths.
  const std::string element = R"({"Id":"x","id":"f","bands":[{"color":"red","tone":1}],)"
                              R"("overlay":{"kind":"circle","colors":["red"],"size":2}})";
  for (const bool keep_all : {false, true}) {
    NameplateContextFixture fixture(keep_all);
    set_up(fixture.context);
    const JsonDocument document = parse_document(element);
    const std::optional<NameplateFlag> flag =
        read_flag(fixture.context, document.root(), kFlagsAt, 0);
    // Unknown keys must not cost the flag, in either report mode.
    ASSERT_TRUE(flag.has_value());
    std::vector<ExpectedIssue> expected;
    if (keep_all) {
      expected = {
          {IssueCode::unknown_key, kError, "flags.json#flags.f.Id", {{"key", "Id"}}},
          {IssueCode::unknown_key, kError, "flags.json#flags.f.bands[0].tone", {{"key", "tone"}}},
          {IssueCode::unknown_key, kError, "flags.json#flags.f.overlay.size", {{"key", "size"}}}};
    }
    testing::expect_issues(fixture.context.report().issues(), expected,
                           keep_all ? "all issues" : "errors");
  }
}

// A list of 17 flags is one too many: reported, and every flag is still read and kept; a later
// element repeating an accepted id is dropped.
TEST(ReadFlagList, CountsTheElementsAndKeepsEveryFlagRead) {
  std::string seventeen = "[";
  for (int i = 0; i < 17; ++i) {
    seventeen += std::string(i ? "," : "") + R"({"id":"f)" + std::to_string(i) +
                 R"(","bands":[{"color":"red"}]})";
  }
  // The repeat of f3 makes 18 elements. The count issue is about elements, so it says 18, while 17
  // flags are kept.
  seventeen += R"(,{"id":"f3","bands":[{"color":"blue"}]}])";
  const struct {
    std::string name;
    std::string flags;
    // Size of the context's list afterwards. An empty array is reported with count 0 under the
    // same limit detail as one that is too long.
    std::size_t flags_read;
    std::vector<ExpectedIssue> issues;
  } cases[] = {
      {"seventeen and a repeat",
       seventeen,
       17,
       {{IssueCode::flags, kError, "flags.json#flags", {}, {{"count", 18}, {"limit", 16}}},
        {IssueCode::flags, kError, "flags.json#flags.f3.id", {{"id", "f3"}}}}},
      {"none",
       "[]",
       0,
       {{IssueCode::flags, kError, "flags.json#flags", {}, {{"count", 0}, {"limit", 16}}}}},
      {"two",
       R"([{"id":"a","bands":[{"color":"red"}]},{"id":"b","bands":[{"color":"red"}]}])",
       2,
       {}},
  };
  for (const auto& c : cases) {
    NameplateContextFixture fixture(false);
    // No flag is put into the context beforehand, so the size checked below comes from
    // read_flag_list alone.
    for (const char* slot : {"red", "blue"}) add_palette_slot(fixture.context, slot, 4);
    const JsonDocument document = parse_document(c.flags);
    read_flag_list(fixture.context, document.root(), kFlagsAt);
    EXPECT_EQ(fixture.context.flags.size(), c.flags_read) << c.name;
    testing::expect_issues(fixture.context.report().issues(), c.issues, c.name);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
