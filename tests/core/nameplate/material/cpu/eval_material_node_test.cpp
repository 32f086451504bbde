/*
 * Pins down what the CPU evaluator returns for single material nodes, above all at the edges:
 * division by zero, NaN, infinities, negative or huge cells and missing inputs. A test builds a
 * small OpGraph whose ops name their inputs by the index that add, number or constant returned,
 * then reads one op's result through evaluate_slot. Results are four-component values; scalar and
 * tone results are read from x, and components beyond an op's type are zero. Tones travel as
 * references, palette slot times 16 plus tone index, with -1 for no tone. Most tests are tables of
 * cases, so a new edge usually needs one more row.
 */
#include "nameplate/material/cpu/eval_material_node.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/material/cpu/op_graph.hpp"
#include "nameplate/material/cpu/value_noise.hpp"
#include "util/fault.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::evaluate_slot;
using testing::OpGraph;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One float op of `kind` over up to three float constants.
double float_op(NodeKind kind, double a, double b = 0.0, double c = 0.0) {
  OpGraph g;
  const std::uint16_t ia = g.number(a);
  const std::uint16_t ib = g.number(b);
  const std::uint16_t ic = g.number(c);
  // Kinds with fewer inputs ignore the spare constants, so one builder serves unary, binary and
  // ternary cases.
  const std::uint16_t op = g.add(kind, ValueType::scalar, {ia, ib, ic, kNoOpSlot});
  return evaluate_slot(g.graph, op).x();
}

