/*
 * Checks how nameplate layers turn into rectangles and sweep strips, from whole bundles down to
 * single steps. Small bundles go through paint_layers, while other tests call resolve_fill,
 * fill_rounded_rect, paint_art and paint_sprite directly and look at the cells these leave, or
 * hand cells to painted_layer_from_cells to see how runs merge. Sprite sheets are written as rows
 * of letters whose colour words are the letters' own codes, so cells can be read back as text.
 * Painted layers are compared as text too, with their order, bounds and cost, so a failure shows
 * which field differs.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "nameplate/paint/fill.hpp"
#include "nameplate/paint/layer_cells.hpp"
#include "nameplate/paint/paint_layers.hpp"
#include "nameplate/paint/sprite_paint.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// A one-line plate of width 4 over `background`: a body without "of" covers the background less
// its left, top and bottom edge, and sprites hang from (0, 0).
PlateLayout plate_over(const PlateRect& background) {
  PlateInput input;
  input.line_count = 1;
  input.line_width[0] = 4;
  input.name_width = 4;
  input.background = background;
  const PlateLayout layout = layout_plate(input);
  // An ASSERT would not compile here, as it returns nothing from a function that has to return the
  // layout.
  EXPECT_NE(layout.badge, kPlateVanilla);
  return layout;
}

FillRef color_fill(ColorRef color) {
  return FillRef::make(FillKind::color, 0, SweepAxis::x, color);
}

// Sprite colours are the letters' own codes: index i is 'a' + i, up to 'x'.
SpriteSheet sheet_of_rows(const std::vector<std::vector<std::string>>& frames) {
  SpriteSheet sheet;
  sheet.loaded = true;
  // Gives 24 colours, so 'y' and 'z' become indexes 24 and 25, past the end of the list. Tests use
  // that for cells without a colour.
  for (char c = 'a'; c <= 'x'; ++c) sheet.colors.push_back(static_cast<ColorRef>(c));
  // The first frame sets the size for the whole sheet, so the frames of one sheet need equal rows.
  // With no frames the size is 1 x 1, which leaves the missing frames as the only thing wrong with
  // the sheet.
  sheet.frame_height = static_cast<std::uint8_t>(frames.empty() ? 1 : frames[0].size());
  sheet.frame_width = static_cast<std::uint8_t>(frames.empty() ? 1 : frames[0][0].size());
  for (const auto& rows : frames) {
    std::vector<std::uint8_t> cells;
    for (const std::string& row : rows) {
      // The letter's distance from 'a' is its colour index: 'c' is stored as 2.
      for (const char c : row) cells.push_back(c == '.' ? kSpriteCellTransparent : c - 'a');
    }
    sheet.frames.push_back(cells);
  }
  return sheet;
}

// Cells as rows of letters: '.' empty, a solid cell its colour as a character, '~' a sweep.
std::vector<std::string> cells_picture(const Cells& cells) {
  std::vector<std::string> rows;
  // Widened before subtracting, so the difference is taken in 64 bits.
  const std::int64_t width = std::int64_t{cells.canvas.x1} - cells.canvas.x0;
  for (std::size_t at = 0; at < cells.cells.size(); ++at) {
    // Cells are stored row by row, so each multiple of the width starts a new line of text.
    if (at % static_cast<std::size_t>(width) == 0) rows.emplace_back();
    const std::uint64_t cell = cells.cells[at];
    const CellForm form = cell_form(cell);
    // The upper 32 bits of a solid cell are its colour word. Only its low byte is kept, so the
    // picture can be read for letter colours alone.
    rows.back() += form == CellForm::empty   ? '.'
                   : form == CellForm::sweep ? '~'
                                             : static_cast<char>(cell >> 32);
  }
  return rows;
}

NameplateLayer layer_of(LayerContent content, LayerMask mask = {}) {
  NameplateLayer layer;
  layer.content = std::move(content);
  layer.mask = mask;
  return layer;
}

// Slot 0 has one tone, slot 1 four.
PaletteSet four_tone_palette() {
  PaletteSet palettes;
  // Slots from 2 on are left out on purpose: the fill tests use slot 7 as one past the palette.
  palettes.slots.push_back({.tones = {0xFF000000}, .ramp = {0xFF000000}});
  const std::vector<std::uint32_t> four = {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF};
  palettes.slots.push_back({.tones = four, .ramp = four});
  return palettes;
}

// Builds an expected layer with its cost taken from the number of rects and strips, so the cases
// need not state it. Rects are written x0, y0, x1, y1, but strips go rows first: y0, y1, x0, x1,
// then phase, slot and whether the phase runs down the rows.
PaintedLayer painted(std::vector<PaintedRect> rects, PlateRect bounds,
                     std::vector<PaintedStrip> strips = {}) {
  PaintedLayer layer{std::move(rects), std::move(strips), bounds, 0};
  layer.cost = painted_layer_cost(layer.rects.size(), layer.strips.size());
  return layer;
}

// Its cost is what painted_layer_cost gives for no rects and no strips, since even an empty layer
// is compared with its cost.
const PaintedLayer kNothingPainted = painted({}, {});

// Every field, in order, for comparisons that say what differs.
std::string described(const PaintedLayer& layer) {
  std::string text;
  for (const PaintedRect& r : layer.rects) {
    text += "rect " + std::to_string(r.color) + " (" + std::to_string(r.x0) + "," +
            std::to_string(r.y0) + "," + std::to_string(r.x1) + "," + std::to_string(r.y1) + ")\n";
  }
  for (const PaintedStrip& s : layer.strips) {
    text += "strip rows " + std::to_string(s.y0) + ".." + std::to_string(s.y1) + " columns " +
            std::to_string(s.x0) + ".." + std::to_string(s.x1) + " phase " +
            std::to_string(s.phase) + " slot " + std::to_string(s.slot) + " down " +
            std::to_string(s.down_rows) + "\n";
  }
  const PlateRect& b = layer.bounds;
  return text + "bounds (" + std::to_string(b.x0) + "," + std::to_string(b.y0) + "," +
         std::to_string(b.x1) + "," + std::to_string(b.y1) + ") cost " + std::to_string(layer.cost);
}

TEST(LayerPainting, LayersPaintTheirBodiesSpritesAndReferences) {
  const PlateRect four_by_two{-1, -1, 4, 3};  // body (0, 0, 4, 2)
  const PlateRect one_by_eight{-1, -1, 1, 9};
  const BodyLayer plain_body{.fill = color_fill('C')};
  const SpriteSheet three_frames = sheet_of_rows({{"a"}, {"b"}, {"c"}});
  // With three_frames in front, frames 0 to 2 belong to that sheet and 3 to 7 to this one, so
  // frame 6 is its frame 3, the 'g'.
  const SpriteSheet five_frames = sheet_of_rows({{"d"}, {"e"}, {"f"}, {"g"}, {"h"}});
  const SpriteSheet four_colours = sheet_of_rows({{"aa"}, {"bb"}, {"cc"}, {"dd"}});
  // At frame 7 the masked sprite is at 7 / 3 = 2, its "cc", and this mask at 7 % 3 = 1, its ".a".
  // Only column 1 is left, as a 'c'.
  const SpriteSheet moving_mask = sheet_of_rows({{"a."}, {".a"}, {"aa"}});
  NameplateVariant hiding_layer_1;
  // The second pair belongs to layer 1 and turns it off, so a mask taken from that layer has no
  // pixels to keep.
  hiding_layer_1.layers = {{1, 0}, {0, 1}};
  struct Case {
    const char* what;
    std::vector<NameplateLayer> layers;
    std::vector<SpriteSheet> sprites;
    std::vector<NameplateVariant> variants;
    PlateRect background;
    std::uint16_t frame;
    PaintedLayer expected;  // of layer 0
  };
  // Expected rects are ordered by their bottom edge, then from left to right. In the first case
  // the outer ring's left side starts at row -1 but comes after the fill of rows 0 and 1, because
  // it ends at row 3 and the fill at row 2. New cases have to follow this order. The corners show
  // there as well: the outer ring's top runs from -1 to 5, one pixel short at each end of the
  // bounds -2 to 6.
  const Case cases[] = {
      {"a 4 x 2 body with two rings: outlines, the outer one's corners rounded by radius 2",
       {layer_of(BodyLayer{.rings = {color_fill('B'), color_fill('A')}, .fill = color_fill('C')})},
       {},
       {},
       four_by_two,
       0,
       painted({{'A', -1, -2, 5, -1},
                {'B', -1, -1, 5, 0},
                {'B', -1, 0, 0, 2},
                {'C', 0, 0, 4, 2},
                {'B', 4, 0, 5, 2},
                {'A', -2, -1, -1, 3},
                {'B', -1, 2, 5, 3},
                {'A', 5, -1, 6, 3},
                {'A', -1, 3, 5, 4}},
               {-2, -2, 6, 4})},
      {"a ring around a body without fill leaves its inside empty",
       {layer_of(BodyLayer{.rings = {color_fill('B')}})},
       {},
       {},
       four_by_two,
       0,
       painted({{'B', -1, -1, 5, 0}, {'B', -1, 0, 0, 2}, {'B', 4, 0, 5, 2}, {'B', -1, 2, 5, 3}},
               {-1, -1, 5, 3})},
      {"a gradient of 4 tones over 8 rows steps 0, 0, 1, 1, 2, 2, 3, 3",
       {layer_of(BodyLayer{.fill = FillRef::make(FillKind::gradient, 1)})},
       {},
       {},
       one_by_eight,
       0,
       painted({{16, 0, 0, 1, 2}, {17, 0, 2, 1, 4}, {18, 0, 4, 1, 6}, {19, 0, 6, 1, 8}},
               {0, 0, 1, 8})},
      {"an emitter of 3 and 5 frames at frame 6 shows frame 3 of the second",
       {layer_of(EmitterLayer{.sprites = {0, 1}})},
       {three_frames, five_frames},
       {},
       four_by_two,
       6,
       painted({{'g', 0, 0, 1, 1}}, {0, 0, 1, 1})},
      {"an emitter without sprites paints nothing",
       {layer_of(EmitterLayer{})},
       {three_frames},
       {},
       four_by_two,
       0,
       kNothingPainted},
      {"a sprite whose sheet has no frames paints nothing",
       {layer_of(SpriteLayer{})},
       {sheet_of_rows({})},
       {},
       four_by_two,
       0,
       kNothingPainted},
      {"a sprite past the sheets paints nothing",
       {layer_of(SpriteLayer{.sprite = 3})},
       {three_frames},
       {},
       four_by_two,
       0,
       kNothingPainted},
      {"a masked sprite shows frame / 3 of itself, cut by frame mod 3 of its mask",
       {layer_of(SpriteLayer{}, {0, 1}), layer_of(SpriteLayer{.sprite = 1})},
       {four_colours, moving_mask},
       {},
       four_by_two,
       7,
       painted({{'c', 1, 0, 2, 1}}, {1, 0, 2, 1})},
      {"a clip to a body without fill or art leaves nothing",
       {layer_of(plain_body, {1, 1}), layer_of(BodyLayer{.rings = {color_fill('B')}})},
       {},
       {},
       four_by_two,
       0,
       kNothingPainted},
      {"a clip to a body keeps its own area, not its rings",
       {layer_of(BodyLayer{.rings = {color_fill('B')}, .fill = color_fill('C')}, {1, 1}),
        layer_of(BodyLayer{.rings = {color_fill('B')},
                           .fill = color_fill('D'),
                           .padding = {0, 0, 0, 0},
                           .corners = {0, 0, 0, 0},
                           .min_width = 2})},
       {},
       {},
       four_by_two,
       0,
       painted({{'C', 0, 0, 4, 2}}, {0, 0, 4, 2})},
      {"a mask keeps the pixels its layer paints: here only a ring",
       {layer_of(BodyLayer{.rings = {color_fill('B')}, .fill = color_fill('C')}, {0, 1}),
        layer_of(BodyLayer{.rings = {color_fill('D')}})},
       {},
       {},
       four_by_two,
       0,
       painted({{'B', -1, -1, 5, 0}, {'B', -1, 0, 0, 2}, {'B', 4, 0, 5, 2}, {'B', -1, 2, 5, 3}},
               {-1, -1, 5, 3})},
      {"a mask the variant hides leaves nothing",
       {layer_of(plain_body, {0, 1}), layer_of(plain_body)},
       {},
       {hiding_layer_1},
       four_by_two,
       0,
       kNothingPainted},
      {"a mask the compositor applies leaves the cells alone",
       {layer_of(plain_body, {2, 1}), layer_of(BodyLayer{})},
       {},
       {hiding_layer_1},
       four_by_two,
       0,
       painted({{'C', 0, 0, 4, 2}}, {0, 0, 4, 2})},
  };
  // Each case paints layer 0 with variant 0. Where a case lists no variants, that number is
  // already past the end, and the layers still show.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NameplateBundle bundle;
    bundle.palettes = four_tone_palette();
    bundle.layers = c.layers;
    bundle.sprites = c.sprites;
    bundle.variants = c.variants;
    EXPECT_EQ(described(paint_layers(bundle, 0, c.frame, plate_over(c.background), 0)),
              described(c.expected));
  }
  // A bundle without layers has no layer 0 either, and the result is the empty layer.
  EXPECT_EQ(described(paint_layers(NameplateBundle{}, 0, 0, plate_over(four_by_two), 0)),
            described(kNothingPainted));
}

TEST(LayerPainting, RingsPastTheMostPaintedAreLeftOut) {
  // A draft bundle keeps every ring it reads; each would grow the canvas by a pixel a side.
  NameplateBundle bundle;
  // Asks for 45 rings more than are painted, so a missing limit would show as bounds 45 pixels too
  // wide on each side.
  const std::vector<FillRef> rings(kMostPaintedRings + 45, color_fill('B'));
  bundle.layers = {layer_of(BodyLayer{.rings = rings, .fill = color_fill('C')})};
  const PaintedLayer painted = paint_layers(bundle, 0, 0, plate_over({-1, -1, 4, 3}), 0);
  const std::int32_t most = static_cast<std::int32_t>(kMostPaintedRings);
  // The body covers (0, 0, 4, 2), and each painted ring moves all four edges out by one.
  EXPECT_EQ(painted.bounds, (PlateRect{-most, -most, 4 + most, 2 + most}));
}

// The canvas is the rectangle itself, so the cells hold the fill and its cut corners with no empty
// border around them.
Cells filled(const WidePlateRect& rect, std::uint32_t corners, const ResolvedFill& fill) {
  Cells cells = make_cells(rect);
  fill_rounded_rect(cells, rect, corners, fill);
  return cells;
}

TEST(LayerPainting, FillsPaintTheirRowsAndCorners) {
  const ResolvedFill blend_slot_1{.paint = FillPaint::blend, .slot = 1};
  // Slot 40 needs six bits, one more than a blend word has for its slot.
  const ResolvedFill blend_slot_40{.paint = FillPaint::blend, .slot = 40};
  const ResolvedFill sweep_x{.paint = FillPaint::sweep, .slot = 1, .tones = 4};
  const ResolvedFill sweep_y{
      .paint = FillPaint::sweep, .slot = 1, .tones = 4, .axis = SweepAxis::y};
  const ResolvedFill red{.paint = FillPaint::color, .color = 'r'};
  struct Case {
    const char* what;
    WidePlateRect rect;
    std::uint32_t corners;
    ResolvedFill fill;
    PaintedLayer expected;
  };
  // Two cases expect a plain tone word because a blend word cannot hold their numbers: its row has
  // ten bits, too few for row 1024 of 1025, and its slot five, too few for 40. The word is then
  // the slot's first tone, slot * 16, which is 16 for slot 1 and 640 for slot 40. In the last case
  // the corner word holds a radius of 2 in each of its four bytes, which takes one pixel off both
  // ends of the first and last row.
  const Case cases[] = {
      {"a blend word per row",
       {0, 0, 1, 3},
       0,
       blend_slot_1,
       painted({{ramp_sample_ref(1, 0, 3), 0, 0, 1, 1},
                {ramp_sample_ref(1, 1, 3), 0, 1, 1, 2},
                {ramp_sample_ref(1, 2, 3), 0, 2, 1, 3}},
               {0, 0, 1, 3})},
      {"a blend over 1025 rows is the slot's first tone",
       {0, 0, 1, 1025},
       0,
       blend_slot_1,
       painted({{16, 0, 0, 1, 1025}}, {0, 0, 1, 1025})},
      {"a blend of a slot past 31 is the slot's first tone",
       {0, 0, 1, 2},
       0,
       blend_slot_40,
       painted({{640, 0, 0, 1, 2}}, {0, 0, 1, 2})},
      {"a sweep along x is one strip of phase 0",
       {0, 0, 6, 3},
       0,
       sweep_x,
       painted({}, {0, 0, 6, 3}, {{0, 3, 0, 6, 0, 1, 0}})},
      {"a sweep along y is one strip with its top row's phase",
       {2, 1, 5, 7},
       0,
       sweep_y,
       painted({}, {2, 1, 5, 7}, {{1, 7, 2, 5, 0, 1, 1}})},
      {"corners of radius 2 cut the first and last row",
       {0, 0, 6, 4},
       0x02020202,
       red,
       painted({{'r', 1, 0, 5, 1}, {'r', 0, 1, 6, 3}, {'r', 1, 3, 5, 4}}, {0, 0, 6, 4})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(described(painted_layer_from_cells(filled(c.rect, c.corners, c.fill))),
              described(c.expected));
  }
  // Phases 0, 1, 2, 3, 0, 1 along the row, and down the rows the other way.
  EXPECT_EQ(cells_picture(filled({0, 0, 6, 1}, 0, sweep_x)), std::vector<std::string>{"~~~~~~"});
  // The picture shows a sweep as '~' whatever its phase, so the phase is read from byte 2 of each
  // cell. With four tones it starts again at 0 in column 4.
  Cells row = filled({0, 0, 6, 1}, 0, sweep_x);
  for (std::size_t x = 0; x < 6; ++x) EXPECT_EQ(cell_byte(row.cells[x], 2), x % 4) << x;
  // Nothing outside the canvas is written.
  Cells small = make_cells({0, 0, 2, 2});
  // The rectangle reaches past the canvas on all four sides, so the fill has to be cut to the four
  // cells that exist.
  fill_rounded_rect(small, {-5, -5, 10, 10}, 0, red);
  EXPECT_EQ(cells_picture(small), (std::vector<std::string>{"rr", "rr"}));
}

TEST(LayerPainting, RunsMergeIntoRectanglesAndStrips) {
  // Fills a canvas from a function of column and row. Both count from the canvas's own corner, not
  // in plate coordinates: on the canvas that starts at (3, 4), the first call gets (0, 0).
  const auto cells_of = [](PlateRect canvas, auto cell) {
    Cells cells = make_cells({canvas.x0, canvas.y0, canvas.x1, canvas.y1});
    const std::int64_t w = canvas.x1 - canvas.x0;
    for (std::size_t at = 0; at < cells.cells.size(); ++at) {
      cells.cells[at] = cell(static_cast<std::int64_t>(at) % w, static_cast<std::int64_t>(at) / w);
    }
    return cells;
  };
  struct Case {
    const char* what;
    Cells cells;
    PaintedLayer expected;
  };
  const Case cases[] = {
      {"a plain 50 x 10 rectangle is one rect",
       cells_of({3, 4, 53, 14}, [](std::int64_t, std::int64_t) { return solid_cell(7); }),
       painted({{7, 3, 4, 53, 14}}, {3, 4, 53, 14})},
      {"a sweep down the rows is one strip",
       cells_of({0, 0, 4, 5},
                [](std::int64_t, std::int64_t y) {
                  // The phases are 1, 2, 0, 1, 2. Going from 2 back to 0 is the normal step with
                  // three tones, so the strip is not cut there, and it keeps the phase of its top
                  // row, 1.
                  return sweep_cell(2, static_cast<std::uint8_t>((y + 1) % 3), 3, true);
                }),
       painted({}, {0, 0, 4, 5}, {{0, 5, 0, 4, 1, 2, 1}})},
      {"rows split where the colour changes",
       cells_of({0, 0, 4, 3}, [](std::int64_t x,
                                 std::int64_t y) { return solid_cell(y == 1 && x >= 2 ? 2 : 1); }),
       painted({{1, 0, 0, 4, 1}, {1, 0, 1, 2, 2}, {2, 2, 1, 4, 2}, {1, 0, 2, 4, 3}}, {0, 0, 4, 3})},
      {"empty cells end runs",
       cells_of({0, 0, 3, 1},
                [](std::int64_t x, std::int64_t) { return x == 1 ? kEmptyCell : solid_cell(5); }),
       painted({{5, 0, 0, 1, 1}, {5, 2, 0, 3, 1}}, {0, 0, 3, 1})},
      {"a sweep along the row splits where its phase jumps",
       cells_of({0, 0, 3, 1},
                [](std::int64_t x, std::int64_t) {
                  // The phases are 0, 1, 3. Column 2 would need phase 2 to continue the strip, so
                  // a new one starts there with phase 3.
                  return sweep_cell(1, static_cast<std::uint8_t>(x == 2 ? 3 : x), 4, false);
                }),
       painted({}, {0, 0, 3, 1}, {{0, 1, 0, 2, 0, 1, 0}, {0, 1, 2, 3, 3, 1, 0}})},
      {"a sweep along the row splits where the next row's phase differs",
       cells_of({0, 0, 2, 2},
                [](std::int64_t x, std::int64_t y) {
                  // Row 0 has phases 0, 1 and row 1 has 1, 2. A strip along the row stores one
                  // phase for all its rows, so two rows that start differently cannot share it.
                  return sweep_cell(1, static_cast<std::uint8_t>(x + y), 4, false);
                }),
       painted({}, {0, 0, 2, 2}, {{0, 1, 0, 2, 0, 1, 0}, {1, 2, 0, 2, 1, 1, 0}})},
      {"a sweep down the rows splits where its phase stops growing",
       cells_of({0, 0, 1, 3},
                [](std::int64_t, std::int64_t y) {
                  // The phases are 0, 1, 0. With three tones, 2 has to follow 1, so row 2 begins a
                  // strip of its own.
                  return sweep_cell(1, static_cast<std::uint8_t>(y == 2 ? 0 : y), 3, true);
                }),
       painted({}, {0, 0, 1, 3}, {{0, 2, 0, 1, 0, 1, 1}, {2, 3, 0, 1, 0, 1, 1}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(described(painted_layer_from_cells(c.cells)), described(c.expected));
  }
}

TEST(LayerPainting, FillReferencesResolveAgainstTheirRectangle) {
  NameplateBundle bundle;
  bundle.palettes = four_tone_palette();
  NameplateFlag three_bands;
  // Three equal bands do not fit two rows one each, and the expected sizes are 2, 0, 0: there is
  // still an entry for each band, and together they cover the rectangle.
  three_bands.bands = {{'x', 1}, {'y', 1}, {'z', 1}};
  const WidePlateRect two_rows{0, 0, 6, 2};
  struct Case {
    const char* what;
    FillRef fill;
    const NameplateFlag* flag;
    FillPaint paint;
    std::uint8_t tones;
    std::vector<std::uint16_t> bands;
  };
  // The last case writes its reference by hand, with 9 as the kind in the low bits and the colour
  // word in the upper 32, because FillRef::make takes a FillKind.
  const Case cases[] = {
      {"a gradient counts its slot's tones",
       FillRef::make(FillKind::gradient, 1),
       nullptr,
       FillPaint::gradient,
       4,
       {}},
      {"a slot past the palette counts one tone",
       FillRef::make(FillKind::sweep, 7),
       nullptr,
       FillPaint::sweep,
       1,
       {}},
      {"a flag fill without a flag is none",
       FillRef::make(FillKind::flag),
       nullptr,
       FillPaint::none,
       1,
       {}},
      {"three bands over two rows: the first takes them all",
       FillRef::make(FillKind::flag),
       &three_bands,
       FillPaint::flag,
       1,
       {2, 0, 0}},
      {"an unknown kind paints its colour word",
       FillRef{9 | std::uint64_t{'q'} << 32},
       nullptr,
       FillPaint::color,
       1,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ResolvedFill fill = resolve_fill(bundle, c.fill, two_rows, c.flag);
    EXPECT_EQ(fill.paint, c.paint);
    EXPECT_EQ(fill.tones, c.tones);
    EXPECT_EQ(fill.flag.sizes, c.bands);
    // The colour is filled in only when the paint is a plain colour; for the other paints it stays
    // 0.
    EXPECT_EQ(fill.color, c.paint == FillPaint::color ? ColorRef{'q'} : ColorRef{0});
  }
  // Three bands across six columns.
  three_bands.axis = FlagAxis::columns;
  const ResolvedFill across =
      resolve_fill(bundle, FillRef::make(FillKind::flag), two_rows, &three_bands);
  EXPECT_EQ(across.flag.sizes, (std::vector<std::uint16_t>{2, 2, 2}));
}

TEST(LayerPainting, FlagFillsDrawTheFlagTheVariantSelects) {
  NameplateBundle bundle;
  NameplateFlag first;
  first.bands = {{'f', 1}};
  NameplateFlag second;
  second.bands = {{'s', 1}, {'t', 1}};
  second.axis = FlagAxis::columns;
  bundle.flags = {first, second};
  NameplateVariant plain;
  NameplateVariant flagged;
  // Uses flag 1 because flag 0 is also what gets drawn when a variant selects none, so a selection
  // that was ignored would go unnoticed.
  flagged.flag = 1;
  bundle.variants = {plain, flagged};
  bundle.layers = {layer_of(BodyLayer{.fill = FillRef::make(FillKind::flag)})};
  const PlateLayout layout = plate_over({-1, -1, 4, 3});
  struct Case {
    const char* what;
    std::uint16_t variant;
    PaintedLayer expected;
  };
  // The second flag has two equal bands across four columns, so the colour changes at column 2.
  // The first flag is one band over the whole body.
  const Case cases[] = {
      {"the variant's flag", 1, painted({{'s', 0, 0, 2, 2}, {'t', 2, 0, 4, 2}}, {0, 0, 4, 2})},
      {"a variant without a flag draws the first", 0, painted({{'f', 0, 0, 4, 2}}, {0, 0, 4, 2})},
      {"past the variants: the first", 9, painted({{'f', 0, 0, 4, 2}}, {0, 0, 4, 2})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(described(paint_layers(bundle, 0, 0, layout, c.variant)), described(c.expected));
  }
}

TEST(LayerPainting, ArtLaysItsSpriteOverTheBodyLikeANineSliceFrame) {
  // Rows 1 and 2 repeat between the top and bottom row; 'z' is past the colours.
  const SpriteSheet art_sheet = sheet_of_rows(
      {{"a.cdef", "ghijkl", "mnopqr", "stuvwz"}, {"xxxxxx", "xxxxxx", "xxxxxx", "xxxxxx"}});
  const BodyArt caps{.left = 2, .right = 2, .top = 1, .bottom = 1, .mode = BodyArtMode::plain};
  BodyArt segment = caps;
  // The caps take 2 + 2 of the body's 10 columns, and the 6 between them hold columns 2 and 3 of
  // the sprite three times. Down the 6 rows, the 4 between top and bottom go through sprite rows
  // 1, 2, 1, 2.
  segment.segment = ArtSpan{2, 4};
  BodyArt centre = caps;
  // A centre piece 2 wide in the 6 columns between the caps starts (6 - 2) / 2 = 2 after the left
  // cap, at column 4. The columns beside it stay empty, as there is no segment.
  centre.center = ArtSpan{0, 2};
  BodyArt mirrored = segment;
  mirrored.mode = BodyArtMode::mirrored;
  // The right cap is the left one turned round, "gh" becoming "hg", and is as wide as the left. A
  // right width of 0 does not remove it.
  mirrored.right = 0;
  BodyArt backwards = caps;
  // Both spans end before they start, so only the caps are drawn and the columns between them stay
  // empty.
  backwards.segment = ArtSpan{5, 4};
  backwards.center = ArtSpan{5, 4};
  struct Case {
    const char* what;
    BodyArt art;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"caps and a repeated segment",
       segment,
       {"a.cdcdcdef", "ghijijijkl", "mnopopopqr", "ghijijijkl", "mnopopopqr", "stuvuvuvw."}},
      {"a centre piece halfway between the caps",
       centre,
       {"a...a...ef", "gh..gh..kl", "mn..mn..qr", "gh..gh..kl", "mn..mn..qr", "st..st..w."}},
      {"a mirrored right cap",
       mirrored,
       {"a.cdcdcd.a", "ghijijijhg", "mnopopopnm", "ghijijijhg", "mnopopopnm", "stuvuvuvts"}},
      {"a backwards segment and centre draw nothing",
       backwards,
       {"a.......ef", "gh......kl", "mn......qr", "gh......kl", "mn......qr", "st......w."}},
  };
  NameplateBundle bundle;
  bundle.sprites = {art_sheet};
  // The body does not start at (0, 0), so art laid from the plate's origin instead of the body's
  // corner would come out shifted.
  const PlateRect body{3, 1, 13, 7};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Cells cells = make_cells({3, 1, 13, 7});
    paint_art(cells, bundle, c.art, body);
    EXPECT_EQ(cells_picture(cells), c.expected);
  }
  Cells untouched = make_cells({0, 0, 2, 1});
  BodyArt missing = caps;
  // The bundle has one sheet, number 0, so this art has no sprite to draw and the cells have to
  // stay as they were.
  missing.sprite = 1;
  paint_art(untouched, bundle, missing, {0, 0, 2, 1});
  EXPECT_EQ(cells_picture(untouched), std::vector<std::string>{".."});
}

TEST(LayerPainting, SpriteFramesWrapByTheirCountAndStopAtTheirEnd) {
  SpriteSheet sheet = sheet_of_rows({{"ab", "cd"}, {"ef", "gh"}});
  // The last cell reads as transparent, not as a colour from beyond the frame's end, so the second
  // row below is "g.".
  sheet.frames[1].resize(3);               // the last cell missing
  Cells cells = make_cells({0, 0, 9, 9});  // what the cells held before goes
  // Frame 3 of a sheet with two is 3 % 2 = 1, the "ef" frame. The canvas becomes the sprite's own
  // 2 x 2 box at (5, 6).
  paint_sprite(cells, sheet, 3, 5, 6);
  EXPECT_EQ(cells.canvas, (PlateRect{5, 6, 7, 8}));
  EXPECT_EQ(cells_picture(cells), (std::vector<std::string>{"ef", "g."}));
  SpriteSheet empty_frame = sheet;
  // A frame without width has no cells, and those of the sprite painted before must not remain.
  empty_frame.frame_width = 0;
  paint_sprite(cells, empty_frame, 0, 0, 0);
  EXPECT_TRUE(cells.cells.empty());
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
