/*
 * Feeds JSON badge objects to read_badge and compares the resulting style, colours and reported
 * issues with expected ones. A table test runs each object both as members with a location and as
 * a bundle's members without one, since the latter stay silent about most errors. The remaining
 * tests cover reading colours only and a variant merged over its bundle, where the members that
 * the variant writes decide whether the placement is read again. All of them first fill the
 * context through set_up, whose slot and layer order fixes the colour and layer numbers expected
 * later.
 */
#include "nameplate/format/badge_style.hpp"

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

// Must agree with the "manifest.json#badge." prefix that at_member writes, or no located issue
// would match.
const IssueLocation kBadgeAt{"manifest.json", "badge"};
// Anchor numbers as stored in BadgeStyle. The two differ in how "at" is treated: it is accepted on
// the top edge and reported on the top left corner.
constexpr std::uint8_t kTop = 0;
constexpr std::uint8_t kTopLeft = 4;

// Slots "b" (3 tones) and "primary" (16 tones); layers body0 (body), spark (sprite), fx
// (emitter), body1 (body).
void set_up(NameplateLoadContext& context) {
  // The order of the slots fixes the colour numbers used below. Each slot starts at a multiple of
  // 16, whatever its tone count: "b" is slot 0, so "b[2]" is 2, and "primary" is slot 1, so
  // "primary" is 16 and "primary[1]" is 17.
  add_palette_slot(context, "b", 3);
  add_palette_slot(context, "primary", 16);
  const struct {
    const char* id;
    LayerKind kind;
  } layers[] = {{"body0", LayerKind::body},
                {"spark", LayerKind::sprite},
                {"fx", LayerKind::emitter},
                {"body1", LayerKind::body}};
  // A layer's position in this list is the number that "of" resolves to, so "body1" becomes 3.
  // Inserting or reordering layers changes the expected styles.
  for (const auto& layer : layers) {
    LayerEntry entry{};
    entry.id = layer.id;
    entry.kind = layer.kind;
    context.layer_entries.push_back(entry);
  }
}

// Colours that differ from the defaults, so that a kept field shows.
BadgeColorSettings base_colors() {
  return {.candidates = {7}, .tint = 9, .decoration = 2, .decoration_color = 10};
}

// Puts a style on one line so that a failed comparison can be read. An empty optional prints as
// "-", which keeps it apart from a stored 0.
std::string describe(const BadgeStyle& style) {
  std::string out = "placement " + std::to_string(static_cast<int>(style.placement));
  out += " anchor " + std::to_string(style.anchor);
  out += " offset " + std::to_string(style.offset.x) + "," + std::to_string(style.offset.y);
  out += " follow " + std::to_string(static_cast<int>(style.follow));
  out += " of " + (style.of ? std::to_string(*style.of) : std::string("-"));
  out += " at " + (style.at ? std::to_string(*style.at) : std::string("-"));
  return out;
}

// The table test compares colours through this text alone, so a field left out here would go
// unchecked there. Candidates are printed in order, which makes their order part of the
// comparison.
std::string describe(const BadgeColorSettings& colors) {
  std::string out = "candidates";
  for (const ColorRef c : colors.candidates) out += " " + std::to_string(c);
  out += " tint " + (colors.tint ? std::to_string(*colors.tint) : std::string("-"));
  out += " decoration " + std::to_string(colors.decoration) + " " +
         (colors.decoration_color ? std::to_string(*colors.decoration_color) : std::string("-"));
  return out;
}

// Fields not named here keep their defaults, so callers set only what a case adds.
BadgeStyle placed(std::uint8_t anchor) {
  return {.placement = BadgePlacement::placed, .anchor = anchor};
}

