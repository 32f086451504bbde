/*
 * Feeds read_sprite_layer small JSON objects and checks the layer, target, mirror and breakpoints
 * it returns, along with the issues left in the context's report. A SpriteBundle supplies the
 * sheets, the palette slot and the entry list, wraps the members under test in a sprite layer
 * object and reads it as entry 2. Bundles are never shared between cases, so sheet numbers and
 * issues start afresh. A bad member is reported while the rest of the layer is still read; a
 * sprite that cannot be resolved drops the layer.
 */
#include "nameplate/format/sprite_layer.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/format/nameplate_context_fixture.hpp"
#include "nameplate/format/anchor.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::ExpectedIssue;
using testing::kError;
using testing::NameplateContextFixture;
using testing::parse_document;

const IssueLocation kFile{"layers/me.json", ""};
constexpr std::size_t kSelf = 2;  // the entry being read

// Values come before names here, the reverse of their order in ExpectedIssue. A case that expects
// just a name passes {} first, as the one for the anchor "middle" does.
ExpectedIssue at(IssueCode code, const std::string& pointer, std::vector<IssueValue> values = {},
                 std::vector<IssueName> names = {}) {
  return {code, kError, "layers/me.json#" + pointer, std::move(names), std::move(values)};
}

// A bundle with sprites/four.json (four 1 x 1 frames) and sprites/one.json (one frame), a loop
// of 600 frames and three entries: body "plate", emitter "fx" and this sprite layer "me" of
// step 2 (300 steps per loop).
struct SpriteBundle {
  SpriteBundle()
      : fixture(
            true, {},
            {{"sprites/four.json", R"({"colors":{"a":"b"},"frames":[["a"],["a"],["a"],["a"]]})"},
             {"sprites/one.json", R"({"colors":{"a":"b"},"rows":["a"]})"}}) {
    // Both sheets use colour "b", so its slot must exist before they are read. Otherwise the
    // colour is refused, its key is no valid pixel and the sheet does not load.
    testing::add_palette_slot(fixture.context, "b", 3);
    fixture.context.loop_frames = 600;
    // The order matters: "plate" is 0, "fx" is 1 and "me" is 2, the number in kSelf. The expected
    // body targets rely on it too.
    fixture.context.layer_entries = {
        LayerEntry{.id = "plate", .kind = LayerKind::body},
        LayerEntry{.id = "fx", .kind = LayerKind::emitter},
        LayerEntry{.id = "me", .step = 2, .kind = LayerKind::sprite},
    };
  }
  // `members` starts with a comma because it is pasted straight after the kind. The parsed
  // document dies on return, so the result must not refer to its text.
  std::optional<SpriteLayerRead> read(const std::string& members) {
    const JsonDocument document = parse_document(R"({"kind":"sprite")" + members + "}");
    return read_sprite_layer(fixture.context, kSelf, document.root(), kFile);
  }
  NameplateContextFixture fixture;
};

// An empty `sprite` means the layer is dropped, and target and mirror are then not compared.
// Fields a case leaves out expect no issues, the default target and no mirror.
struct SpriteCase {
  std::string name;
  std::string members;  // after "kind"
  std::optional<SpriteLayer> sprite;
  std::vector<ExpectedIssue> issues{};
  LayerTarget target{};
  std::optional<LayerMirror> mirror{};
};

// The layer of sheet 0 ("four") with the defaults, changed by `change`.
template <class Change>
SpriteLayer four(Change change) {
  SpriteLayer layer;
  change(layer);
  return layer;
}
// Sheet 0 is right only while "four" is the first sheet its context reads. Cases that expect this
// value after a bad member show that the member left no trace.
const SpriteLayer kFour{};

