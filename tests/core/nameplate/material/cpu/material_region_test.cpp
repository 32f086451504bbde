#include "nameplate/material/cpu/material_region.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/material/cpu/op_graph.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::OpGraph;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Pixels = std::vector<std::uint32_t>;

Pixels render(const MaterialGraph& graph, PlateRect area, std::span<const std::uint32_t> tones = {},
              PlateRect body = {}) {
  MaterialUniformInput uniforms;
  uniforms.tone_colors = tones;
  uniforms.area = area;
  uniforms.body = body;
  return render_material_region(graph, uniforms, {}, NoTextures{});
}

MaterialGraph constant_color(std::array<double, 4> color) {
  OpGraph g;
  g.output(g.constant(ValueType::vec4, color));
  return g.graph;
}

TEST(MaterialRegion, EmptyAndOversizedAreasRenderNothing) {
  const MaterialGraph red = constant_color({1, 0, 0, 1});
  const struct {
    const char* what;
    PlateRect area;
  } cases[] = {
      {"x1 = x0", {3, 0, 3, 5}},
      {"y1 below y0", {0, 5, 3, 4}},
      {"the widest 32-bit span", {INT32_MIN, 0, INT32_MAX, 1}},
      {"both sides of 2^32 - 1", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}},
      {"one row past 4096 x 4096", {0, 0, 4096, 4097}},
  };
  for (const auto& c : cases) EXPECT_EQ(render(red, c.area), Pixels{}) << c.what;
  EXPECT_EQ(material_region_pixels({0, 0, 4096, 4096}), 4096u * 4096u);
}