// One row of the table: the badge object to read and what must come out of it.
struct BadgeCase {
  std::string name;
  std::string object;
  // The style expected after the read, whether or not the members have a location; only the issues
  // differ between the two.
  BadgeStyle style;
  // The colours expected when the read starts from base_colors().
  BadgeColorSettings colors;
  std::vector<ExpectedIssue> issues;
  // Read as the bundle's members without a location: only a missing "anchor" or "of" is reported.
  std::vector<ExpectedIssue> bundle_member_issues{};
};

// The key may be a path below the badge, such as "candidates[1]" for the second candidate.
ExpectedIssue at_member(IssueCode code, const std::string& key) {
  return {code, kError, "manifest.json#badge." + key};
}

TEST(ReadBadge, ReadsThePlacementAndColoursWithTheirFallbacks) {
  const ExpectedIssue missing_anchor = at_member(IssueCode::badge, "anchor");
  const ExpectedIssue missing_of = at_member(IssueCode::badge, "of");
  // The limit is inclusive and holds for both signs: [-32,32] is accepted and [40,0] is reported.
  // A rejected offset is dropped as a whole, so the valid 0 beside the 40 is not kept on its own.
  const ExpectedIssue bad_offset{
      IssueCode::badge, kError, "manifest.json#badge.offset", {}, {{"limit", 32}}};
  // The default style, expected when no placement is written and also when "placed" lacks a usable
  // anchor.
  const BadgeStyle reserve{};
  BadgeStyle offset_style = placed(kTopLeft);
  offset_style.offset = {4, -2};
  // "follow" is reported under reserve, yet its value stays in the style.
  BadgeStyle reserve_line{.follow = BadgeFollow::line};
  // A missing "of" is reported but does not undo the follow value.
  BadgeStyle top_outside = placed(kTop);
  top_outside.follow = BadgeFollow::outside;
  BadgeStyle top_line = placed(kTop);
  top_line.follow = BadgeFollow::line;
  // Expected when "at" is text: the resolved "of" stays and "at" remains empty.
  BadgeStyle top_line_of = top_line;
  top_line_of.of = 3;
  // The JSON says "placed", but a usable "at" on an edge with a follow value turns the placement
  // into placed_at. The styles below are copies of this one, so a change here reaches them too.
  BadgeStyle along = top_line;
  along.placement = BadgePlacement::placed_at;
  // Index of "body1" in the layers that set_up adds.
  along.of = 3;
  along.at = 0.5;
  // The same members on a corner: "at" is reported and the placement stays placed, though the 0.5
  // is still stored.
  BadgeStyle corner_line = along;
  corner_line.placement = BadgePlacement::placed;
  corner_line.anchor = kTopLeft;
  // Both ends of the edge count as valid, so 0 and 1 give placed_at without an issue.
  BadgeStyle edge_start = along;
  edge_start.at = 0.0;
  BadgeStyle edge_end = along;
  edge_end.at = 1.0;
  // An "at" of 1.5 is reported and keeps the placement at placed, but the number itself is stored
  // unclamped.
  BadgeStyle past_edge = along;
  past_edge.placement = BadgePlacement::placed;
  past_edge.at = 1.5;
  // Without a follow value "at" has no edge to run along, so it is reported; here too the number
  // is kept.
  BadgeStyle at_without_follow = placed(kTop);
  at_without_follow.at = 0.5;
  BadgeStyle carried{.placement = BadgePlacement::carried, .anchor = kTop};

  // Applies one change to a copy of the base colours, so a row names only the field that should
  // differ and the rest are checked as kept.
  auto colors_with = [](auto change) {
    BadgeColorSettings colors = base_colors();
    change(colors);
    return colors;
  };
  // Sets the decoration and its colour together, because writing either one replaces both: a lone
  // "decorationColor" ends at kind 0 with no colour, not at the base's 2 and 10. In the rows
  // below, 1 is auto, 2 shadow and 3 outline, while none and unknown names give 0.
  auto decorated = [](std::uint32_t kind, std::optional<ColorRef> color) {
    BadgeColorSettings colors = base_colors();
    colors.decoration = kind;
    colors.decoration_color = color;
    return colors;
  };
  // Rows that leave out the last list expect silence when read as bundle members. A bad tint
  // clears the tint instead of keeping the base's 9, whereas empty candidates are reported and the
  // base's list stays. With ["b",3] the valid entry is kept as colour 0 and only the second is
  // reported. A non-text "decorationColor" under none is reported twice, once more than a valid
  // colour there.
  const BadgeCase cases[] = {
      {"no members", "{}", reserve, base_colors(), {}},
      {"placed at a corner with an offset",
       R"({"placement":"placed","anchor":"top_left","offset":[4,-2]})",
       offset_style,
       base_colors(),
       {}},
      {"placed without an anchor",
       R"({"placement":"placed"})",
       reserve,
       base_colors(),
       {missing_anchor},
       {missing_anchor}},
      {"placed at no anchor name",
       R"({"placement":"placed","anchor":"middle"})",
       reserve,
       base_colors(),
       {missing_anchor}},
      {"placed at an anchor that is not text",
       R"({"placement":"placed","anchor":3})",
       reserve,
       base_colors(),
       {missing_anchor}},
      {"unknown placement",
       R"({"placement":"hidden","anchor":"top"})",
       BadgeStyle{.anchor = kTop},
       base_colors(),
       {at_member(IssueCode::badge, "placement")}},
      {"carried keeps what was read",
       R"({"placement":"carried","anchor":"top"})",
       carried,
       base_colors(),
       {}},
      {"offset past 32", R"({"offset":[40,0]})", reserve, base_colors(), {bad_offset}},
      {"offset with a fraction", R"({"offset":[1.5,0]})", reserve, base_colors(), {bad_offset}},
      {"offset of three", R"({"offset":[1,2,3]})", reserve, base_colors(), {bad_offset}},
      {"offset at the limits",
       R"({"offset":[-32,32]})",
       BadgeStyle{.offset = {-32, 32}},
       base_colors(),
       {}},
      // The follow issue, and the missing "of" that every follow value other than none needs.
      {"follow under reserve",
       R"({"placement":"reserve","follow":"line"})",
       reserve_line,
       base_colors(),
       {at_member(IssueCode::follow, "follow"), missing_of},
       {missing_of}},
      {"unknown follow",
       R"({"placement":"placed","anchor":"top","follow":"around"})",
       placed(kTop),
       base_colors(),
       {at_member(IssueCode::follow, "follow")}},
      {"follow without of",
       R"({"placement":"placed","anchor":"top","follow":"outside"})",
       top_outside,
       base_colors(),
       {missing_of},
       {missing_of}},
      {"of a sprite layer",
       R"({"placement":"placed","anchor":"top","follow":"line","of":"spark"})",
       top_line,
       base_colors(),
       {at_member(IssueCode::badge, "of")}},
      {"of an emitter layer",
       R"({"placement":"placed","anchor":"top","follow":"line","of":"fx"})",
       top_line,
       base_colors(),
       {at_member(IssueCode::badge, "of")}},
      {"of an unknown layer",
       R"({"placement":"placed","anchor":"top","follow":"line","of":"zz"})",
       top_line,
       base_colors(),
       {at_member(IssueCode::badge, "of")}},
      {"of without follow",
       R"({"placement":"placed","anchor":"top","of":"body0"})",
       placed(kTop),
       base_colors(),
       {at_member(IssueCode::badge, "of")}},
      {"along the top edge",
       R"({"placement":"placed","anchor":"top","follow":"line","of":"body1","at":0.5})",
       along,
       base_colors(),
       {}},
      {"at the start of the edge",
       R"({"placement":"placed","anchor":"top","follow":"line","of":"body1","at":0})",
       edge_start,
       base_colors(),
       {}},
      {"at the end of the edge",
       R"({"placement":"placed","anchor":"top","follow":"line","of":"body1","at":1.0})",
       edge_end,
       base_colors(),
       {}},
      {"at on a corner",
       R"({"placement":"placed","anchor":"top_left","follow":"line","of":"body1","at":0.5})",
       corner_line,
       base_colors(),
       {at_member(IssueCode::anchor, "at")}},
      {"at past the edge",
       R"({"placement":"placed","anchor":"top","follow":"line","of":"body1","at":1.5})",
       past_edge,
       base_colors(),
       {at_member(IssueCode::anchor, "at")}},
      {"at without follow",
       R"({"placement":"placed","anchor":"top","at":0.5})",
       at_without_follow,
       base_colors(),
       {at_member(IssueCode::anchor, "at")}},
      {"at as text",
       R"({"placement":"placed","anchor":"top","follow":"line","of":"body1","at":"0.5"})",
       top_line_of,
       base_colors(),
       {at_member(IssueCode::anchor, "at")}},
      {"tint none clears it",
       R"({"tint":"none"})",
       reserve,
       colors_with([](BadgeColorSettings& c) { c.tint.reset(); }),
       {}},
      {"tint of a tone",
       R"({"tint":"primary[1]"})",
       reserve,
       colors_with([](BadgeColorSettings& c) { c.tint = 17; }),
       {}},
      {"tint literal",
       R"({"tint":"#00ff00"})",
       reserve,
       colors_with([](BadgeColorSettings& c) { c.tint = 0x10000000; }),
       {}},
      {"tint of no slot",
       R"({"tint":"nope"})",
       reserve,
       colors_with([](BadgeColorSettings& c) { c.tint.reset(); }),
       {{IssueCode::badge, kError, "manifest.json#badge.tint", {{"slot", "nope"}}}}},
      {"tint not text",
       R"({"tint":5})",
       reserve,
       colors_with([](BadgeColorSettings& c) { c.tint.reset(); }),
       {at_member(IssueCode::badge, "tint")}},
      {"auto decoration takes no colour",
       R"({"decoration":"auto","decorationColor":"b[1]"})",
       reserve,
       decorated(1, std::nullopt),
       {at_member(IssueCode::badge, "decorationColor")}},
      {"outline without a colour",
       R"({"decoration":"outline"})",
       reserve,
       decorated(3, std::nullopt),
       {}},
      {"shadow with a colour",
       R"({"decoration":"shadow","decorationColor":"b[2]"})",
       reserve,
       decorated(2, 2),
       {}},
      {"shadow with a colour of no slot",
       R"({"decoration":"shadow","decorationColor":"nope"})",
       reserve,
       decorated(2, std::nullopt),
       {{IssueCode::badge, kError, "manifest.json#badge.decorationColor", {{"slot", "nope"}}}}},
      {"unknown decoration",
       R"({"decoration":"glow"})",
       reserve,
       decorated(0, std::nullopt),
       {at_member(IssueCode::badge, "decoration")}},
      {"a decoration colour alone",
       R"({"decorationColor":"b"})",
       reserve,
       decorated(0, std::nullopt),
       {at_member(IssueCode::badge, "decorationColor")}},
      {"a decoration colour not text under none",
       R"({"decoration":"none","decorationColor":4})",
       reserve,
       decorated(0, std::nullopt),
       {at_member(IssueCode::badge, "decorationColor"),
        at_member(IssueCode::badge, "decorationColor")}},
      {"candidates empty",
       R"({"candidates":[]})",
       reserve,
       base_colors(),
       {at_member(IssueCode::badge, "candidates")}},
      {"candidates with a number",
       R"({"candidates":["b",3]})",
       reserve,
       colors_with([](BadgeColorSettings& c) { c.candidates = {0}; }),
       {at_member(IssueCode::badge, "candidates[1]")}},
  };
  // Each row runs four times. The expected lists do not depend on keep_all, so that flag must not
  // change the outcome of any row.
  for (const bool keep_all : {false, true}) {
    for (const bool located : {true, false}) {
      for (const BadgeCase& c : cases) {
        const std::string what =
            c.name + (located ? "" : " (bundle member)") + (keep_all ? " (all issues)" : "");
        // Made anew for every run, so issues and layers from one row cannot leak into the next.
        NameplateContextFixture fixture(keep_all);
        set_up(fixture.context);
        const JsonDocument document = parse_document(c.object);
        const MemberList members = testing::test_members(document, kBadgeAt, located);
        // Starts from leftover values that the read must clear: the row "{}" expects the default
        // style, so an offset still at 5,5 would show a field that was not reset. The colours work
        // the other way round, as their starting values are the fallbacks.
        BadgeStyle style{.placement = BadgePlacement::carried,
                         .at = 0.25,
                         .of = 1,
                         .offset = {5, 5},
                         .follow = BadgeFollow::line,
                         .anchor = 7};
        BadgeColorSettings colors = base_colors();
        read_badge(fixture.context, members, style, colors, BadgeRead::placement_and_colors);
        // The text comparison gives a readable failure; the one after it also catches differences
        // the text hides, such as an "at" that differs beyond six decimals.
        EXPECT_EQ(describe(style), describe(c.style)) << what;
        EXPECT_EQ(style, c.style) << what;
        EXPECT_EQ(describe(colors), describe(c.colors)) << what;
        testing::expect_issues(fixture.context.report().issues(),
                               located ? c.issues : c.bundle_member_issues, what);
        // Errors passed over in silence for bundle members must not be counted as excused either.
        EXPECT_EQ(fixture.context.excused_errors, 0u) << what;
      }
    }
  }
}