TEST(ReadSpriteLayer, ReadsEachMemberOrReportsItAndKeepsItsDefault) {
  using C = IssueCode;
  // The numbers are 0 top, 1 bottom, 2 left, 3 right, 5 top_right, 8 name_left and 9 name_right.
  // Without a pivot of its own a layer reuses the anchor's number, so right gives (3, 3). The name
  // anchors take the opposite side instead: name_left gives (8, 3) and name_right (9, 2).
  const auto anchored = [](std::uint8_t anchor, std::uint8_t pivot) {
    return four([=](SpriteLayer& l) {
      l.anchor = anchor;
      l.pivot = pivot;
    });
  };
  // Holds must add up to the cycle of 600 / 2 = 300: 100 + 200 passes, while 100 alone or 200 +
  // 200 = 400 is reported but kept. A frame outside 0 to 3 becomes frame 0. Incomplete elements
  // are skipped and do not count, so one remaining hold of 300 draws no issue about the sum.
  const auto timeline = [](std::vector<TimelineStep> steps) {
    return four([&](SpriteLayer& l) { l.timeline = steps; });
  };
  const SpriteCase cases[] = {
      {"just a sprite", R"(,"sprite":"four")", kFour},
      {"an unknown sprite drops the layer but not the other issues",
       R"(,"sprite":"ghost","anchor":"middle","follow":"inside")",
       std::nullopt,
       {{C::missing_file, kError, "layers/me.json#sprite", {{"file", "sprites/ghost.json"}}},
        at(C::anchor, "anchor", {}, {{"value", "middle"}}),
        at(C::follow, "follow")}},
      {"no sprite", R"(,"anchor":"top")", std::nullopt, {at(C::sprite, "sprite")}},
      {"a sprite that is no text is reported twice",
       R"(,"sprite":4)",
       std::nullopt,
       {at(C::sprite, "sprite"), at(C::sprite, "sprite")}},
      {"of a body", R"(,"sprite":"four","of":"plate")", kFour, {}, {LayerTargetKind::body, 0}},
      {"of the name", R"(,"sprite":"four","of":"$name")", kFour, {}, {LayerTargetKind::name, 0}},
      {"of an emitter", R"(,"sprite":"four","of":"fx")", kFour, {at(C::layer, "of")}},
      {"of an unknown layer or no text", R"(,"sprite":"four","of":7)", kFour, {at(C::layer, "of")}},
      {"the name with a path",
       R"(,"sprite":"four","of":"$name","path":{"preset":"top","laps":1})",
       four([](SpriteLayer& l) { l.path = PathSpec{.timing = PathLaps{1}}; }),
       {at(C::name_target, "of")},
       {LayerTargetKind::name, 0}},
      {"name_left turns the pivot right", R"(,"sprite":"four","anchor":"name_left")",
       anchored(8, 3)},
      {"name_right turns the pivot left", R"(,"sprite":"four","anchor":"name_right")",
       anchored(9, 2)},
      {"a name anchor with of",
       R"(,"sprite":"four","anchor":"name_left","of":"plate")",
       anchored(8, 3),
       {at(C::anchor, "of")},
       {LayerTargetKind::body, 0}},
      {"a pivot of its own", R"(,"sprite":"four","anchor":"bottom","pivot":"top_right")",
       anchored(1, 5)},
      {"a bad pivot keeps the default",
       R"(,"sprite":"four","anchor":"right","pivot":"name_left")",
       anchored(3, 3),
       {at(C::anchor, "pivot", {}, {{"value", "name_left"}})}},
      {"an unknown anchor", R"(,"sprite":"four","anchor":5)", kFour, {at(C::anchor, "anchor")}},
      {"at on an edge", R"(,"sprite":"four","anchor":"top","at":0.25)", four([](SpriteLayer& l) {
         // An edge accepts 0.25 and also 1, so the upper bound is inclusive. On the left edge 1.5
         // is refused but the anchor stays, and on a corner even 0.5 is refused.
         l.anchor = 0;
         l.pivot = 0;
         l.at = 0.25;
       })},
      {"at the end of an edge", R"(,"sprite":"four","anchor":"right","at":1)",
       four([](SpriteLayer& l) {
         l.anchor = 3;
         l.pivot = 3;
         l.at = 1.0;
       })},
      {"at on a corner",
       R"(,"sprite":"four","anchor":"top_left","at":0.5)",
       kFour,
       {at(C::anchor, "at")}},
      {"at out of range",
       R"(,"sprite":"four","anchor":"left","at":1.5)",
       anchored(2, 2),
       {at(C::anchor, "at")}},
      {"offset", R"(,"sprite":"four","offset":[-64,3])", four([](SpriteLayer& l) {
         // -64 lies exactly on the limit. The 65 in the next case is one past it and leaves the
         // whole offset at its default instead of being clamped to 64.
         l.offset = {-64, 3};
       })},
      {"offset too far",
       R"(,"sprite":"four","offset":[65,0])",
       kFour,
       {at(C::layer, "offset", {{"limit", 64}})}},
      {"holds that fill the 300 steps", R"(,"sprite":"four","timeline":[
         {"frame":3,"hold":100},{"frame":1,"hold":200}])",
       timeline({{3, 100}, {1, 200}})},
      {"a hold short of the cycle",
       R"(,"sprite":"four","timeline":[{"frame":0,"hold":100}])",
       timeline({{0, 100}}),
       {at(C::animation, "timeline", {{"holds", 100}, {"cycle", 300}})}},
      {"holds past the cycle",
       R"(,"sprite":"four","timeline":[{"frame":0,"hold":200},{"frame":1,"hold":200}])",
       timeline({{0, 200}, {1, 200}}),
       {at(C::animation, "timeline", {{"holds", 400}, {"cycle", 300}})}},
      {"frame 5 of 4 shows frame 0",
       R"(,"sprite":"four","timeline":[{"frame":5,"hold":300}])",
       timeline({{0, 300}}),
       {at(C::animation, "timeline[0].frame", {{"min", 0}, {"max", 3}, {"value", 5}})}},
      {"elements that are not complete objects are skipped",
       R"(,"sprite":"four","timeline":[7,{"frame":1},{"frame":1,"hold":300,"x":0}])",
       timeline({{1, 300}}),
       {at(C::animation, "timeline[0]"), at(C::animation, "timeline[1]"),
        at(C::unknown_key, "timeline[2].x", {}, {{"key", "x"}})}},
      {"an empty timeline",
       R"(,"sprite":"four","timeline":[])",
       kFour,
       {at(C::animation, "timeline", {{"holds", 0}, {"cycle", 300}})}},
      {"a timeline that is no array",
       R"(,"sprite":"four","timeline":{})",
       kFour,
       {at(C::animation, "timeline")}},
      {"follow line", R"(,"sprite":"four","follow":"line")",
       four([](SpriteLayer& l) { l.follow = 1; })},
      {"follow inside is for paths",
       R"(,"sprite":"four","follow":"inside")",
       kFour,
       {at(C::follow, "follow")}},
      {"follow beside a name anchor is kept and reported",
       R"(,"sprite":"four","anchor":"name_right","follow":"outside")",
       four([](SpriteLayer& l) {
         // "outside" is stored as 0 although it clashes with the name anchor. "inside" without a
         // path, in the case before, is not stored at all.
         l.anchor = 9;
         l.pivot = 2;
         l.follow = 0;
       }),
       {at(C::follow, "follow")}},
      {"a repeat on the left edge with follow line",
       R"(,"sprite":"four","follow":"line","repeat":{"edge":"left","spacing":4})",
       four([](SpriteLayer& l) {
         // The left edge clashes with follow line, yet it is stored as 2 and both members are
         // kept. The numbers in `repeat` are spacing, min and max; min and max default to 1.
         l.follow = 1;
         l.repeat_edge = 2;
         l.repeat = {4, 1, 1};
       }),
       {at(C::follow, "repeat.edge")}},
      {"a repeat with every member",
       R"(,"sprite":"four","repeat":{"edge":"bottom","spacing":256,"min":3,"max":64})",
       four([](SpriteLayer& l) {
         l.repeat_edge = 1;
         l.repeat = {256, 3, 64};
       })},
      {"a repeat without edge or spacing, max below min",
       R"(,"sprite":"four","repeat":{"min":5,"max":4,"y":1})",
       four([](SpriteLayer& l) {
         // The missing edge and spacing share one issue and fall back to top and 1. The max of 4
         // is below the min of 5, so it is raised to 5, and the issue gives 5 to 64 as the allowed
         // range.
         l.repeat_edge = 0;
         l.repeat = {1, 5, 5};
       }),
       {at(C::unknown_key, "repeat.y", {}, {{"key", "y"}}), at(C::repeat, "repeat"),
        at(C::repeat, "repeat.max", {{"min", 5}, {"max", 64}, {"value", 4}})}},
      {"a repeat that is no object",
       R"(,"sprite":"four","repeat":true)",
       kFour,
       {at(C::repeat, "repeat")}},
      {"a bad repeat edge",
       R"(,"sprite":"four","repeat":{"edge":"middle","spacing":2})",
       four([](SpriteLayer& l) {
         l.repeat_edge = 0;
         l.repeat = {2, 1, 1};
       }),
       {at(C::repeat, "repeat.edge", {}, {{"value", "middle"}})}},
      {"mirror",
       R"(,"sprite":"four","mirror":true,"mirrorDelay":600,"mirrorSeed":true)",
       kFour,
       {},
       {},
       LayerMirror{600, MirrorMode::seeded}},
      {"mirrorDelay without mirror",
       R"(,"sprite":"four","mirrorDelay":10)",
       kFour,
       {at(C::animation, "mirror")}},
      {"a delay above the loop",
       R"(,"sprite":"four","mirror":true,"mirrorDelay":601)",
       kFour,
       {at(C::animation, "mirrorDelay", {{"min", 0}, {"max", 600}, {"value", 601}})},
       {},
       LayerMirror{0, MirrorMode::mirrored}},
      {"mirror with a repeat",
       R"(,"sprite":"four","mirror":true,"repeat":{"edge":"top","spacing":1})",
       four([](SpriteLayer& l) {
         // Mirror and repeat clash, but the layer still carries both. In the next case a path is
         // added, and the repeat gets a second issue of its own.
         l.repeat_edge = 0;
         l.repeat = {1, 1, 1};
       }),
       {at(C::layer, "mirror")},
       {},
       LayerMirror{0, MirrorMode::mirrored}},
      {"mirror with a path and a repeat",
       R"(,"sprite":"four","mirror":true,"path":{"preset":"top","laps":1},
          "repeat":{"edge":"top","spacing":1})",
       four([](SpriteLayer& l) {
         l.path = PathSpec{.timing = PathLaps{1}};
         l.repeat_edge = 0;
         l.repeat = {1, 1, 1};
       }),
       {at(C::layer, "mirror"), at(C::repeat, "repeat")},
       {},
       LayerMirror{0, MirrorMode::mirrored}},
      {"an unknown key",
       R"(,"sprite":"four","size":2)",
       kFour,
       {at(C::unknown_key, "size", {}, {{"key", "size"}})}},
  };
  for (const SpriteCase& c : cases) {
    SpriteBundle bundle;
    const std::optional<SpriteLayerRead> read = bundle.read(c.members);
    testing::expect_issues(bundle.fixture.context.report().issues(), c.issues, c.name);
    // A mismatch must stop here, because the lines below dereference both optionals. It ends the
    // whole test, so the remaining cases do not run.
    ASSERT_EQ(read.has_value(), c.sprite.has_value()) << c.name;
    if (!read) continue;
    EXPECT_EQ(read->sprite, *c.sprite) << c.name;
    EXPECT_EQ(read->target, c.target) << c.name;
    // A refused delay does not switch the mirror off: 601 against a loop of 600 gives a delay of 0
    // with the mode still set.
    EXPECT_EQ(read->mirror, c.mirror) << c.name;
    EXPECT_TRUE(read->breakpoints.empty()) << c.name;
  }
}

