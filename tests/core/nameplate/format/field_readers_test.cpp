/*
 * Feeds small JSON texts to helpers that read bounded numbers, integer arrays, anchor names and
 * object members, and compares the results with expected ones. The number readers return a plain
 * value and put a rejection into the context's report, so those cases check both after one call.
 * The member helpers return lists whose entries may carry a location, and seen() flattens these
 * into rows that can be compared. A base object is merged either directly or after
 * taken_over_members has cut it down, and both routes end in merge_members.
 */
#include "nameplate/format/field_readers.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/format/nameplate_context_fixture.hpp"
#include "nameplate/format/anchor.hpp"
#include "nameplate/format/member_list.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::ExpectedIssue;
using testing::kError;
using testing::NameplateContextFixture;
using testing::parse_document;

// The empty pointer stands for the root of the file: the path text is then the bare file name, and
// a child's pointer starts without a leading dot, as in "layers/glow.json#v".
const IssueLocation kLayerFile{"layers/glow.json", ""};

// Both readers over one member "v" of a layer file, at top level or inside its "art" object.
TEST(BoundedReaders, AcceptOnlyInRangeNumbersOfTheirKindAndElseReportAtTheMember) {
  // A double has 53 significant bits, so the cast of this value in the table rounds up to 2^63.
  // The reported detail is a double too and must show the same rounding.
  constexpr std::int64_t kTwoTo63Min1 = INT64_MAX;
  struct Case {
    std::string name;
    bool as_float;
    std::string member;  // the JSON of "v", empty when absent
    // The integer calls cast these to 64-bit integers, so integer rows need whole numbers here.
    // The fallback is what comes back for an absent member and for a rejected one alike.
    double min, max, fallback;
    double expected;
    // Set where the member is of the wanted kind but outside the bounds. For text, or for 12.0
    // read as an integer, the issue carries just min and max.
    std::optional<double> shown;  // the "value" detail when rejected
    bool rejected;
  };
  // The integer reader judges the spelling, not the numeric value: 12.0 and 1e2 are rejected
  // although they are whole. 2^63-1 still counts as an integer and fails on range with its value
  // shown, while 2^63 does not fit and shows none. The float reader accepts integers and converts
  // 2^63. The fallback is not held to the bounds: with 1 to 600 and fallback 0, reading 999 gives
  // 0.
  const Case cases[] = {
      // clang-format off
      {"int above max", false, "300", 0, 256, 7, 7, 300, true},
      {"int with a fraction", false, "12.0", 0, 256, 7, 7, std::nullopt, true},
      {"int with an exponent", false, "1e2", 0, 256, 7, 7, std::nullopt, true},
      {"int as text", false, "\"12\"", 0, 256, 7, 7, std::nullopt, true},
      {"int null", false, "null", 0, 256, 7, 7, std::nullopt, true},
      {"int true", false, "true", 0, 256, 7, 7, std::nullopt, true},
      {"int array", false, "[]", 0, 256, 7, 7, std::nullopt, true},
      {"int object", false, "{}", 0, 256, 7, 7, std::nullopt, true},
      {"int absent", false, "", 0, 256, 7, 7, std::nullopt, false},
      {"int at min", false, "0", 0, 256, 7, 0, std::nullopt, false},
      {"int at max", false, "256", 0, 256, 7, 256, std::nullopt, false},
      {"int below min", false, "-1", 0, 256, 7, 7, -1, true},
      {"int 2^63 is no integer", false, "9223372036854775808", 0, 256, 7, 7, std::nullopt, true},
      {"int 2^63-1 is one", false, "9223372036854775807", 0, 256, 7, 7,
       static_cast<double>(kTwoTo63Min1), true},
      {"int negative with negative min", false, "-3", -5, 5, 7, -3, std::nullopt, false},
      {"int default outside the range", false, "999", 1, 600, 0, 0, 999, true},
      {"float from an integer", true, "2", 0, 4, 1, 2, std::nullopt, false},
      {"float negative integer", true, "-3", -5, 5, 1, -3, std::nullopt, false},
      {"float fraction", true, "0.25", 0, 4, 1, 0.25, std::nullopt, false},
      {"float at both bounds", true, "4.0", 0, 4, 1, 4, std::nullopt, false},
      {"float above max", true, "4.5", 0, 4, 1, 1, 4.5, true},
      {"float 2^63 converted", true, "9223372036854775808", 0, 4, 1, 1, 9223372036854775808.0,
       true},
      {"float as text", true, "\"2\"", 0, 4, 1, 1, std::nullopt, true},
      {"float null", true, "null", 0, 4, 1, 1, std::nullopt, true},
      {"float absent", true, "", 0, 4, 1, 1, std::nullopt, false},
      // clang-format on
  };
  // Neither the report mode nor the depth may change the outcome, so each case runs four times,
  // each time with a fresh context.
  for (const bool keep_all : {false, true}) {
    for (const bool nested : {false, true}) {
      for (const Case& c : cases) {
        const std::string what = c.name + (nested ? " in art" : "") + (keep_all ? " kept" : "");
        NameplateContextFixture fixture(keep_all);
        // The absent case holds an unrelated member "w", which must draw no issue from the readers
        // even when the report keeps everything.
        const std::string object = c.member.empty() ? "{\"w\":1}" : "{\"v\":" + c.member + "}";
        const JsonDocument document = parse_document(nested ? "{\"art\":" + object + "}" : object);
        const JsonValue holder = nested ? *document.root().find("art") : document.root();
        // This locates the object that holds "v", not "v" itself; the reader appends the member
        // name, which gives "art.v" in the nested case.
        const IssueLocation at = nested ? child_location(kLayerFile, "art") : kLayerFile;
        // Both branches need one type, so the integer result is widened to double. The integers
        // expected here are small enough to stay exact.
        const double got =
            c.as_float ? read_bounded_float(fixture.context, holder, "v", at, IssueCode::layer,
                                            c.min, c.max, c.fallback)
                       : static_cast<double>(read_bounded_int(
                             fixture.context, holder, "v", at, IssueCode::layer,
                             static_cast<std::int64_t>(c.min), static_cast<std::int64_t>(c.max),
                             static_cast<std::int64_t>(c.fallback)));
        EXPECT_EQ(got, c.expected) << what;
        // Stays empty for accepted and absent members, so the comparison also catches an issue
        // that should not be there.
        std::vector<ExpectedIssue> expected;
        if (c.rejected) {
          ExpectedIssue issue{IssueCode::layer,
                              kError,
                              nested ? "layers/glow.json#art.v" : "layers/glow.json#v",
                              {},
                              {{"min", c.min}, {"max", c.max}}};
          if (c.shown) issue.values.push_back({"value", *c.shown});
          expected.push_back(issue);
        }
        testing::expect_issues(fixture.context.report().issues(), expected, what);
      }
    }
  }
}

