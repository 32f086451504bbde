/*
 * Reads body layer files through read_body_layer and checks the resulting body, its target and the
 * issues. BodyBundle supplies a context with one colour slot and two sprite sheets, and its read
 * method can be called repeatedly on that shared context. The main test is a table in which a
 * rejected member is mostly reported and left at its default, with a new bundle for each row. The
 * other tests pin the order of padding and corner values and the sharing of sheet indexes between
 * reads.
 */
#include "nameplate/format/body_layer.hpp"

#include <cstdint>
#include <string>
#include <utility>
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

// The pointer is empty because the layer is the root of its file, so issue paths start with the
// member name right after the "#".
const IssueLocation kFile{"layers/plate.json", ""};

// Takes the values before the names, the reverse of their order in ExpectedIssue, since most rows
// give only values.
ExpectedIssue at(IssueCode code, const std::string& pointer, std::vector<IssueValue> values = {},
                 std::vector<IssueName> names = {}) {
  return {code, kError, "layers/plate.json#" + pointer, std::move(names), std::move(values)};
}

ExpectedIssue art_at(const std::string& pointer, std::vector<IssueValue> values = {}) {
  return at(IssueCode::body_art, pointer, std::move(values));
}

// A fixture over slot "b" whose bundle holds sprites/wide.json (one frame of 9 x 5 pixels) and
// sprites/three.json (three frames of 1 x 1).
struct BodyBundle {
  explicit BodyBundle(bool keep_all = true)
      : fixture(keep_all, {},
                {{"sprites/wide.json",
                  R"({"colors":{"a":"b"},"rows":["aaaaaaaaa","aaaaaaaaa","aaaaaaaaa",
                      "aaaaaaaaa","aaaaaaaaa"]})"},
                 {"sprites/three.json", R"({"colors":{"a":"b"},"frames":[["a"],["a"],["a"]]})"}}) {
    // The sheets colour their pixels from slot "b", so the slot has to exist before a layer refers
    // to one of them.
    add_palette_slot(fixture.context, "b", 3);
  }
  // Every call adds to the same context, so sprite names and issues build up from one read to the
  // next.
  BodyLayerRead read(const std::string& text) {
    const JsonDocument document = parse_document(text);
    return read_body_layer(fixture.context, document.root(), kFile);
  }
  NameplateContextFixture fixture;
};

// The art of sheet 0 ("wide") as cut.
BodyArt wide_art(std::uint8_t left, std::uint8_t right, std::optional<ArtSpan> segment,
                 std::uint8_t top = 2, std::uint8_t bottom = 2,
                 BodyArtMode mode = BodyArtMode::plain, std::optional<ArtSpan> center = {}) {
  // The sprite index is not set, so this matches only when "wide" is the first sheet read. The
  // default top and bottom of 2 leave one middle row out of five. When only "top" is written,
  // bottom shrinks to keep that row: top 3 gives 5 - 3 - 1 = 1, and top 5 gives 0.
  return BodyArt{.left = left,
                 .right = right,
                 .top = top,
                 .bottom = bottom,
                 .segment = segment,
                 .center = center,
                 .mode = mode};
}

struct BodyCase {
  std::string name;
  std::string members;  // inside the file's object, after "kind"
  // A row that writes {} here expects the body's defaults, which is also how a rejected member
  // shows.
  BodyLayer body{};
  // Listed in the order in which the members are read, not the order in the JSON; the last table
  // row writes them backwards to show this.
  std::vector<ExpectedIssue> issues{};
  LayerTargetKind target = LayerTargetKind::none;
};

// The other members keep their defaults, so an art row also checks that nothing else changed.
BodyLayer with_art(BodyArt art) {
  return BodyLayer{.art = art};
}