TEST(MaterialRegion, OutputColourPacking) {
  EXPECT_EQ(render(MaterialGraph{}, {0, 0, 3, 2}), Pixels(6, 0u)) << "a graph without ops";
  const struct {
    const char* what;
    std::array<double, 4> color;
    std::uint32_t pixel;
  } cases[] = {
      {"opaque red", {1, 0, 0, 1}, 0xFFFF0000u},
      {"alpha 0.001 is below half a step", {1, 0, 0, 0.001}, 0u},
      {"alpha 0.002 is one step", {1, 0, 0, 0.002}, 0x01FF0000u},
      {"channels 1.5, -0.2, NaN", {1.5, -0.2, kNaN, 1}, 0xFFFF0000u},
      {"alpha NaN", {1, 1, 1, kNaN}, 0u},
      {"half grey rounds up", {0.5, 0.5, 0.5, 1}, 0xFF808080u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(render(constant_color(c.color), {0, 0, 2, 1}), Pixels(2, c.pixel)) << c.what;
  }
}

TEST(MaterialRegion, ToneOutputsAndCoverage) {
  const std::vector<std::uint32_t> tones = {0xFF000000u, 0xFF123456u};
  OpGraph toned;
  const std::uint16_t reference = toned.constant(ValueType::slot, {1, 0, 0, 0});
  toned.output(reference);
  EXPECT_EQ(render(toned.graph, {0, 0, 1, 1}, tones), Pixels{0xFF123456u})
      << "an output that is a tone reference is resolved";

  // Coverage p.x - 1.5: 0 or less on columns 0 and 1.
  OpGraph covered;
  const std::uint16_t red = covered.constant(ValueType::vec4, {1, 0, 0, 1});
  const std::uint16_t position = covered.add(NodeKind::PixelPos, ValueType::vec2);
  const std::uint16_t x = covered.add(NodeKind::Component, ValueType::scalar,
                                      {position, kNoOpSlot, kNoOpSlot, kNoOpSlot});
  const std::uint16_t shift = covered.number(1.5);
  const std::uint16_t coverage =
      covered.add(NodeKind::sub, ValueType::scalar, {x, shift, kNoOpSlot, kNoOpSlot});
  covered.output(red).graph.coverage = coverage;
  EXPECT_EQ(render(covered.graph, {0, 0, 4, 1}), (Pixels{0, 0, 0xFFFF0000u, 0xFFFF0000u}));
  covered.graph.coverage = kNoOpSlot;
  EXPECT_EQ(render(covered.graph, {0, 0, 1, 1}), Pixels{0u}) << "a coverage slot that is none";
}

// Opaque red on the one pixel (2, 2) of the body, transparent elsewhere.
MaterialGraph one_red_pixel() {
  OpGraph g;
  const std::uint16_t cell = g.add(NodeKind::PixelCell, ValueType::vec2);
  const std::uint16_t centre = g.vec2(2, 2);
  const std::uint16_t d =
      g.add(NodeKind::sub, ValueType::vec2, {cell, centre, kNoOpSlot, kNoOpSlot});
  const std::uint16_t d2 =
      g.add(NodeKind::dot, ValueType::scalar, {d, d, kNoOpSlot, kNoOpSlot}, {2, 0, 0, 0});
  const std::uint16_t zero = g.number(0);
  const std::uint16_t at_centre =
      g.add(NodeKind::step, ValueType::scalar, {d2, zero, kNoOpSlot, kNoOpSlot});
  const std::uint16_t clear = g.constant(ValueType::vec4, {0, 0, 0, 0});
  const std::uint16_t red = g.constant(ValueType::vec4, {1, 0, 0, 1});
  g.output(g.add(NodeKind::Select, ValueType::vec4, {at_centre, clear, red, kNoOpSlot}));
  return g.graph;
}

TEST(MaterialRegion, OutlineTouchesFourNeighbours) {
  std::vector<std::uint32_t> tones(19, 0u);
  tones[18] = 0xFF00FF00u;
  constexpr std::uint32_t R = 0xFFFF0000u;
  constexpr std::uint32_t O = 0xFF00FF00u;
  MaterialGraph graph = one_red_pixel();
  const Pixels plain = render(graph, {0, 0, 5, 5}, tones);
  EXPECT_EQ(plain, (Pixels{0, 0, 0, 0, 0,  //
                           0, 0, 0, 0, 0,  //
                           0, 0, R, 0, 0,  //
                           0, 0, 0, 0, 0,  //
                           0, 0, 0, 0, 0}));

  graph.outline = 18;
  EXPECT_EQ(render(graph, {0, 0, 5, 5}, tones), (Pixels{0, 0, 0, 0, 0,  //
                                                        0, 0, O, 0, 0,  //
                                                        0, O, R, O, 0,  //
                                                        0, 0, O, 0, 0,  //
                                                        0, 0, 0, 0, 0}));
  // The red pixel lies in the margin left of this area, and still outlines its neighbour.
  EXPECT_EQ(render(graph, {3, 1, 5, 4}, tones), (Pixels{0, 0, O, 0, 0, 0}));

  graph.outline = 0x10000000u;
  EXPECT_EQ(render(graph, {0, 0, 5, 5}, tones), plain) << "a literal outline outlines with 0";
  graph.outline = 40;
  EXPECT_EQ(render(graph, {0, 0, 5, 5}, tones), plain) << "a tone past the list is 0";
}

TEST(MaterialRegion, PositionsCountFromTheBodyOrigin) {
  OpGraph g;
  const std::uint16_t uv = g.add(NodeKind::TagUV, ValueType::vec2);
  const std::uint16_t one = g.number(1);
  g.output(g.add(NodeKind::Combine, ValueType::vec4, {uv, one, one, one}));
  // Area 2 x 1 at (10, 5), body at (8, 5): the pixel centres 2.5 and 3.5 give u 0.25 and 0.75.
  const Pixels pixels = render(g.graph, {10, 5, 12, 6}, {}, {8, 5, 20, 9});
  EXPECT_EQ(pixels, (Pixels{0xFF40FFFFu, 0xFFBFFFFFu}));
}

TEST(MaterialRegion, InnermostRangeOwnsItsOps) {
  OpGraph g;
  const std::uint16_t offset = g.vec2(10, 0);
  const std::uint16_t k = g.add(NodeKind::RepeatIndex, ValueType::scalar);
  const std::uint16_t position = g.add(NodeKind::PixelPos, ValueType::vec2);
  const std::uint16_t x =
      g.add(NodeKind::Component, ValueType::scalar, {position, kNoOpSlot, kNoOpSlot, kNoOpSlot});
  const std::uint16_t body = g.add(NodeKind::add, ValueType::scalar, {k, x, kNoOpSlot, kNoOpSlot});
  const std::uint16_t repeat = g.add(NodeKind::Repeat, ValueType::scalar,
                                     {body, kNoOpSlot, kNoOpSlot, kNoOpSlot}, {1, 5, 3, 0});
  const std::uint16_t sample = g.add(NodeKind::SampleAt, ValueType::scalar,
                                     {offset, kNoOpSlot, repeat, kNoOpSlot}, {1, 6, 0, 0});
  const EvalContext context = make_eval_context(g.graph, {}, {}, NoTextures{});
  EXPECT_EQ(context.owner, (std::vector<std::uint32_t>{kNoOwner, repeat, repeat, repeat, repeat,
                                                       sample, kNoOwner}));
  // At x 0.5 moved by 10: (0 + 10.5) + (1 + 10.5) + (2 + 10.5).
  EXPECT_EQ(testing::evaluate_slot(g.graph, sample, {}, {0.5, 0.5, 0, 0}).x(), 34.5);
}

constexpr std::uint16_t kNo = kNoOpSlot;

// Scalars r, g, b as an opaque colour.
std::uint16_t opaque(OpGraph& g, std::uint16_t r, std::uint16_t gr, std::uint16_t b) {
  const std::uint16_t one = g.number(1);
  return g.add(NodeKind::Combine, ValueType::vec4, {r, gr, b, one});
}

// The column of the pixel cell, a per-pixel scalar.
std::uint16_t column(OpGraph& g) {
  const std::uint16_t cell = g.add(NodeKind::PixelCell, ValueType::vec2);
  return g.add(NodeKind::Component, ValueType::scalar, {cell, kNo, kNo, kNo});
}

// The first of 8 repeat indices k with k - x > 0: another index in every column x. Gives the
// Repeat; its body k - x is the slot before it.
std::uint16_t first_past(OpGraph& g, std::uint16_t x) {
  const std::uint16_t k = g.add(NodeKind::RepeatIndex, ValueType::scalar);
  const std::uint16_t over = g.add(NodeKind::sub, ValueType::scalar, {k, x, kNo, kNo});
  return g.add(NodeKind::Repeat, ValueType::scalar, {over, kNo, kNo, kNo},
               {static_cast<double>(k), over + 1.0, 8, 3});
}

// A Repeat whose first hit comes at another index in every column, beside a noise sampled one
// row down and shown where the column is 3 or more.
MaterialGraph ranges_per_pixel() {
  OpGraph g;
  const std::uint16_t tenth = g.number(0.1);
  const std::uint16_t three = g.number(3);
  const std::uint16_t down = g.vec2(0, 1);
  const std::uint16_t scale = g.vec2(0.3, 0.3);
  const std::uint16_t x = column(g);
  const std::uint16_t first = first_past(g, x);
  const std::uint16_t position = g.add(NodeKind::PixelPos, ValueType::vec2);
  const std::uint16_t p = g.add(NodeKind::mul, ValueType::vec2, {position, scale, kNo, kNo});
  const std::uint16_t noise =
      g.add(NodeKind::Noise, ValueType::scalar, {p, kNo, kNo, kNo}, {3, 0, 0, 1});
  const std::uint16_t sample = g.add(NodeKind::SampleAt, ValueType::scalar, {down, kNo, noise, kNo},
                                     {static_cast<double>(position), noise + 1.0, 0, 0});
  const std::uint16_t red = g.add(NodeKind::mul, ValueType::scalar, {first, tenth, kNo, kNo});
  const std::uint16_t blue = g.add(NodeKind::mul, ValueType::scalar, {x, tenth, kNo, kNo});
  g.output(opaque(g, red, sample, blue));
  g.graph.coverage = g.add(NodeKind::sub, ValueType::scalar, {x, three, kNo, kNo});
  return g.graph;
}

// The graph with `value` times `scale` as an opaque grey for its output.
MaterialGraph shown_grey(OpGraph& g, std::uint16_t value, std::uint16_t scale) {
  const std::uint16_t grey = g.add(NodeKind::mul, ValueType::scalar, {value, scale, kNo, kNo});
  g.output(opaque(g, grey, grey, grey));
  return g.graph;
}

// Evaluated pixel by pixel, these read what an earlier pixel or iteration left in a slot, which
// blocks cannot give.
MaterialGraph reads_a_later_slot() {
  OpGraph g;
  const std::uint16_t tenth = g.number(0.1);
  const std::uint16_t x = column(g);
  const std::uint16_t early = g.add(NodeKind::add, ValueType::scalar, {x, kNo, kNo, kNo});
  // Plus the tenth of the column before.
  g.graph.ops[early].inputs[1] = g.add(NodeKind::mul, ValueType::scalar, {x, tenth, kNo, kNo});
  return shown_grey(g, early, tenth);
}

MaterialGraph reads_its_own_slot() {
  OpGraph g;
  const std::uint16_t x = column(g);
  const std::uint16_t sum = g.add(NodeKind::add, ValueType::scalar, {x, x, kNo, kNo});
  g.graph.ops[sum].inputs[1] = sum;  // the columns so far
  return shown_grey(g, sum, g.number(0.01));
}

MaterialGraph reads_a_finished_range() {
  OpGraph g;
  const std::uint16_t tenth = g.number(0.1);
  const std::uint16_t over = static_cast<std::uint16_t>(first_past(g, column(g)) - 1);
  return shown_grey(g, over, tenth);  // the body as the iteration that stopped left it
}

MaterialGraph two_writers() {
  OpGraph g;
  const std::uint16_t tenth = g.number(0.1);
  const std::uint16_t x = column(g);
  const std::uint16_t red = g.add(NodeKind::mul, ValueType::scalar, {x, tenth, kNo, kNo});
  const std::uint16_t again = g.add(NodeKind::mul, ValueType::scalar, {red, tenth, kNo, kNo});
  g.graph.ops[again].slot = x;
  g.output(opaque(g, red, x, red));
  return g.graph;
}

MaterialGraph spills_per_pixel() {
  MaterialGraph graph = ranges_per_pixel();
  graph.ops[graph.ops.size() - 1].slot = kNo;  // the coverage computes nothing visible
  graph.coverage.reset();
  return graph;
}

// A SampleAt that moves the frame by the column: the Frame op in its range differs per pixel
// although it does not read the position, so it must not run once for all pixels of a block.
MaterialGraph frame_moved_per_pixel() {
  OpGraph g;
  const std::uint16_t tenth = g.number(0.1);
  const std::uint16_t still = g.vec2(0, 0);
  const std::uint16_t x = column(g);
  const std::uint16_t frame = g.add(NodeKind::Frame, ValueType::scalar);
  const std::uint16_t sample = g.add(NodeKind::SampleAt, ValueType::scalar, {still, x, frame, kNo},
                                     {static_cast<double>(frame), frame + 1.0, 0, 0});
  return shown_grey(g, sample, tenth);
}

// Checkers of a size with an exact reciprocal and of one without, added.
MaterialGraph two_checkers() {
  OpGraph g;
  const std::uint16_t half = g.number(0.5);
  const std::uint16_t position = g.add(NodeKind::PixelPos, ValueType::vec2);
  const std::uint16_t even =
      g.add(NodeKind::Checker, ValueType::scalar, {position, kNo, kNo, kNo}, {4, 0, 0, 0});
  const std::uint16_t odd =
      g.add(NodeKind::Checker, ValueType::scalar, {position, kNo, kNo, kNo}, {3, 0, 0, 0});
  const std::uint16_t sum = g.add(NodeKind::add, ValueType::scalar, {even, odd, kNo, kNo});
  return shown_grey(g, sum, half);
}

// How the output Select of a two-colour pattern is used besides giving the output.
enum class ChoiceUse { output_only, read_again, as_coverage, value_per_pixel };

// A checker of size 3 choosing between two tones (tones 1 and 2) or two colours, the transparent
// one half a step short of visible; covered where the column is 3 or more.
MaterialGraph pattern_choice(bool tones, ChoiceUse use = ChoiceUse::output_only) {
  OpGraph g;
  const std::uint16_t three = g.number(3);
  const std::uint16_t position = g.add(NodeKind::PixelPos, ValueType::vec2);
  const std::uint16_t cell =
      g.add(NodeKind::Checker, ValueType::scalar, {position, kNo, kNo, kNo}, {3, 0, 0, 0});
  const ValueType type = tones ? ValueType::slot : ValueType::vec4;
  std::uint16_t a =
      tones ? g.constant(type, {1, 0, 0, 0}) : g.constant(type, {0.2, 0.4, 0.6, 0.49 / 255});
  const std::uint16_t b = tones ? g.constant(type, {2, 0, 0, 0}) : g.constant(type, {1, 0, 0, 1});
  if (use == ChoiceUse::value_per_pixel) {
    const std::uint16_t tenth = g.number(0.1);
    const std::uint16_t red = g.add(NodeKind::mul, ValueType::scalar, {column(g), tenth, kNo, kNo});
    a = opaque(g, red, tenth, tenth);
  }
  const std::uint16_t select = g.add(NodeKind::Select, type, {cell, a, b, kNo});
  g.output(select);
  g.graph.coverage = g.add(NodeKind::sub, ValueType::scalar, {column(g), three, kNo, kNo});
  if (use == ChoiceUse::read_again) {
    g.graph.coverage =
        g.add(NodeKind::Component, ValueType::scalar, {select, kNo, kNo, kNo}, {3, 0, 0, 0});
  }
  if (use == ChoiceUse::as_coverage) g.graph.coverage = select;
  return g.graph;
}

MaterialGraph outlined() {
  MaterialGraph graph = ranges_per_pixel();
  graph.outline = 2;
  return graph;
}

TEST(MaterialRegion, BlocksRenderThePixelsOfPixelByPixel) {
  const std::vector<std::uint32_t> tones = {0xFF112233u, 0x80FFFFFFu, 0xFF00FF00u};
  const struct {
    const char* what;
    MaterialGraph graph;
    bool blocks;
    bool shares;   // some op of a range runs once for all pixels of a block (the repeat index)
    bool chooses;  // the output is chosen between two packed colours
  } cases[] = {
      {"ranges, coverage", ranges_per_pixel(), true, true, false},
      {"outlined", outlined(), true, true, false},
      {"spill slot", spills_per_pixel(), true, true, false},
      {"frame moved per pixel", frame_moved_per_pixel(), true, false, false},
      {"checkers", two_checkers(), true, false, false},
      {"two colours chosen", pattern_choice(false), true, false, true},
      {"two tones chosen", pattern_choice(true), true, false, true},
      {"chosen and read again", pattern_choice(false, ChoiceUse::read_again), true, false, false},
      {"chosen as coverage", pattern_choice(false, ChoiceUse::as_coverage), true, false, false},
      {"a value per pixel", pattern_choice(false, ChoiceUse::value_per_pixel), true, false, false},
      {"a later slot", reads_a_later_slot(), false, false, false},
      {"its own slot", reads_its_own_slot(), false, false, false},
      {"a finished range", reads_a_finished_range(), false, false, false},
      {"two writers", two_writers(), false, false, false},
  };
  for (const auto& c : cases) {
    MaterialUniformInput uniforms;
    uniforms.tone_colors = tones;
    // Past one block of lanes, and from a negative origin.
    uniforms.area = {-3, 1, 67 + static_cast<std::int32_t>(kMaxBlockLanes), 4};
    MaterialRegion region = plan_material_region(c.graph, uniforms, {}, NoTextures{});
    EXPECT_EQ(region.blocks.lanes != 0, c.blocks) << c.what;
    EXPECT_EQ(std::any_of(region.blocks.ops.begin(), region.blocks.ops.end(),
                          [](const EvalOp& op) { return op.shared != 0; }),
              c.shares)
        << c.what;
    EXPECT_EQ(region.choice.planned, c.chooses) << c.what;
    Pixels blocks(region_pixel_count(region));
    render_region_pixels(region, blocks);
    region.blocks.lanes = 0;
    Pixels pixel_by_pixel(blocks.size());
    render_region_pixels(region, pixel_by_pixel);
    EXPECT_EQ(blocks, pixel_by_pixel) << c.what;
    EXPECT_NE(std::adjacent_find(blocks.begin(), blocks.end(), std::not_equal_to<>{}), blocks.end())
        << c.what << ": all pixels alike";
  }
}

TEST(MaterialRegion, PackRgba8) {
  const struct {
    MaterialValue color;
    std::uint32_t word;
  } cases[] = {
      {{{1, 0, 0, 1}}, 0xFFFF0000u},
      {{{0.2 / 255, 0.5 / 255, 254.5 / 255, 0.5}}, 0x800001FFu},
      {{{-0.0, 1e300, -1e300, 1}}, 0xFF00FF00u},
  };
  for (const auto& c : cases) EXPECT_EQ(pack_rgba8(c.color), c.word) << std::hex << c.word;
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