// One unsuitable element loses the whole list: [1,2.5,3,4] gives nullopt, not 1, 3, 4. An empty
// array is a valid empty list and must stay distinct from nullopt.
TEST(IntegerList, GivesEverySigned64BitIntegerOrNothing) {
  const struct {
    std::string array;
    std::optional<std::vector<std::int64_t>> expected;
  } cases[] = {
      {"[1,-2,3,4]", std::vector<std::int64_t>{1, -2, 3, 4}},
      {"[1,2.5,3,4]", std::nullopt},
      {"[]", std::vector<std::int64_t>{}},
      {"[9223372036854775807,-9223372036854775808]",
       std::vector<std::int64_t>{INT64_MAX, INT64_MIN}},
      {"[9223372036854775808]", std::nullopt},
      {"[1,2.0]", std::nullopt},
      {"[1,\"2\"]", std::nullopt},
      {"[1,null]", std::nullopt},
  };
  for (const auto& c : cases) {
    const JsonDocument document = parse_document(c.array);
    EXPECT_EQ(integer_list(document.root().elements()), c.expected) << c.array;
  }
}

TEST(NewErrorIssue, IsAnErrorAtTheLocationWithoutDetails) {
  const Issue top = new_error_issue(kLayerFile, IssueCode::animation);
  testing::expect_issue(top, {IssueCode::animation, kError, "layers/glow.json"}, "top");
  // The index is zero-based and follows the member name in brackets without a dot.
  const Issue member =
      new_error_issue(element_location(child_location(kLayerFile, "rings"), 2), IssueCode::layer);
  testing::expect_issue(member, {IssueCode::layer, kError, "layers/glow.json#rings[2]"}, "ring");
}

TEST(CompareAnchorName, MatchesTheTenNamesExactly) {
  // The position in this array is the number compare_anchor_name must return, so the order is part
  // of the check. The loop runs to kAnchorCount, so a new anchor needs its name here as well.
  const char* names[] = {"top",       "bottom",      "left",         "right",     "top_left",
                         "top_right", "bottom_left", "bottom_right", "name_left", "name_right"};
  for (std::uint8_t i = 0; i < kAnchorCount; ++i) {
    EXPECT_EQ(compare_anchor_name(names[i]), i) << names[i];
  }
  // Near misses in case, surrounding space and length show that nothing is trimmed, folded or
  // matched by prefix.
  for (const char* other :
       {"NAME_LEFT", "Name_left", "name_left ", " top", "", "center", "name_lef", "name_left_x"}) {
    EXPECT_EQ(compare_anchor_name(other), kNoAnchor) << "'" << other << "'";
  }
}