TEST(ReadBodyLayer, ReadsEachMemberOrReportsItAndKeepsItsDefault) {
  // The colour "b" with no tone given. Too many rings are reported but all kept, so five written
  // rings give five entries, whereas an invalid ring is left out and its neighbours close up.
  const FillRef color = FillRef::make(FillKind::color);
  // A radius fills all four corners. When "corners" is also written the radius is reported, and
  // valid corners win; with the invalid [2,4] the radius of 6 stays in force.
  const CornerRadii sixes{6, 6, 6, 6};
  // In the art rows a segment that is not written runs from left to width minus right: left 2 and
  // right 3 on 9 pixels give [2, 6). Left 4 and right 5 may fill the width, giving the empty [4,
  // 4), but 5 and 5 overlap and are reported. Height is stricter: top 3 and bottom 2 use up all
  // five rows and are reported. Mirrored art takes no right part, so a written right of 2 is
  // reported and stored as 0. Writing "center" leaves the segment empty, even when the center is
  // invalid.
  const BodyCase cases[] = {
      {"nothing but the kind", ""},
      {"padding of 3 elements",
       R"("padding":[1,2,3])",
       {},
       {at(IssueCode::layer, "padding", {{"limit", 32}})}},
      {"padding with 40",
       R"("padding":[1,2,3,40])",
       {},
       {at(IssueCode::layer, "padding", {{"limit", 32}})}},
      {"padding with a fraction",
       R"("padding":[1,2,3,4.0])",
       {},
       {at(IssueCode::layer, "padding", {{"limit", 32}})}},
      {"padding below 0",
       R"("padding":[1,-1,3,4])",
       {},
       {at(IssueCode::layer, "padding", {{"limit", 32}})}},
      {"padding not an array",
       R"("padding":4)",
       {},
       {at(IssueCode::layer, "padding", {{"limit", 32}})}},
      {"padding [0, 0, 32, 32]", R"("padding":[0,0,32,32])", {.padding = {0, 0, 32, 32}}},
      {"minWidth 256", R"("minWidth":256)", {.min_width = 256}},
      {"minWidth 257",
       R"("minWidth":257)",
       {},
       {at(IssueCode::layer, "minWidth", {{"min", 0}, {"max", 256}, {"value", 257}})}},
      {"radius", R"("radius":6)", {.corners = sixes}},
      {"radius 17",
       R"("radius":17)",
       {},
       {at(IssueCode::corners, "radius", {{"min", 0}, {"max", 16}, {"value", 17}})}},
      {"radius with corners",
       R"("radius":6,"corners":[2,4,6,8])",
       {.corners = {2, 4, 6, 8}},
       {at(IssueCode::corners_both, "radius")}},
      {"corners [2, 4]",
       R"("radius":6,"corners":[2,4])",
       {.corners = sixes},
       {at(IssueCode::corners_both, "radius"), at(IssueCode::corners, "corners", {{"limit", 16}})}},
      {"corners past 16",
       R"("corners":[0,0,0,17])",
       {},
       {at(IssueCode::corners, "corners", {{"limit", 16}})}},
      {"corners [0, 16, 1, 15]", R"("corners":[0,16,1,15])", {.corners = {0, 16, 1, 15}}},
      {"four rings",
       R"("rings":[{"color":"b"},{"color":"b"},{"color":"b"},{"color":"b"}])",
       {.rings = std::vector<FillRef>(4, color)}},
      {"five rings",
       R"("rings":[{"color":"b"},{"color":"b"},{"color":"b"},{"color":"b"},{"color":"b"}])",
       {.rings = std::vector<FillRef>(5, color)},
       {at(IssueCode::layer, "rings", {{"count", 5}, {"limit", 4}})}},
      {"six rings",
       R"("rings":[{"color":"b"},{"color":"b"},{"color":"b"},{"color":"b"},{"color":"b"},
                   {"color":"b"}])",
       {.rings = std::vector<FillRef>(6, color)},
       {at(IssueCode::layer, "rings", {{"count", 6}, {"limit", 4}})}},
      {"an invalid ring",
       R"("rings":[{"color":"b"},5,{"color":"b"}])",
       {.rings = {color, color}},
       {at(IssueCode::layer, "rings[1]")}},
      {"rings not an array", R"("rings":{"color":"b"})", {}, {at(IssueCode::layer, "rings")}},
      {"fill",
       R"("fill":{"color":"b[2]"})",
       {.fill = FillRef::make(FillKind::color, 0, SweepAxis::x, 2)}},
      {"fill not an object", R"("fill":"b")", {}, {at(IssueCode::layer, "fill")}},
      {"of $name", R"("of":"$name")", {}, {}, LayerTargetKind::name},
      {"of frame", R"("of":"frame")", {}, {at(IssueCode::name_target, "of")}},
      {"breakpoints []", R"("breakpoints":[])", {}, {at(IssueCode::widths, "breakpoints")}},
      {"unknown key",
       R"("size":3)",
       {},
       {{IssueCode::unknown_key, kError, "layers/plate.json#size", {{"key", "size"}}}}},
      {"art not an object", R"("art":"wide")", {}, {art_at("art")}},
      {"art without a sprite", R"("art":{"left":1})", {}, {art_at("art.sprite")}},
      {"art sprite not text",
       R"("art":{"sprite":5})",
       {},
       {art_at("art.sprite"), art_at("art.sprite")}},
      {"art sheet of 3 frames",
       R"("art":{"sprite":"three"})",
       {},
       {art_at("art.sprite", {{"frames", 3}})}},
      {"art sheet missing",
       R"("art":{"sprite":"gone"})",
       {},
       {{IssueCode::missing_file,
         kError,
         "layers/plate.json#art.sprite",
         {{"file", "sprites/gone.json"}}}}},
      {"9 x 5 art alone", R"("art":{"sprite":"wide"})", with_art(wide_art(0, 0, ArtSpan{0, 9}))},
      {"left 3 with mirror", R"("art":{"sprite":"wide","left":3,"mirror":true})",
       with_art(wide_art(3, 0, ArtSpan{3, 9}, 2, 2, BodyArtMode::mirrored))},
      {"mirror with left 0",
       R"("art":{"sprite":"wide","mirror":true})",
       with_art(wide_art(0, 0, ArtSpan{0, 9}, 2, 2, BodyArtMode::mirrored)),
       {art_at("art.mirror")}},
      {"mirror with right 2",
       R"("art":{"sprite":"wide","left":3,"right":2,"mirror":true})",
       with_art(wide_art(3, 0, ArtSpan{3, 9}, 2, 2, BodyArtMode::mirrored)),
       {art_at("art.mirror")}},
      {"left 2 and right 3", R"("art":{"sprite":"wide","left":2,"right":3})",
       with_art(wide_art(2, 3, ArtSpan{2, 6}))},
      {"left 4 and right 5 fill the width", R"("art":{"sprite":"wide","left":4,"right":5})",
       with_art(wide_art(4, 5, ArtSpan{4, 4}))},
      {"left 5 and right 5",
       R"("art":{"sprite":"wide","left":5,"right":5})",
       with_art(wide_art(5, 5, ArtSpan{5, 4})),
       {art_at("art", {{"width", 9}})}},
      {"left 10",
       R"("art":{"sprite":"wide","left":10})",
       with_art(wide_art(0, 0, ArtSpan{0, 9})),
       {art_at("art.left", {{"min", 0}, {"max", 9}, {"value", 10}})}},
      {"top 3 and bottom 2",
       R"("art":{"sprite":"wide","top":3,"bottom":2})",
       with_art(wide_art(0, 0, ArtSpan{0, 9}, 3, 2)),
       {art_at("art", {{"height", 5}})}},
      {"top 3 alone", R"("art":{"sprite":"wide","top":3})",
       with_art(wide_art(0, 0, ArtSpan{0, 9}, 3, 1))},
      // A top part of all five rows leaves 0 rows, not a negative count, below it.
      {"top 5 alone",
       R"("art":{"sprite":"wide","top":5})",
       with_art(wide_art(0, 0, ArtSpan{0, 9}, 5, 0)),
       {art_at("art", {{"height", 5}})}},
      {"segment", R"("art":{"sprite":"wide","left":2,"segment":[4,6]})",
       with_art(wide_art(2, 0, ArtSpan{4, 6}))},
      {"center without segment", R"("art":{"sprite":"wide","center":[3,5]})",
       with_art(wide_art(0, 0, std::nullopt, 2, 2, BodyArtMode::plain, ArtSpan{3, 5}))},
      {"center x",
       R"("art":{"sprite":"wide","center":"x"})",
       with_art(wide_art(0, 0, std::nullopt)),
       {art_at("art.center", {{"width", 9}})}},
      {"segment past the width",
       R"("art":{"sprite":"wide","segment":[0,10]})",
       with_art(wide_art(0, 0, ArtSpan{0, 9})),
       {art_at("art.segment", {{"width", 9}})}},
      {"art unknown key",
       R"("art":{"sprite":"wide","size":1})",
       with_art(wide_art(0, 0, ArtSpan{0, 9})),
       {{IssueCode::unknown_key, kError, "layers/plate.json#art.size", {{"key", "size"}}}}},
      {"members report in reading order",
       R"("art":5,"fill":5,"rings":5,"corners":5,"radius":20,"minWidth":-1,"padding":5,
          "breakpoints":5,"of":5)",
       {},
       {at(IssueCode::name_target, "of"), at(IssueCode::widths, "breakpoints"),
        at(IssueCode::layer, "padding", {{"limit", 32}}),
        at(IssueCode::layer, "minWidth", {{"min", 0}, {"max", 256}, {"value", -1}}),
        at(IssueCode::corners, "radius", {{"min", 0}, {"max", 16}, {"value", 20}}),
        at(IssueCode::corners_both, "radius"), at(IssueCode::corners, "corners", {{"limit", 16}}),
        at(IssueCode::layer, "rings"), at(IssueCode::layer, "fill"), art_at("art")}},
  };
  for (const BodyCase& c : cases) {
    // A new bundle for each row keeps the issue list separate and makes "wide" sheet 0 each time,
    // as wide_art expects.
    BodyBundle bundle;
    // The comma is added only when there are members, because a trailing comma would not be valid
    // JSON.
    const BodyLayerRead read =
        bundle.read(R"({"kind":"body")" + (c.members.empty() ? "" : "," + c.members) + "}");
    testing::expect_issues(bundle.fixture.context.report().issues(), c.issues, c.name);
    EXPECT_EQ(read.body, c.body) << c.name;
    // Only the kind is set on the expected side, so any other part of the target has to be at its
    // default.
    EXPECT_EQ(read.target, LayerTarget{.kind = c.target}) << c.name;
  }
}