// The bogus anchor and the offset of 99 would each be reported if they were read, so an empty
// issue list shows that the placement members were skipped.
TEST(ReadBadge, WithoutThePlacementReadsOnlyTheColours) {
  NameplateContextFixture fixture(true);
  set_up(fixture.context);
  const JsonDocument document =
      parse_document(R"({"placement":"placed","anchor":"bogus","offset":[99,0],"tint":"b[1]"})");
  // With colors_only the style must come back exactly as passed in, unlike a full read, which
  // resets it first.
  const BadgeStyle base{.placement = BadgePlacement::placed_at,
                        .at = 0.75,
                        .of = 3,
                        .offset = {1, 2},
                        .follow = BadgeFollow::outside,
                        .anchor = kTop};
  BadgeStyle style = base;
  // Starts without the base colours, so the expected tint of 1 can come only from "b[1]".
  BadgeColorSettings colors{};
  read_badge(fixture.context, collect_members(document.root(), kBadgeAt), style, colors,
             BadgeRead::colors_only);
  EXPECT_EQ(style, base);
  EXPECT_EQ(colors.tint, std::optional<ColorRef>(1));
  EXPECT_TRUE(fixture.context.report().issues().empty());
}

// A variant's badge is the bundle's members it does not override (without a location) and its
// own (with one), read over the bundle's style.
struct VariantBadge {
  BadgeStyle style;
  BadgeColorSettings colors;
  // The mode that badge_read_for picked from the merged members, kept so that tests can check the
  // choice itself.
  BadgeRead read;
};

