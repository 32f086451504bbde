#include "nameplate/material/cpu/material_region.hpp"

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/material/cpu/op_graph.hpp"

namespace brisklume {
namespace {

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

}  // namespace
}  // namespace brisklume