TEST(ReadSpriteLayer, RecordsItsSheetInItsEntry) {
  SpriteBundle bundle;
  ASSERT_TRUE(bundle.read(R"(,"sprite":"one")"));
  // Sheets are numbered in the order a context first reads them. "one" has taken 0 here, so "four"
  // becomes 1, unlike in the table above.
  ASSERT_TRUE(bundle.read(R"(,"sprite":"four")"));
  EXPECT_EQ(bundle.fixture.context.layer_entries[kSelf].sprite, std::optional<std::uint16_t>(1));
  // A failed read has to clear the number left by the earlier one, or the entry would go on naming
  // sheet 1 for a layer that was dropped.
  EXPECT_FALSE(bundle.read(R"(,"sprite":"ghost")"));
  EXPECT_EQ(bundle.fixture.context.layer_entries[kSelf].sprite, std::nullopt);
}

TEST(ReadSpriteLayer, BindsOnlyBodiesWithinTheFirst256Entries) {
  for (const std::size_t position : {std::size_t{255}, std::size_t{256}}) {
    SpriteBundle bundle;
    std::vector<LayerEntry>& entries = bundle.fixture.context.layer_entries;
    // Padding grows the list from three entries until its size equals `position`, so "far" lands
    // exactly on that index. Each id uses the current size and stays distinct.
    while (entries.size() < position)
      entries.push_back({.id = "e" + std::to_string(entries.size())});
    entries.push_back({.id = "far", .kind = LayerKind::body});
    const std::optional<SpriteLayerRead> read = bundle.read(R"(,"sprite":"four","of":"far")");
    ASSERT_TRUE(read);
    const std::string what = "position " + std::to_string(position);
    if (position == 255) {
      EXPECT_EQ(read->target, (LayerTarget{LayerTargetKind::body, 255})) << what;
      testing::expect_issues(bundle.fixture.context.report().issues(), {}, what);
    } else {
      // Only the binding is lost: the layer is still returned, with the default target.
      EXPECT_EQ(read->target, LayerTarget{}) << what;
      testing::expect_issues(bundle.fixture.context.report().issues(), {at(IssueCode::layer, "of")},
                             what);
    }
  }
}

TEST(ReadSpriteLayer, ReadsBreakpointsAgainstItsOwnFrameCount) {
  SpriteBundle bundle;
  const std::optional<SpriteLayerRead> read = bundle.read(
      R"(,"sprite":"four","breakpoints":[{"min":10,"sprite":"four"},{"min":20,"sprite":"one"}])");
  ASSERT_TRUE(read);
  // The last number is the sheet: "four" is 0, and "one", first met in a breakpoint, becomes 1.
  // Its single frame is reported against the layer's 4, but the breakpoint is kept.
  EXPECT_EQ(read->breakpoints,
            (std::vector<WidthBreakpoint>{{10, std::nullopt, 0}, {20, std::nullopt, 1}}));
  testing::expect_issues(
      bundle.fixture.context.report().issues(),
      {at(IssueCode::widths, "breakpoints[1].sprite", {{"frames", 1}, {"expected", 4}})}, "");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