// Equal as numbers, NaN equal to NaN, and zeros equal only with the same sign.
bool same_number(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

TEST(MaterialNodeSemantics, ComponentwiseEdgeCases) {
  struct Case {
    const char* what;
    NodeKind kind;
    double a, b, c;
    double expected;
  };
  // The inputs a, b, c follow each node's own order: smoothstep and step take their edges first
  // and the value last, clamp takes the value first. Floored mod gives -1 - 4 * floor(-0.25) = 3,
  // where std::fmod would give -1. Smoothstep from 0 to 2 at 1 has t = 0.5 and gives 0.25 * (3 -
  // 1) = 0.5. Step returns 0 only if the value is below the edge, a comparison NaN fails, hence 1.
  // pow returns 0 for a base of 0 or less, even for 0 to the power 0, where std::pow gives 1.
  const Case cases[] = {
      {"div by zero", NodeKind::div, 3.0, 0.0, 0.0, 0.0},
      {"div", NodeKind::div, 3.0, 2.0, 0.0, 1.5},
      {"mod by zero", NodeKind::mod, 5.0, 0.0, 0.0, 0.0},
      {"mod of -1 by 4 is floored", NodeKind::mod, -1.0, 4.0, 0.0, 3.0},
      {"pow base 0 exponent 0", NodeKind::pow, 0.0, 0.0, 0.0, 0.0},
      {"pow negative base", NodeKind::pow, -2.0, 2.0, 0.0, 0.0},
      {"pow", NodeKind::pow, 2.0, 3.0, 0.0, 8.0},
      {"atan2 at the origin", NodeKind::atan2, 0.0, 0.0, 0.0, 0.0},
      {"atan2 takes y first", NodeKind::atan2, 1.0, 0.0, 0.0, std::numbers::pi / 2},
      {"smoothstep equal edges low", NodeKind::smoothstep, 0.5, 0.5, 0.2, 0.0},
      {"smoothstep equal edges high", NodeKind::smoothstep, 0.5, 0.5, 0.9, 0.0},
      {"smoothstep midway", NodeKind::smoothstep, 0.0, 2.0, 1.0, 0.5},
      {"smoothstep NaN", NodeKind::smoothstep, 0.0, 1.0, kNaN, 0.0},
      {"step at the edge", NodeKind::step, 0.5, 0.5, 0.0, 1.0},
      {"step below the edge", NodeKind::step, 0.5, 0.4, 0.0, 0.0},
      {"step of NaN", NodeKind::step, 0.5, kNaN, 0.0, 1.0},
      {"min ignores NaN", NodeKind::min, kNaN, 2.0, 0.0, 2.0},
      {"max ignores NaN", NodeKind::max, 1.0, kNaN, 0.0, 1.0},
      {"clamp of NaN ignores it", NodeKind::clamp, kNaN, 0.25, 1.0, 0.25},
      {"clamp above", NodeKind::clamp, 3.0, 0.0, 1.0, 1.0},
      {"floor keeps -0", NodeKind::floor, -0.0, 0.0, 0.0, -0.0},
      {"floor of -0.5", NodeKind::floor, -0.5, 0.0, 0.0, -1.0},
      {"frac of a negative", NodeKind::frac, -0.25, 0.0, 0.0, 0.75},
      {"abs", NodeKind::abs, -2.0, 0.0, 0.0, 2.0},
      {"mix", NodeKind::mix, 2.0, 4.0, 0.25, 2.5},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ would fail on two NaNs and would take 0.0 for -0.0, so the floor case that must
    // keep its sign needs this predicate.
    EXPECT_PRED2(same_number, float_op(c.kind, c.a, c.b, c.c), c.expected) << c.what;
  }
}

TEST(MaterialNodeSemantics, ComponentwiseKindsKeepTheTypeComponentsOnly) {
  OpGraph g;
  const std::uint16_t a = g.constant(ValueType::vec4, {1, 2, 3, 4});
  const std::uint16_t b = g.constant(ValueType::vec4, {1, 1, 1, 1});
  // The inputs have four components but the op is a vec2: 1 + 1 and 2 + 1 are kept, while the sums
  // 4 and 5 are dropped and read as 0.
  const std::uint16_t sum = g.add(NodeKind::add, ValueType::vec2, {a, b, kNoOpSlot, kNoOpSlot});
  EXPECT_EQ(evaluate_slot(g.graph, sum), (MaterialValue{{2, 3, 0, 0}}));
}

TEST(MaterialNodeSemantics, VectorKinds) {
  struct Case {
    const char* what;
    NodeKind kind;
    ValueType type;
    double value0;
    MaterialValue expected;
  };
  // value0 is the component count for length and the component index for Component; both are
  // clamped into range. Over (1, 2, 3, 4), 3 components give sqrt(1 + 4 + 9), a count of 0 is
  // raised to 1 and gives 1, and 9 is lowered to 4 and gives sqrt(30). Index 7 falls back to 3,
  // the w component. The polar node has to return zeros at the origin, where the direction has no
  // angle.
  const Case cases[] = {
      {"polar of the origin", NodeKind::polar, ValueType::vec2, 0, {{0, 0, 0, 0}}},
      {"length of 3 components", NodeKind::length, ValueType::scalar, 3, {{std::sqrt(14.0)}}},
      {"length of 0 components counts 1", NodeKind::length, ValueType::scalar, 0, {{1, 0, 0, 0}}},
      {"length of 9 components counts 4",
       NodeKind::length,
       ValueType::scalar,
       9,
       {{std::sqrt(30.0), 0, 0, 0}}},
      {"component 2", NodeKind::Component, ValueType::scalar, 2, {{3, 0, 0, 0}}},
      {"component beyond w reads w", NodeKind::Component, ValueType::scalar, 7, {{4, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    OpGraph g;
    const std::uint16_t v =
        c.kind == NodeKind::polar ? g.vec2(0, 0) : g.constant(ValueType::vec4, {1, 2, 3, 4});
    const std::uint16_t op =
        g.add(c.kind, c.type, {v, kNoOpSlot, kNoOpSlot, kNoOpSlot}, {c.value0, 0, 0, 0});
    EXPECT_EQ(evaluate_slot(g.graph, op), c.expected) << c.what;
  }
  OpGraph g;
  const std::uint16_t x = g.number(1);
  const std::uint16_t y = g.number(2);
  // The third input is missing and the fourth is 1, so the raw value would be (1, 2, 0, 1); the
  // vec3 type then clears w.
  const std::uint16_t combined = g.add(NodeKind::Combine, ValueType::vec3, {x, y, kNoOpSlot, x});
  EXPECT_EQ(evaluate_slot(g.graph, combined), (MaterialValue{{1, 2, 0, 0}}))
      << "a missing input gives 0 and a vec3 drops w";
}

TEST(MaterialNodeSemantics, SelectTakesBOnlyAboveZero) {
  // The choice is a plain "above zero" comparison. NaN fails it and so selects a, as 0 and -1 do.
  // Each input counts up from its x, so w must be x + 3; that shows the whole vector was taken
  // from one side.
  const struct {
    double condition;
    double expected;
  } cases[] = {{kNaN, 10.0}, {0.0, 10.0}, {-1.0, 10.0}, {0.001, 20.0}};
  for (const auto& c : cases) {
    OpGraph g;
    const std::uint16_t condition = g.number(c.condition);
    const std::uint16_t a = g.constant(ValueType::vec4, {10, 11, 12, 13});
    const std::uint16_t b = g.constant(ValueType::vec4, {20, 21, 22, 23});
    const std::uint16_t op = g.add(NodeKind::Select, ValueType::vec4, {condition, a, b, kNoOpSlot});
    const MaterialValue got = evaluate_slot(g.graph, op);
    EXPECT_EQ(got.x(), c.expected) << "condition " << c.condition;
    EXPECT_EQ(got.w(), c.expected + 3) << "all four components";
  }
}

// A pattern op of `kind` at the point p, with `values`.
double pattern(NodeKind kind, double px, double py, std::array<double, 4> values = {}) {
  OpGraph g;
  const std::uint16_t p = g.vec2(px, py);
  // The point is the node's single input; size, seed, period or direction come in through values,
  // in an order that depends on the kind.
  const std::uint16_t op =
      g.add(kind, ValueType::scalar, {p, kNoOpSlot, kNoOpSlot, kNoOpSlot}, values);
  return evaluate_slot(g.graph, op).x();
}

TEST(MaterialNodeSemantics, PatternEdgeCases) {
  // Checker adds the floors of x / size and y / size and returns the lowest bit. Size 0.25 at
  // (0.3, 0.1) gives cells 1 and 0, so 1; size -2 at x = 1 gives floor(-0.5) = -1, which is odd,
  // so 1. The far cell saturates to the largest 64-bit integer, which is odd too. Size 0 would
  // divide by zero and returns 0 instead.
  struct Case {
    const char* what;
    NodeKind kind;
    double px, py;
    std::array<double, 4> values;
    double expected;
  };
  // Hash works on floored cells: (3.9, -1.2) lies in cell (3, -2). Noise on a lattice point has no
  // fraction to blend, so it equals that point's hash. Bayer cells repeat every 4, so (-1, -1)
  // reads cell (3, 3). Stripes with period 2 and width 1 light the even columns, -2 included. The
  // huge direction overflows 64 bits; wrapping keeps the even sum even and gives 1, while
  // saturation would end on an odd column and give 0.
  const Case cases[] = {
      {"hash of the origin with seed 0", NodeKind::Hash, 0.0, 0.0, {}, 0.0},
      {"hash is constant over a cell",
       NodeKind::Hash,
       3.9,
       -1.2,
       {7, 0, 0, 0},
       lattice_hash(3, -2, 7)},
      {"noise at a lattice point",
       NodeKind::Noise,
       3.0,
       -5.0,
       {9, 0, 0, 1},
       lattice_hash(3, -5, 9)},
      {"noise wraps x with period 4",
       NodeKind::Noise,
       4.25,
       0.5,
       {2, 4, 0, 1},
       pattern(NodeKind::Noise, 0.25, 0.5, {2, 4, 0, 1})},
      {"bayer (1, 0)", NodeKind::Bayer, 1.5, 0.5, {}, 0.5},
      {"bayer (-1, -1)", NodeKind::Bayer, -0.5, -0.5, {}, 5.0 / 16.0},
      {"checker size 0", NodeKind::Checker, 3.0, 0.0, {0, 0, 0, 0}, 0.0},
      {"checker size 2 cell (0, 0)", NodeKind::Checker, 0.0, 0.0, {2, 0, 0, 0}, 0.0},
      {"checker size 2 cell (1, 1)", NodeKind::Checker, 1.0, 1.0, {2, 0, 0, 0}, 0.0},
      {"checker size 2 cell (2, 0)", NodeKind::Checker, 2.0, 0.0, {2, 0, 0, 0}, 1.0},
      {"checker negative cell", NodeKind::Checker, -0.5, 0.0, {2, 0, 0, 0}, 1.0},
      // A power-of-two size multiplies by its reciprocal, any other divides: the same cells.
      {"checker size 3 before a cell edge", NodeKind::Checker, 2.9, 0.0, {3, 0, 0, 0}, 0.0},
      {"checker size 3 on a cell edge", NodeKind::Checker, 3.0, 0.0, {3, 0, 0, 0}, 1.0},
      {"checker size 0.25", NodeKind::Checker, 0.3, 0.1, {0.25, 0, 0, 0}, 1.0},
      {"checker size -2", NodeKind::Checker, 1.0, 0.0, {-2, 0, 0, 0}, 1.0},
      {"checker far cell saturates", NodeKind::Checker, 1e300, 0.0, {2, 0, 0, 0}, 1.0},
      {"stripes even column", NodeKind::Stripes, 2.5, 0.0, {2, 1, 1, 0}, 1.0},
      {"stripes odd column", NodeKind::Stripes, 3.5, 0.0, {2, 1, 1, 0}, 0.0},
      {"stripes column -2", NodeKind::Stripes, -1.5, 0.0, {2, 1, 1, 0}, 1.0},
      {"stripes column -1", NodeKind::Stripes, -0.5, 0.0, {2, 1, 1, 0}, 0.0},
      {"stripes with a huge direction wraps",
       NodeKind::Stripes,
       3.0,
       3.0,
       {2, 1, 9.2e18, 9.2e18},
       1.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pattern(c.kind, c.px, c.py, c.values), c.expected) << c.what;
  }
}

// A tone op of `kind` over `level`/`index` and `second` (p or shift).
double tone_op(NodeKind kind, double level, double second, double palette_slot, double count) {
  OpGraph g;
  const std::uint16_t a = g.number(level);
  // DitherQuantize takes a position here, not a number: `second` becomes its y in column 0, so 0.0
  // and 3.5 pick the thresholds 0 and 15/16 from the Bayer pattern.
  const std::uint16_t b = kind == NodeKind::DitherQuantize ? g.vec2(0.0, second) : g.number(second);
  const std::uint16_t op =
      g.add(kind, ValueType::slot, {a, b, kNoOpSlot, kNoOpSlot}, {palette_slot, count, 0, 0});
  return evaluate_slot(g.graph, op).x();
}

TEST(MaterialNodeSemantics, ToneEdgeCases) {
  struct Case {
    const char* what;
    NodeKind kind;
    double level, second, palette_slot, count;
    double expected;
  };
  // Expected values are references. Palette slot 3 starts at 3 * 16 = 48, so 50 is its tone 2 and
  // 51 its last tone of 4. Finite levels are clamped to that range, but NaN and infinity give -1,
  // no tone at all. The same level of 0.5 dithers to tone 1 at threshold 0 and to tone 2 at 15/16.
  // Cycle adds the shift and wraps: 7 - 3 = 4 and -1 both land on tone 4 of 5, which is 2 * 16 + 4
  // = 36.
  const Case cases[] = {
      {"quantize count 1", NodeKind::Quantize, 0.9, 0, 3, 1, 48},
      {"quantize count 4 level 0.5", NodeKind::Quantize, 0.5, 0, 3, 4, 50},
      {"quantize clamps above", NodeKind::Quantize, 7.0, 0, 3, 4, 51},
      {"quantize clamps below", NodeKind::Quantize, -7.0, 0, 3, 4, 48},
      {"quantize NaN", NodeKind::Quantize, kNaN, 0, 3, 4, -1},
      {"quantize infinite", NodeKind::Quantize, kInf, 0, 3, 4, -1},
      {"dither at bayer 0", NodeKind::DitherQuantize, 0.5, 0.0, 1, 4, 17},
      {"dither at bayer 15/16", NodeKind::DitherQuantize, 0.5, 3.5, 1, 4, 18},
      {"cycle 7 - 3 in 5", NodeKind::Cycle, 7, -3, 2, 5, 36},
      {"cycle wraps negatives", NodeKind::Cycle, -1, 0, 2, 5, 36},
      {"cycle of NaN", NodeKind::Cycle, kNaN, 0, 2, 5, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tone_op(c.kind, c.level, c.second, c.palette_slot, c.count), c.expected) << c.what;
  }
}

TEST(MaterialNodeSemantics, SlotResolvesWholeEntriesOnly) {
  const std::vector<std::uint32_t> tones = {0xFF000000u, 0xFF0000FFu, 0x80FF0000u};
  MaterialUniformInput uniforms;
  uniforms.tone_colors = tones;
  // The reference is cut down to an index, so 2.7 reads tone 2, 0x80FF0000: alpha 0x80, red 0xFF.
  // The sign has to be checked before the cut, because -0.5 would otherwise become index 0; it
  // gives zeros, while -0.0 does count as 0. With three tones, 3.0 is one past the end and gives
  // zeros as well.
  const struct {
    double reference;
    MaterialValue expected;
  } cases[] = {
      {-0.5, {}}, {-1.0, {}}, {kNaN, {}}, {2.7, {{1, 0, 0, 128.0 / 255.0}}}, {-0.0, {{0, 0, 0, 1}}},
      {3.0, {}},
  };
  for (const auto& c : cases) {
    OpGraph g;
    const std::uint16_t reference = g.constant(ValueType::slot, {c.reference, 0, 0, 0});
    const std::uint16_t color =
        g.add(NodeKind::Slot, ValueType::vec4, {reference, kNoOpSlot, kNoOpSlot, kNoOpSlot});
    EXPECT_EQ(evaluate_slot(g.graph, color, uniforms), c.expected) << c.reference;
  }
  OpGraph g;
  // With type slot the node does not look up a colour but passes on its literal, so no tones are
  // needed in the uniforms.
  const std::uint16_t literal =
      g.add(NodeKind::Slot, ValueType::slot, testing::kNoInputs, {37, 0, 0, 0});
  EXPECT_EQ(evaluate_slot(g.graph, literal).x(), 37.0) << "a tone-typed Slot is its reference";
}

TEST(MaterialNodeSemantics, RepeatReductions) {
  // Bodies (0.25, 0.25, 0.25, alpha 0.5 k): alphas 0, 0.5, 1; "first" keeps the first with alpha.
  OpGraph first;
  // Ops must be added in this order, because the Repeat below names its body as a range of op
  // indexes. RepeatIndex supplies k for the current round, and the body derives its alpha from it.
  const std::uint16_t k = first.add(NodeKind::RepeatIndex, ValueType::scalar);
  const std::uint16_t half = first.number(0.5);
  const std::uint16_t alpha =
      first.add(NodeKind::mul, ValueType::scalar, {k, half, kNoOpSlot, kNoOpSlot});
  const std::uint16_t grey = first.number(0.25);
  const std::uint16_t body =
      first.add(NodeKind::Combine, ValueType::vec4, {grey, grey, grey, alpha});
  // The values are the first body op, the op after the last one, the count and the reduction. The
  // five body ops have indexes 0 to 4, hence the range 0 to 5; it runs 3 times with reduction 3.
  // Round 0 has alpha 0 and is skipped, so round 1 with alpha 0.5 wins.
  const std::uint16_t repeat = first.add(NodeKind::Repeat, ValueType::vec4,
                                         {body, kNoOpSlot, kNoOpSlot, kNoOpSlot}, {0, 5, 3, 3});
  EXPECT_EQ(evaluate_slot(first.graph, repeat), (MaterialValue{{0.25, 0.25, 0.25, 0.5}}));

  // Tone bodies -1, 3, 2 for k = 0, 1, 2: -1 + 6.5 k - 2.5 k^2.
  const struct {
    // Reduction 2 takes the largest tone and 1 the smallest. Reduction 0 adds to a start value of
    // -1, so -1 + 4 = 3. Reduction 3 keeps the first real tone: round 0 yields -1, which means no
    // tone, so round 1 supplies 3. The number 9 is accepted as well and gives 3.
    double reduce;
    double expected;
  } reductions[] = {{2, 3}, {1, -1}, {0, 3 /* -1 + (-1 + 3 + 2) */}, {3, 3}, {9, 3}};
  for (const auto& reduction : reductions) {
    OpGraph g;
    const std::uint16_t index = g.add(NodeKind::RepeatIndex, ValueType::scalar);
    const std::uint16_t square =
        g.add(NodeKind::mul, ValueType::scalar, {index, index, kNoOpSlot, kNoOpSlot});
    const std::uint16_t a = g.number(6.5);
    const std::uint16_t b = g.number(-2.5);
    const std::uint16_t linear =
        g.add(NodeKind::mul, ValueType::scalar, {index, a, kNoOpSlot, kNoOpSlot});
    const std::uint16_t quadratic =
        g.add(NodeKind::mul, ValueType::scalar, {square, b, kNoOpSlot, kNoOpSlot});
    const std::uint16_t minus_one = g.number(-1);
    const std::uint16_t partial =
        g.add(NodeKind::add, ValueType::scalar, {linear, quadratic, kNoOpSlot, kNoOpSlot});
    const std::uint16_t tone =
        g.add(NodeKind::add, ValueType::slot, {partial, minus_one, kNoOpSlot, kNoOpSlot});
    // The body ends at the tone op, so the range runs up to its index plus one. Ops added to the
    // body before it are covered without changing a number here.
    const std::uint16_t op =
        g.add(NodeKind::Repeat, ValueType::slot, {tone, kNoOpSlot, kNoOpSlot, kNoOpSlot},
              {0, static_cast<double>(tone) + 1, 3, reduction.reduce});
    EXPECT_EQ(evaluate_slot(g.graph, op).x(), reduction.expected) << "reduce " << reduction.reduce;
  }

  // A count that is zero or not finite must run no rounds; an infinite one would otherwise not
  // end. The result is then -1, the value a tone repeat starts from.
  for (const double count : {0.0, std::numeric_limits<double>::infinity(), kNaN}) {
    OpGraph g;
    const std::uint16_t one = g.number(1);
    const std::uint16_t op = g.add(NodeKind::Repeat, ValueType::slot,
                                   {one, kNoOpSlot, kNoOpSlot, kNoOpSlot}, {0, 1, count, 0});
    EXPECT_EQ(evaluate_slot(g.graph, op).x(), -1.0) << "no iterations for count " << count;
  }
}

TEST(MaterialNodeSemantics, SpriteCells) {
  MaterialGraph sheet_graph;
  // 2 x 2: cell (0, 0) colour 0, (1, 0) colour 1 (a literal colour), (0, 1) transparent,
  // (1, 1) colour 5 (no such colour); a second frame of two cells, both colour 2.
  sheet_graph.sprites = {
      SpriteSheet{"spark", true, {0x23u, 0x10000000u, 0x45u}, {{0, 1, 255, 5}, {2, 2}}, 2, 2}};
  // A position is floored to a cell, and the cell is looked up as y * width + x. A literal colour
  // has no palette reference, so it yields -1 just as a transparent cell does. Frame numbers wrap
  // over the two frames, so -1 and 3 both read frame 1. That frame has two cells, and (0, 1) would
  // be its third, hence -1. The infinite frame is read at cell (1, 0), where frame 0 gives -1 but
  // frame 1 would give 0x45.
  const struct {
    const char* what;
    double x, y, frame;
    double expected;
  } cases[] = {
      {"palette colour", 0.5, 0.5, 0, 0x23},
      {"literal colour word", 1.5, 0.5, 0, -1},
      {"transparent cell", 0.0, 1.0, 0, -1},
      {"colour index beyond the colours", 1.0, 1.0, 0, -1},
      {"left of the sprite", -0.5, 0.5, 0, -1},
      {"right of the sprite", 2.0, 0.5, 0, -1},
      {"below the sprite", 0.5, 2.0, 0, -1},
      {"NaN position", kNaN, 0.5, 0, -1},
      {"frame -1 wraps to frame 1", 1.5, 0.5, -1, 0x45},
      {"frame 3 wraps to frame 1", 0.5, 0.5, 3, 0x45},
      {"a cell beyond a short frame", 0.5, 1.5, 1, -1},
      {"infinite frame is frame 0", 1.5, 0.5, kInf, -1},
  };
  for (const auto& c : cases) {
    OpGraph g;
    g.graph.sprites = sheet_graph.sprites;
    const std::uint16_t at = g.vec2(c.x, c.y);
    const std::uint16_t frame = g.number(c.frame);
    const std::uint16_t op =
        g.add(NodeKind::Sprite, ValueType::slot, {at, frame, kNoOpSlot, kNoOpSlot});
    EXPECT_EQ(evaluate_slot(g.graph, op).x(), c.expected) << c.what;
  }
  OpGraph g;
  const std::uint16_t at = g.vec2(0, 0);
  // Sprite number 1 is asked for in a graph that has no sprites; the index must be checked before
  // the sheet is read.
  const std::uint16_t op =
      g.add(NodeKind::Sprite, ValueType::slot, {at, kNoOpSlot, kNoOpSlot, kNoOpSlot}, {1, 0, 0, 0});
  EXPECT_EQ(evaluate_slot(g.graph, op).x(), -1.0) << "no such sprite";
}

// A lookup that knows a single name. Any other key gets a null pointer, which the evaluator has to
// turn into transparent black. The pointer it returns leads into this object, so the lookup must
// outlive the evaluation.
class OneTexture final : public TextureLookup {
 public:
  explicit OneTexture(PlateTexture texture) : texture_(std::move(texture)) {}
  const PlateTexture* find_texture(const TextureKey& key) const override {
    return key.kind == TextureKey::Kind::custom && key.custom == "minecraft:sun" ? &texture_
                                                                                 : nullptr;
  }

 private:
  PlateTexture texture_;
};

TEST(MaterialNodeSemantics, TexturesWrapAndCheckTheirBytes) {
  // 4 x 2: texel (column c, row r) has red 10 c + 100 r.
  PlateTexture texture{{}, 4, 2};
  // Red encodes the texel that was read: 110 is column 1 of row 1. The highest value is 30 + 100 =
  // 130, which fits in a byte.
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 4; ++c) {
      texture.rgba.insert(texture.rgba.end(),
                          {static_cast<std::uint8_t>(10 * c + 100 * r), 0, 0, 255});
    }
  }
  PlateTexture short_texture = texture;
  // Five texels remain: the four of row 0 and the first of row 1. Reading (column 2, row 1) needs
  // texel 6 and must give transparent black, while texel 4 is still there.
  short_texture.rgba.resize(4 * 5);  // texels of row 1 past column 0 are missing
  // 3 x 1, red 10 c: a side that is no power of two wraps by division.
  PlateTexture three{{0, 0, 0, 255, 10, 0, 0, 255, 20, 0, 0, 255}, 3, 1};
  const std::vector<PlateTexture> bundle = {texture, short_texture, PlateTexture{{}, 0, 4}, three};
  const OneTexture atlas(texture);

  // A coordinate is scaled by the side, floored and then wrapped: -0.1 of 4 columns is floor(-0.4)
  // = -1, so column 3. The saturated columns follow from 2^63: the largest value, 2^63 - 1, leaves
  // 3 modulo 4 and 1 modulo 3, and the smallest, -2^63, leaves 0 and 1. That gives the reds 30,
  // 10, 0 and 10. NaN reads column 0.
  const struct {
    const char* what;
    MaterialTexture source;
    double u, v;
    double red;  // -1: transparent black
  } cases[] = {
      {"u -0.1 reads column 3", {BundleTextureIndex{0}}, -0.1, 0.0, 30},
      {"v 0.5 reads row 1", {BundleTextureIndex{0}}, 0.3, 0.5, 110},
      {"u 1.0 wraps to column 0", {BundleTextureIndex{0}}, 1.0, 0.0, 0},
      {"texel past the bytes", {BundleTextureIndex{1}}, 0.5, 0.5, -1},
      {"texel within the bytes", {BundleTextureIndex{1}}, 0.0, 0.5, 100},
      {"zero width", {BundleTextureIndex{2}}, 0.0, 0.0, -1},
      {"no such bundle texture", {BundleTextureIndex{4}}, 0.0, 0.0, -1},
      {"u -0.1 of 3 columns reads column 2", {BundleTextureIndex{3}}, -0.1, 0.0, 20},
      {"u NaN reads column 0", {BundleTextureIndex{0}}, std::nan(""), 0.0, 0},
      // Columns far out saturate to the largest and smallest 64-bit integers before wrapping.
      {"u 1e300 of 4 columns", {BundleTextureIndex{0}}, 1e300, 0.0, 30},
      {"u -1e300 of 4 columns", {BundleTextureIndex{0}}, -1e300, 0.0, 0},
      {"u 1e300 of 3 columns", {BundleTextureIndex{3}}, 1e300, 0.0, 10},
      {"u -1e300 of 3 columns", {BundleTextureIndex{3}}, -1e300, 0.0, 10},
      {"an atlas sprite found", {AtlasSpriteName{"minecraft:sun"}}, 0.5, 0.0, 20},
      {"an atlas sprite missing", {AtlasSpriteName{"minecraft:moon"}}, 0.5, 0.0, -1},
      {"a vanilla texture missing", {VanillaTextureId{2}}, 0.5, 0.0, -1},
  };
  for (const auto& c : cases) {
    OpGraph g;
    g.graph.textures = {c.source};
    const std::uint16_t uv = g.vec2(c.u, c.v);
    const std::uint16_t op =
        g.add(NodeKind::BundleTexture, ValueType::vec4, {uv, kNoOpSlot, kNoOpSlot, kNoOpSlot});
    const MaterialValue got = evaluate_slot(g.graph, op, {}, {}, bundle, atlas);
    if (c.red < 0) {
      // Missing texels are zero in alpha as well, which sets them apart from a texel with red 0
      // that was really read.
      EXPECT_EQ(got, MaterialValue{}) << c.what;
    } else {
      EXPECT_EQ(got, (MaterialValue{{c.red / 255.0, 0, 0, 1}})) << c.what;
    }
  }
}

TEST(MaterialNodeSemantics, PositionsLanesAndClock) {
  MaterialUniformInput uniforms;
  // The rectangles are left, top, right, bottom. Pixel positions count from the body's corner, so
  // the area starts at 10 - 8 = 2, and x = 3.5 gives (3.5 - 2) / 4. The empty height would divide
  // by zero, so that axis returns 0.
  uniforms.area = {10, 20, 14, 20};  // 4 wide, 0 high
  uniforms.body = {8, 16, 18, 26};   // 10 x 10
  uniforms.clock = {0, 60, 20, 1};
  uniforms.lanes[0] = 0.0;  // radii of the four corners, then the inset
  uniforms.lanes[4] = 1.0;
  uniforms.lanes[15] = 7.5;
  // After the position come the frame count, 10, and the repeat index, 2. With clock[2] = 20
  // frames per second the stepped time is 10 / 20 = 0.5.
  const PixelInput pixel{3.5, 4.5, 10.0, 2.0};
  const struct {
    const char* what;
    NodeKind kind;
    ValueType type;
    std::array<double, 4> values;
    MaterialValue expected;
  } cases[] = {
      {"pixel position", NodeKind::PixelPos, ValueType::vec2, {}, {{3.5, 4.5, 0, 0}}},
      {"tag uv with an empty axis",
       NodeKind::TagUV,
       ValueType::vec2,
       {},
       {{(3.5 - 2) / 4, 0, 0, 0}}},
      {"pixel screen position",
       NodeKind::PixelScreenPos,
       ValueType::vec2,
       {},
       {{(3.5 - 2) / 4, 0, 0, 0}}},
      {"area size", NodeKind::AreaSize, ValueType::vec2, {}, {{4, 0, 0, 0}}},
      {"body rectangle", NodeKind::BodyRect, ValueType::vec4, {}, {{8, 16, 18, 26}}},
      {"seconds", NodeKind::SteppedTime, ValueType::scalar, {}, {{0.5, 0, 0, 0}}},
      {"repeat index", NodeKind::RepeatIndex, ValueType::scalar, {}, {{2, 0, 0, 0}}},
      {"lane 15", NodeKind::Param, ValueType::scalar, {15, 0, 0, 0}, {{7.5, 0, 0, 0}}},
      {"lane 16 is none", NodeKind::Param, ValueType::scalar, {16, 0, 0, 0}, {}},
      {"lane -1 is none", NodeKind::Expr, ValueType::scalar, {-1, 0, 0, 0}, {}},
      {"lane NaN is none", NodeKind::Expr, ValueType::scalar, {kNaN, 0, 0, 0}, {}},
      {"constant beyond its type",
       NodeKind::Constant,
       ValueType::vec2,
       {1, 2, 3, 4},
       {{1, 2, 0, 0}}},
  };
  for (const auto& c : cases) {
    OpGraph g;
    // Param and Expr read a lane by number. There are lanes 0 to 15; 16, -1 and NaN give zeros and
    // must not be used as an index.
    const std::uint16_t op = g.add(c.kind, c.type, testing::kNoInputs, c.values);
    EXPECT_EQ(evaluate_slot(g.graph, op, uniforms, pixel), c.expected) << c.what;
  }
  // The rounded body box: -5 at the centre of the 10 x 10 body, 2 two pixels right of it, and
  // one less with the inset lane (1) when the edge is "outer".
  const struct {
    double x, y, outer, expected;
  } edges[] = {{5, 5, 0, -5}, {12, 5, 0, 2}, {12, 5, 1, 1}};
  // Points are relative to the body's corner, so (5, 5) is its centre, 5 inside the nearest edge,
  // and x = 12 lies 2 beyond the right edge at 10. With the outer flag the inset of 1 in lane 4 is
  // taken off, which leaves 1.
  for (const auto& e : edges) {
    OpGraph g;
    const std::uint16_t p = g.vec2(e.x, e.y);
    const std::uint16_t op = g.add(NodeKind::BodyEdge, ValueType::scalar,
                                   {p, kNoOpSlot, kNoOpSlot, kNoOpSlot}, {0, e.outer, 0, 0});
    EXPECT_EQ(evaluate_slot(g.graph, op, uniforms).x(), e.expected) << e.x << " outer " << e.outer;
  }
  OpGraph g;
  const std::uint16_t frame = g.add(NodeKind::SteppedTime, ValueType::scalar);
  // Changed last, since the cases above rely on the rate of 20. A rate of 0 must give time 0 and
  // not a division by zero.
  uniforms.clock[2] = 0;
  EXPECT_EQ(evaluate_slot(g.graph, frame, uniforms, pixel).x(), 0.0) << "a clock without rate";
}

TEST(MaterialNodeSemantics, MissingSlotsReadAndDropZeros) {
  OpGraph g;
  const std::uint16_t one = g.number(1.0);
  // The op still runs but has no slot to write to, so the sum reads a zero in its place instead of
  // 1. The sum's other input is missing and reads as zero too.
  g.graph.ops[one].slot = kNoOpSlot;  // computes nothing visible
  const std::uint16_t sum =
      g.add(NodeKind::add, ValueType::scalar, {kNoOpSlot, one, kNoOpSlot, kNoOpSlot});
  EXPECT_EQ(evaluate_slot(g.graph, sum).x(), 0.0);
  EXPECT_EQ(evaluate_slot(g.graph, kNoOpSlot), MaterialValue{});

  OpGraph unknown;
  const std::uint16_t odd = unknown.add(static_cast<NodeKind>(60), ValueType::vec4);
  EXPECT_EQ(evaluate_slot(unknown.graph, odd), MaterialValue{}) << "a kind above 59 stores zeros";

  OpGraph bad;
  bad.number(1.0);
  EvalContext context = make_eval_context(bad.graph, {}, {}, NoTextures{});
  // The graph holds one op, so index 1 is just past its end. A bad op index throws a Fault, unlike
  // a missing input or an unknown kind, which give zeros.
  const std::uint32_t beyond[] = {1};
  EXPECT_THROW(eval_material_node(context, beyond, {}), Fault);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