// Checks fields by name, which the table cannot do: its expected values are listed by position, so
// they follow the declaration order of the structs.
TEST(ReadBodyLayer, KeepsPaddingAndCornersInTheirWrittenOrder) {
  BodyBundle bundle;
  const BodyLayerRead read =
      bundle.read(R"({"kind":"body","padding":[2,1,2,1],"corners":[1,2,3,4]})");
  EXPECT_TRUE(bundle.fixture.context.report().issues().empty());
  const BodyPadding& padding = read.body.padding;
  EXPECT_EQ(padding.left, 2);
  EXPECT_EQ(padding.top, 1);
  EXPECT_EQ(padding.right, 2);
  EXPECT_EQ(padding.bottom, 1);
  // Corners run clockwise from the top left.
  const CornerRadii& corners = read.body.corners;
  EXPECT_EQ(corners.top_left, 1);
  EXPECT_EQ(corners.top_right, 2);
  EXPECT_EQ(corners.bottom_right, 3);
  EXPECT_EQ(corners.bottom_left, 4);
  // The top left corner goes in the lowest byte: 1 + (2 << 8) + (3 << 16) + (4 << 24) is
  // 0x04030201.
  EXPECT_EQ(corners.packed(), 0x04030201u);
}

// All three reads go through one bundle, since the sheet list under test lives in its context.
TEST(ReadBodyLayer, ReadsAnArtSheetOnceAndGivesEveryReferenceItsIndex) {
  BodyBundle bundle;
  NameplateLoadContext& context = bundle.fixture.context;
  // This sheet is rejected as art for having three frames, yet it still takes index 0, which
  // pushes "wide" to 1.
  bundle.read(R"({"kind":"body","art":{"sprite":"three"}})");
  const BodyLayerRead second = bundle.read(R"({"kind":"body","art":{"sprite":"wide"}})");
  // Names "wide" again with a different cut: the index is reused and the name list does not grow,
  // while the cut belongs to this layer alone.
  const BodyLayerRead third = bundle.read(R"({"kind":"body","art":{"sprite":"wide","left":1}})");
  EXPECT_EQ(context.sprite_names, (std::vector<std::string>{"three", "wide"}));
  EXPECT_EQ(second.body.art.sprite, 1);
  EXPECT_EQ(third.body.art.sprite, 1);
  EXPECT_EQ(third.body.art.mode, BodyArtMode::plain);
  // Only the three-frame sheet was reported.
  EXPECT_EQ(context.report().issues().size(), 1u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