// Merges the variant's members over the bundle's, picks the read mode from the result, and reads
// over copies of the bundle's style and colours. The bundle must have been read beforehand,
// because its results are the starting point.
VariantBadge read_variant_badge(NameplateLoadContext& context, const JsonDocument& bundle,
                                const BadgeStyle& bundle_style,
                                const BadgeColorSettings& bundle_colors,
                                const std::string& variant_text) {
  const JsonDocument variant = parse_document(variant_text);
  const MemberList members =
      merge_members(bundle.root(), variant.root(), {"manifest.json", "variants.red.badge"});
  // These copies matter most with colors_only, where the style is never touched again and the
  // bundle's placement survives through the copy alone.
  VariantBadge result{bundle_style, bundle_colors, badge_read_for(members)};
  read_badge(context, members, result.style, result.colors, result.read);
  return result;
}

// Overriding a colour must not cause the placement to be read again; the bundle's bad offset is
// there to show up if it were reported a second time.
TEST(ReadBadge, AVariantOverridingOnlyTheTintKeepsThePlacementExactly) {
  NameplateContextFixture fixture(true);
  set_up(fixture.context);
  const JsonDocument bundle = parse_document(
      R"({"placement":"placed","anchor":"top","follow":"line","of":"body1","at":0.5,)"
      R"("offset":[40,0],"tint":"b","decoration":"outline","decorationColor":"b[2]"})");
  BadgeStyle bundle_style{};
  BadgeColorSettings bundle_colors{};
  read_badge(fixture.context, collect_members(bundle.root(), kBadgeAt), bundle_style, bundle_colors,
             BadgeRead::placement_and_colors);
  // Stops the test if the bundle did not give exactly one issue, as the later count is compared
  // with this one.
  ASSERT_EQ(fixture.context.report().issues().size(), 1u);  // the offset

  const VariantBadge variant = read_variant_badge(fixture.context, bundle, bundle_style,
                                                  bundle_colors, R"({"tint":"primary"})");
  EXPECT_EQ(variant.read, BadgeRead::colors_only);
  EXPECT_EQ(variant.style, bundle_style);
  // The variant's "primary" is slot 1, tone 0, hence 16. The decoration checked next comes from
  // the bundle: outline is 3 and "b[2]" is 2.
  EXPECT_EQ(variant.colors.tint, std::optional<ColorRef>(16));
  EXPECT_EQ(variant.colors.decoration, 3u);
  EXPECT_EQ(variant.colors.decoration_color, std::optional<ColorRef>(2));
  EXPECT_EQ(fixture.context.report().issues().size(), 1u);
}

