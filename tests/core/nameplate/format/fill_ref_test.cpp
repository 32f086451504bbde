/*
 * Checks how a fill object in a layer file becomes one packed FillRef, and what the reading leaves
 * behind in the load context. Palette slots are added first, because slot names resolve to their
 * position in that list. read_fill_layer then returns the fill, or kNoFill when it has none to
 * give, puts problems into the report, and notes gradient slots and the need for flags in the
 * context. The result, the issues and these notes are therefore compared together.
 */
#include "nameplate/format/fill_ref.hpp"

#include <cstdint>
#include <optional>
#include <string>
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

const IssueLocation kFill{"layers/glow.json", "fill"};

// Builds an error expected in the layer file; the pointer is taken from the file's root, so it
// includes "fill" or "rings[2]".
ExpectedIssue layer_at(const std::string& pointer, std::vector<IssueName> names = {},
                       std::vector<IssueValue> values = {}) {
  return {IssueCode::layer, kError, "layers/glow.json#" + pointer, std::move(names),
          std::move(values)};
}
// The issue sits on the fill object itself, because no single member is to blame when the number
// of kinds is not one.
ExpectedIssue kinds_issue(double kinds) {
  return layer_at("fill", {}, {{"kinds", kinds}});
}

TEST(FillRef, PacksKindSlotAxisAndColourIntoOneWord) {
  static_assert(sizeof(FillRef) == 8);
  // The low byte holds the kind, and kNoFill fills it with 0xFF. It cannot be zero, since
  // FillKind::color with slot 0, axis x and colour 0 packs to an all-zero word.
  EXPECT_EQ(kNoFill.bits, 0xFFu);
  const FillRef sweep = FillRef::make(FillKind::sweep, 5, SweepAxis::y);
  // Read from the low end: 03 is the kind, 05 the slot and 01 the axis y. The colour takes the
  // upper 32 bits, as the next check shows.
  EXPECT_EQ(sweep.bits, 0x010503u);
  const FillRef color = FillRef::make(FillKind::color, 0, SweepAxis::x, 0x10000002u);
  EXPECT_EQ(color.bits, 0x10000002'00000000u);
  EXPECT_EQ(color.kind(), FillKind::color);
  EXPECT_EQ(color.color(), 0x10000002u);
  EXPECT_EQ(sweep.kind(), FillKind::sweep);
  EXPECT_EQ(sweep.slot(), 5);
  EXPECT_EQ(sweep.axis(), SweepAxis::y);
}

// Slot "b" (3 tones) is at position 0, "primary" (16 tones) at 1. The report keeps everything.
TEST(ReadFillLayer, NamesExactlyOneKindAndReportsEveryProblem) {
  const FillRef none = kNoFill;
  // Slots start 16 colours apart, so "primary[3]" at position 1 is 1 * 16 + 3 = 19. Kinds are
  // counted before their values are read: the row with five kinds gives one issue and none for the
  // numbers in it. A false or non-boolean flag does not count as a kind. A stray axis is reported
  // but leaves a gradient or flag intact, while a sweep without a valid axis is lost.
  const struct {
    std::string name;
    std::string fill;
    FillRef expected;
    std::vector<ExpectedIssue> issues{};
    // Positions noted in the context. A gradient or sweep notes its slot once the name resolves,
    // even if a bad axis then drops the sweep; a blend notes nothing.
    std::vector<std::uint8_t> gradient_slots{};
    bool flags_needed = false;
  } cases[] = {
      {"empty", "{}", none, {kinds_issue(0)}},
      {"flag false", R"({"flag":false})", none, {kinds_issue(0)}},
      {"flag not a boolean", R"({"flag":"yes"})", none, {layer_at("fill.flag"), kinds_issue(0)}},
      {"colour and gradient", R"({"color":"b","gradient":"primary"})", none, {kinds_issue(2)}},
      {"flag and colour", R"({"flag":true,"color":"b"})", none, {kinds_issue(2)}},
      {"every kind",
       R"({"sweep":1,"blend":1,"gradient":1,"color":1,"flag":true})",
       none,
       {kinds_issue(5)}},
      {"colour", R"({"color":"primary[3]"})", FillRef::make(FillKind::color, 0, SweepAxis::x, 19)},
      {"no literal colours",
       R"({"color":"#ff0000"})",
       none,
       {layer_at("fill.color", {{"color", "#ff0000"}})}},
      {"tone past the slot",
       R"({"color":"b[4]"})",
       none,
       {layer_at("fill.color", {{"slot", "b"}}, {{"tone", 4}, {"tones", 3}})}},
      {"colour not text", R"({"color":5})", none, {layer_at("fill.color")}},
      {"gradient", R"({"gradient":"primary"})", FillRef::make(FillKind::gradient, 1), {}, {1}},
      {"gradient with an axis",
       R"({"gradient":"primary","axis":"x"})",
       FillRef::make(FillKind::gradient, 1),
       {layer_at("fill.axis")},
       {1}},
      {"gradient not text", R"({"gradient":7})", none, {layer_at("fill.gradient")}},
      {"blend is not a gradient slot", R"({"blend":"b"})", FillRef::make(FillKind::blend, 0)},
      {"blend of no slot",
       R"({"blend":"nope"})",
       none,
       {layer_at("fill.blend", {{"slot", "nope"}})}},
      {"sweep along y",
       R"({"sweep":"primary","axis":"y"})",
       FillRef::make(FillKind::sweep, 1, SweepAxis::y),
       {},
       {1}},
      {"sweep along x", R"({"axis":"x","sweep":"b"})", FillRef::make(FillKind::sweep, 0), {}, {0}},
      {"sweep without an axis", R"({"sweep":"primary"})", none, {layer_at("fill.axis")}, {1}},
      {"axis X", R"({"sweep":"primary","axis":"X"})", none, {layer_at("fill.axis")}, {1}},
      {"axis xy", R"({"sweep":"primary","axis":"xy"})", none, {layer_at("fill.axis")}, {1}},
      {"axis not text", R"({"sweep":"primary","axis":0})", none, {layer_at("fill.axis")}, {1}},
      {"sweep of no slot and no axis",
       R"({"sweep":"nope","axis":"q"})",
       none,
       {layer_at("fill.sweep", {{"slot", "nope"}}), layer_at("fill.axis")}},
      {"flag", R"({"flag":true})", FillRef::make(FillKind::flag), {}, {}, true},
      {"flag with an axis",
       R"({"flag":true,"axis":"x"})",
       FillRef::make(FillKind::flag),
       {layer_at("fill.axis")},
       {},
       true},
      {"unknown key",
       R"({"color":"b","tint":1})",
       FillRef::make(FillKind::color),
       {{IssueCode::unknown_key, kError, "layers/glow.json#fill.tint", {{"key", "tint"}}}}},
      {"a number", "5", none, {layer_at("fill")}},
      {"an array", R"(["b"])", none, {layer_at("fill")}},
  };
  // A new context for each case keeps issues, noted slots and flags_needed from leaking into the
  // next one.
  for (const auto& c : cases) {
    NameplateContextFixture fixture(true);
    // The order of these two calls fixes the positions 0 and 1 that the table relies on.
    add_palette_slot(fixture.context, "b", 3);
    add_palette_slot(fixture.context, "primary", 16);
    const JsonDocument document = parse_document(c.fill);
    const FillRef got = read_fill_layer(fixture.context, document.root(), kFill);
    EXPECT_EQ(got.bits, c.expected.bits) << c.name;
    testing::expect_issues(fixture.context.report().issues(), c.issues, c.name);
    EXPECT_EQ(fixture.context.gradient_slots, c.gradient_slots) << c.name;
    EXPECT_EQ(fixture.context.flags_needed, c.flags_needed) << c.name;
  }
}

TEST(ReadFillLayer, NotesEachGradientSlotOnceInOrderOfFirstUse) {
  NameplateContextFixture fixture(false);
  add_palette_slot(fixture.context, "b", 3);
  add_palette_slot(fixture.context, "primary", 16);
  // "primary" is noted at the fill, and the first two rings repeat it without effect. The blend
  // does not note "b", so it is the last ring that adds position 0 and gives {1, 0}.
  const JsonDocument layer = parse_document(R"({"fill":{"gradient":"primary"},"rings":[
      {"sweep":"primary","axis":"x"},{"gradient":"primary"},{"blend":"b"},{"gradient":"b"}]})");
  const IssueLocation file{"layers/glow.json", ""};
  // The returned fills are ignored here; what counts is the list that builds up in the shared
  // context over the calls.
  read_fill_layer(fixture.context, *layer.root().find("fill"), child_location(file, "fill"));
  const JsonValue rings = *layer.root().find("rings");
  for (std::size_t i = 0; i < rings.size(); ++i) {
    read_fill_layer(fixture.context, rings.at(i),
                    element_location(child_location(file, "rings"), i));
  }
  EXPECT_EQ(fixture.context.gradient_slots, (std::vector<std::uint8_t>{1, 0}));
  EXPECT_TRUE(fixture.context.report().issues().empty());
}

TEST(ReadPaletteSlotRef, FindsTheFirstSlotWithTheIdOrReportsAtTheValue) {
  NameplateContextFixture fixture(false);
  add_palette_slot(fixture.context, "b", 3);
  // The same id with another tone count: the lookup must still give position 0, not 1.
  add_palette_slot(fixture.context, "b", 5);
  const IssueLocation at{"layers/glow.json", "rings[2].blend"};
  const JsonDocument document = parse_document(R"(["b","B",null])");
  EXPECT_EQ(read_palette_slot_ref(fixture.context, document.root().at(0), at), 0);
  EXPECT_EQ(read_palette_slot_ref(fixture.context, document.root().at(1), at), std::nullopt);
  // A value that is not text has no slot name to show, so its issue carries the location alone,
  // unlike the one for "B".
  EXPECT_EQ(read_palette_slot_ref(fixture.context, document.root().at(2), at), std::nullopt);
  testing::expect_issues(fixture.context.report().issues(),
                         {layer_at("rings[2].blend", {{"slot", "B"}}), layer_at("rings[2].blend")},
                         "slot refs");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