// (key, value text, pointer or none) of each entry.
struct Seen {
  std::string key;
  std::string value;
  // Empty for an entry taken over from a base object, since such entries carry no location after a
  // merge.
  std::optional<std::string> pointer;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> seen(const MemberList& list) {
  std::vector<Seen> out;
  for (const MemberEntry& entry : list.entries) {
    // A JSON null becomes the text "null" and other values that are not text become "", so a row
    // cannot tell null from the string "null". The cases avoid that string.
    std::string value = entry.value.is_null() ? "null" : "";
    if (const auto text = entry.value.string_value()) value = *text;
    std::optional<std::string> pointer;
    if (entry.location) {
      // A row keeps only the pointer, so the file name has to be checked here or a wrong one would
      // go unnoticed.
      EXPECT_EQ(entry.location->file_name, "manifest.json") << entry.key;
      pointer = entry.location->pointer;
    }
    out.push_back({std::string(entry.key), value, pointer});
  }
  return out;
}

TEST(CollectMembers, KeepsDocumentOrderAndLocatesEachMember) {
  const IssueLocation text_at{"manifest.json", "text"};
  // An absent object still yields a list with its location, so a caller can point at the place
  // where the members would have been.
  const MemberList absent = collect_members(std::nullopt, text_at);
  EXPECT_TRUE(absent.entries.empty());
  EXPECT_EQ(path_text(absent.location), "manifest.json#text");

  const JsonDocument document = parse_document(R"({"b":"1","a":"2"})");
  const MemberList list = collect_members(document.root(), text_at);
  // "b" comes before "a" as in the text, which a list sorted by key would fail.
  EXPECT_EQ(seen(list), (std::vector<Seen>{{"b", "1", "text.b"}, {"a", "2", "text.a"}}));
  ASSERT_NE(list.find("a"), nullptr);
  EXPECT_EQ(list.find("a")->key, "a");
  EXPECT_EQ(list.find("A"), nullptr);
}

TEST(MergeMembers, OverrideReplacesAndFollowsTheKeptBaseMembers) {
  const IssueLocation at{"manifest.json", "variants[1].text"};
  const struct {
    std::string name;
    std::optional<std::string> base;
    std::string override_object;
    // Kept base members come first in their own order, then the override's members in theirs. With
    // base a, b, c and override c, a, only b is kept, and the result is b, c, a. A replaced key
    // therefore moves to the override's position.
    std::vector<Seen> expected;
  } cases[] = {
      {"empty override", R"({"a":"1","b":"2"})", "{}", {{"a", "1", {}}, {"b", "2", {}}}},
      {"override c, a over a, b, c",
       R"({"a":"1","b":"2","c":"3"})",
       R"({"c":"x","a":"y"})",
       {{"b", "2", {}}, {"c", "x", "variants[1].text.c"}, {"a", "y", "variants[1].text.a"}}},
      {"null still replaces",
       R"({"a":"1","b":"2"})",
       R"({"a":null})",
       {{"b", "2", {}}, {"a", "null", "variants[1].text.a"}}},
      {"key only in the override",
       R"({"a":"1"})",
       R"({"d":"4"})",
       {{"a", "1", {}}, {"d", "4", "variants[1].text.d"}}},
      {"no base", std::nullopt, R"({"d":"4"})", {{"d", "4", "variants[1].text.d"}}},
  };
  for (const auto& c : cases) {
    // The parser needs some text even when there is no base, so "null" stands in; the call below
    // then passes nullopt and not this document's root.
    const JsonDocument base = parse_document(c.base.value_or("null"));
    const JsonDocument override_object = parse_document(c.override_object);
    const MemberList merged = merge_members(c.base ? std::optional(base.root()) : std::nullopt,
                                            override_object.root(), at);
    EXPECT_EQ(seen(merged), c.expected) << c.name;
    EXPECT_EQ(path_text(merged.location), "manifest.json#variants[1].text") << c.name;
  }
}

// The base members taken once, then merged under each override as the base object would be.
TEST(TakenOverMembers, KeepsTheNamedBaseMembersForEveryOverride) {
  const JsonDocument base = parse_document(R"({"x":"0","b":"1","a":"2","c":"3"})");
  // The keys select but do not order: the result is b, a as in the base object, "x" is left out,
  // and "zz" matches nothing and adds no entry.
  const std::array<std::string_view, 3> keys = {"a", "b", "zz"};
  const MemberList taken = taken_over_members(base.root(), keys);
  EXPECT_EQ(seen(taken), (std::vector<Seen>{{"b", "1", {}}, {"a", "2", {}}}));
  EXPECT_TRUE(taken_over_members(std::nullopt, keys).entries.empty());

  const IssueLocation at{"manifest.json", "variants[1].badge"};
  // "x" was not taken from the base, yet the override's own "x" appears in the result: the key
  // list limits the base members, not the override.
  const JsonDocument override_object = parse_document(R"({"a":"y","x":"z"})");
  const MemberList merged = merge_members(taken, override_object.root(), at);
  EXPECT_EQ(seen(merged), (std::vector<Seen>{{"b", "1", {}},
                                             {"a", "y", "variants[1].badge.a"},
                                             {"x", "z", "variants[1].badge.x"}}));
  EXPECT_EQ(path_text(merged.location), "manifest.json#variants[1].badge");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