// Writing a placement member makes the whole placement be read again from the merged members, so
// the bundle's faulty "of" is met a second time and must stay silent.
TEST(ReadBadge, AVariantOverridingOnlyTheOffsetReadsThePlacementAgainSilently) {
  NameplateContextFixture fixture(true);
  set_up(fixture.context);
  const JsonDocument bundle = parse_document(
      R"({"placement":"placed","anchor":"top","follow":"line","of":"spark","at":0.5,)"
      R"("offset":[3,3]})");
  BadgeStyle bundle_style{};
  BadgeColorSettings bundle_colors{};
  read_badge(fixture.context, collect_members(bundle.root(), kBadgeAt), bundle_style, bundle_colors,
             BadgeRead::placement_and_colors);
  ASSERT_EQ(fixture.context.report().issues().size(), 1u);  // "of" names a sprite layer

  const VariantBadge variant = read_variant_badge(fixture.context, bundle, bundle_style,
                                                  bundle_colors, R"({"offset":[1,-2]})");
  EXPECT_EQ(variant.read, BadgeRead::placement_and_colors);
  // Apart from the offset, the second read has to arrive at the same style as the first.
  BadgeStyle expected = bundle_style;
  expected.offset = {1, -2};
  EXPECT_EQ(describe(variant.style), describe(expected));
  // The rejected "of" does not prevent placed_at: "at" on an edge with a follow value is enough.
  EXPECT_EQ(variant.style.placement, BadgePlacement::placed_at);
  EXPECT_EQ(fixture.context.report().issues().size(), 1u);

  // A placement member the variant writes itself is reported at the variant.
  read_variant_badge(fixture.context, bundle, bundle_style, bundle_colors, R"({"at":2})");
  // Skips the bundle's own issue at index 0, leaving what the last read added. The "at" of 2 lies
  // past the end of the edge and is reported under the variant's path because the variant wrote
  // it.
  testing::expect_issues(
      {fixture.context.report().issues().begin() + 1, fixture.context.report().issues().end()},
      {{IssueCode::anchor, kError, "manifest.json#variants.red.badge.at"}}, "variant at");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
