// Interval evaluation: node and operator rules, math function rules, soundness against the
// functions themselves, hostile programs, and the constant delay pair.
#include "molang/interval.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "molang/compile.hpp"
#include "molang/eval.hpp"
#include "molang/function_table.hpp"
#include "molang/interval_math.hpp"
#include "molang/math_functions.hpp"
#include "molang/names.hpp"
#include "molang/program.hpp"
#include "util/fault.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using Range = std::optional<Interval>;
constexpr Range kNone = std::nullopt;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Range iv(double lo, double hi) {
  return Interval{lo, hi};
}

// Variable ranges by name, looked up through the names the program was compiled against.
class NamedRanges final : public VariableRanges {
 public:
  NamedRanges(const MolangNames& names, std::map<std::string, Interval> ranges)
      : names_(names), ranges_(std::move(ranges)) {}

  std::optional<Interval> variable_range(std::uint16_t id) const override {
    const auto found = ranges_.find(std::string(names_.text(MolangNameTable::kVariables, id)));
    if (found == ranges_.end()) return std::nullopt;
    return found->second;
  }

 private:
  const MolangNames& names_;
  std::map<std::string, Interval> ranges_;
};

// The variables the tables below refer to; v.x is known to no source.
const std::map<std::string, Interval>& test_ranges() {
  static const std::map<std::string, Interval> ranges{
      {"u", {1.0, 2.0}},
      {"s", {-1.0, 1.0}},
      {"n", {-2.0, 3.0}},
      {"p", {2.0, 4.0}},
      {"h", {0.0, 4.0}},
      {"m", {-1.0, 4.0}},
      {"c", {0.0, 1.0}},
      {"tiny", {-1e-200, 1e-200}},
      {"big", {1e308, 1.5e308}},
      {"far", {3e9, 3e9 + 1}},
      {"grid", {0x1p24, 0x1p24 + 1}},
  };
  return ranges;
}

// Compiles under the lenient profile, whose limits the deep-nesting cases reach.
MolangProgram compile(const std::string& source, MolangNames& names) {
  std::vector<MolangWarning> warnings;
  MolangCompileResult result = compile_molang(source, names, MolangOptions{}, warnings);
  if (!result) ADD_FAILURE() << source << ": " << result.error().message;
  return result ? result.take_program() : MolangProgram();
}

Range range_of(const std::string& source) {
  MolangNames names;
  const MolangProgram program = compile(source, names);
  return plain_expression_interval(NamedRanges(names, test_ranges()), program);
}

std::string show(const Range& range) {
  if (!range) return "none";
  return "[" + std::to_string(range->lo) + ", " + std::to_string(range->hi) + "]";
}

struct Case {
  const char* source;
  Range expected;
};

void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Range got = range_of(c.source);
    EXPECT_EQ(got, c.expected) << c.source << " gave " << show(got) << ", expected "
                               << show(c.expected);
  }
}

TEST(IntervalEval, NodesAndOperators) {
  expect_cases({
      // Division by zero is 0 in the evaluator, but a divisor that only may be 0 is unbounded.
      {"1/0", iv(0, 0)},
      {"v.u / 0", iv(0, 0)},
      {"q.speed / 2", kNone},
      {"4 / v.u", iv(2, 4)},
      {"1 / v.s", kNone},
      {"1 / v.h", kNone},
      {"v.n / -v.p", iv(-1.5, 1)},
      {"v.u + v.n", iv(-1, 5)},
      {"v.u - v.n", iv(-2, 4)},
      {"v.n * v.n", iv(-6, 9)},
      // Remainders keep the dividend's sign and stay below the divisor.
      {"v.n % 2", iv(-2, 2)},
      {"v.p % 3", iv(0, 3)},
      {"v.u % 0", iv(0, 0)},
      {"-7 % 3", iv(-1, -1)},
      {"1 % 0", iv(0, 0)},
      // Comparisons decide only between points.
      {"3 < 4", iv(1, 1)},
      {"4 <= 3", iv(0, 0)},
      {"2 == 2", iv(1, 1)},
      {"v.u < 4", iv(0, 1)},
      {"v.u != 0", iv(0, 1)},
      {"'a' == 'a'", iv(0, 1)},
      {"v.u && v.c", iv(0, 1)},
      {"v.u && 0", iv(0, 0)},
      {"v.u && v.p", iv(1, 1)},
      {"v.c || v.u", iv(1, 1)},
      {"v.c || 0", iv(0, 1)},
      {"2 && 3", iv(1, 1)},
      {"0 || 0", iv(0, 0)},
      {"-v.n", iv(-3, 2)},
      {"!v.u", iv(0, 0)},
      {"!0", iv(1, 1)},
      {"!v.c", iv(0, 1)},
      // Conditionals need only the branch that a decided condition picks.
      {"0 ? 5 : 7", iv(7, 7)},
      {"1 ? 5 : 7", iv(5, 5)},
      {"v.c ? 5 : 7", iv(5, 7)},
      {"v.u ? 5 : q.x", iv(5, 5)},
      {"0 ? v.x : 5", iv(5, 5)},
      {"v.c ? 5 : q.x", kNone},
      {"q.x ? 5 : 5", kNone},
      {"v.c ? 1", iv(0, 1)},
      // What the evaluator reads at run time has no interval.
      {"v.x", kNone},
      {"t.a", kNone},
      {"q.a", kNone},
      {"q.a(1)", kNone},
      {"q.a ?? 1", kNone},
      {"1 ?? 2", kNone},
      {"v.a = 1", kNone},
      {"t.a = 1", kNone},
      {"v.x + 1", kNone},
      {"math.sin(q.x)", kNone},
  });
}

TEST(IntervalEval, MathFunctions) {
  expect_cases({
      // Point arguments are computed exactly.
      {"math.sin(90)", iv(1, 1)},
      {"math.floor(2.5)", iv(2, 2)},
      {"math.pow(2, 10)", iv(1024, 1024)},
      {"math.sqrt(-1)", kNone},
      {"math.ln(0)", kNone},
      {"math.min(1, 2) + math.max(3, 4)", iv(5, 5)},
      // The random functions have no single value even with point arguments.
      {"math.die_roll(2, 1, 6)", iv(2, 12)},
      {"math.die_roll(2.9, 6, 1)", iv(2, 12)},
      {"math.die_roll(v.n, 1, 6)", iv(0, 18)},
      {"math.die_roll(2, -6, -1)", iv(-12, -2)},
      {"math.die_roll_integer(2, 1, 6)", iv(2, 12)},
      {"math.die_roll_integer(1, 1.5, v.h)", iv(1, 4)},
      {"math.random(1, 1)", iv(1, 1)},
      {"math.random(v.u, -1)", iv(-1, 2)},
      {"math.random_integer(v.u, 5.5)", iv(1, 5)},
      {"math.random_integer(3, 1)", iv(3, 3)},
      // Rules.
      {"math.sin(v.n)", iv(-1, 1)},
      {"math.cos(v.n)", iv(-1, 1)},
      {"math.abs(-v.n)", iv(0, 3)},
      {"math.abs(-v.u)", iv(1, 2)},
      {"math.acos(v.s)", iv(0, 180)},
      {"math.asin(v.s)", iv(-90, 90)},
      {"math.atan(v.s)", iv(-45, 45)},
      {"math.atan2(v.s, 1)", iv(-180, 180)},
      {"math.bayer(v.n, 0)", iv(0, 0.9375)},
      {"math.ceil(v.n / 2)", iv(-1, 2)},
      {"math.floor(v.n / 2)", iv(-1, 1)},
      {"math.trunc(-v.u / 2)", iv(-1, 0)},
      {"math.round(v.n / 4)", iv(0, 1)},
      {"math.sign(v.n)", iv(-1, 1)},
      {"math.exp(v.n - v.n)", iv(std::exp(-5.0), std::exp(5.0))},
      {"math.exp(v.big)", kNone},
      {"math.sqrt(v.h)", iv(0, 2)},
      {"math.sqrt(v.m)", kNone},
      {"math.ln(v.u)", iv(0, std::log(2.0))},
      {"math.ln(v.h)", kNone},
      {"math.clamp(v.n, 0, 1)", iv(0, 1)},
      {"math.clamp(v.h, v.u, 3)", iv(1, 3)},
      {"math.frac(v.n)", iv(0, 1)},
      {"math.hash(v.n, 1, 2)", iv(0, 1)},
      {"math.smoothstep(0, 1, v.n)", iv(0, 1)},
      {"math.step(v.n, 1)", iv(0, 1)},
      {"math.hsv(v.n, 1, 1)", iv(0, 16777215)},
      {"math.hermite_blend(v.c)", iv(-2, 3)},
      {"math.lerp(0, 10, v.c)", iv(0, 10)},
      {"math.lerp(v.u, 10, 0.5)", iv(5, 6.5)},
      {"math.lerprotate(v.u, 0, v.c)", iv(-179, 182)},
      {"math.lerprotate(v.u, 0, v.n)", iv(-179, 182)},
      {"math.max(v.n, v.u)", iv(1, 3)},
      {"math.min(v.n, v.u)", iv(-2, 2)},
      {"math.mod(v.n, 2)", iv(-2, 2)},
      {"math.floor_mod(v.n, 3)", iv(0, 3)},
      {"math.floor_mod(v.u, 3)", iv(0, 2)},
      {"math.floor_mod(v.n, -3)", iv(-3, 0)},
      {"math.floor_mod(v.n, v.s)", iv(-1, 1)},
      {"math.noise(v.u, v.c)", iv(0, 1)},
      {"math.fbm(v.u, v.c, 4)", iv(0, 1)},
      // pow: whole exponents by repeated squaring, others on a base that stays >= 0.
      {"math.pow(v.n, 2)", iv(0, 9)},
      {"math.pow(v.n, 3)", iv(-8, 27)},
      {"math.pow(v.n, 0)", iv(0, 1)},
      {"math.pow(v.p, -1)", iv(0.25, 0.5)},
      {"math.pow(-v.p, -2)", iv(0.0625, 0.25)},
      {"math.pow(v.s, -1)", kNone},
      {"math.pow(v.h, 0.5)", iv(0, 2)},
      {"math.pow(v.m, 0.5)", kNone},
      {"math.pow(v.p, v.u)", iv(2, 16)},
      {"math.pow(v.h, -v.u)", kNone},
      {"math.pow(v.n, 2000)", kNone},
      {"math.pow(v.p, 2000)", kNone},
  });
}

// Faults of the plain rules, each mended to no interval: the function can reach a value the
// rule's interval does not hold.
TEST(IntervalEval, RulesThatWouldMissValuesGiveNone) {
  expect_cases({
      // 1 / x^2 with x^2 underflowing to 0 is infinite, not 0.
      {"math.pow(v.tiny, -2)", kNone},
      // hi - lo overflows: the draws and the turn become infinite or NaN.
      {"math.random(-v.big, v.big)", kNone},
      {"math.random_integer(-v.big, v.big)", kNone},
      {"math.die_roll(1, -v.big, v.big)", kNone},
      {"math.die_roll_integer(1, -v.big, v.big)", kNone},
      {"math.lerprotate(-v.big, v.big, 0)", kNone},
      {"math.lerp(-v.big, v.big, v.c)", kNone},
      // Noise beyond the 32-bit grid (fbm: after doubling for its octaves).
      {"math.noise(v.far, 0)", kNone},
      {"math.noise(0, -v.far)", kNone},
      {"math.fbm(v.grid, 0, 8)", kNone},
  });
  // What those rules would have promised, against what the functions compute.
  EXPECT_TRUE(std::isinf(math_pow(1e-200, -2)));
  const double noise = call_math_function(MathFunction::kNoise, {3e9 + 0.5, 0.0}, 2).value();
  EXPECT_FALSE(noise >= 0.0 && noise <= 1.0) << noise;
  const double turn =
      call_math_function(MathFunction::kLerprotate, {-1.5e308, 1.5e308, 0.0}, 3).value();
  EXPECT_TRUE(std::isnan(turn));
}

TEST(IntervalEval, OverflowAndNonFiniteConstantsGiveNone) {
  const std::string huge(400, '9');  // too large for a double: the constant is infinite
  const std::string max = "1" + std::string(308, '0');
  expect_cases({
      {huge.c_str(), kNone},
      {("-" + huge).c_str(), kNone},
      {("0 * " + huge).c_str(), kNone},
      {("math.sin(" + huge + ")").c_str(), kNone},
      {("0 ? " + huge + " : 5").c_str(), iv(5, 5)},
      {(max + " * 10").c_str(), kNone},
      {(max + " + " + max).c_str(), kNone},
      {(max + " / 0.5").c_str(), kNone},
      {("v.u * " + max).c_str(), kNone},
      {("v.c * " + max).c_str(), iv(0, 1e308)},
  });
}

// A range source that answers what a careless caller might.
class BadRanges final : public VariableRanges {
 public:
  std::optional<Interval> variable_range(std::uint16_t id) const override {
    switch (id) {
      case 0:
        return Interval{kNaN, 1.0};
      case 1:
        return Interval{2.0, 1.0};
      case 2:
        return Interval{0.0, kInf};
      default:
        return Interval{1.0, 1.0};
    }
  }
};

TEST(IntervalEval, UnusableVariableRangesCountAsNone) {
  MolangNames names;
  const MolangProgram program = compile("v.nan + v.inverted + v.infinite + v.fine", names);
  const BadRanges bad;
  for (const char* source : {"v.nan", "v.inverted", "v.infinite"}) {
    const MolangProgram one = compile(source, names);
    EXPECT_EQ(plain_expression_interval(bad, one), kNone) << source;
  }
  EXPECT_EQ(plain_expression_interval(bad, compile("v.fine * 2", names)), iv(2, 2));
  EXPECT_EQ(plain_expression_interval(bad, program), kNone);
  EXPECT_EQ(plain_expression_interval(NullQueryHost(), compile("v.fine", names)), kNone);
}

// Only a single plain expression has an interval of its own; interval_eval takes any node.
TEST(IntervalEval, PlainExpressionsAndNodes) {
  MolangNames names;
  const NullQueryHost none;
  EXPECT_EQ(plain_expression_interval(none, compile("1 + 2", names)), iv(3, 3));
  EXPECT_EQ(plain_expression_interval(none, MolangProgram()), iv(0, 0));
  for (const char* source : {"1 + 2;", "return 3", "{3}", "1; 2", "1 ? {2;}"}) {
    EXPECT_EQ(plain_expression_interval(none, compile(source, names)), kNone) << source;
  }
  const MolangProgram program = compile("v.a = 4; return v.a * 2 + 1", names);
  const MolangStatement& second = program.statement(program.statements()[1]);
  EXPECT_EQ(interval_eval(none, program, second.expr), kNone);
  const MolangExpr& sum = program.node(second.expr);
  EXPECT_EQ(interval_eval(none, program, sum.right()), iv(1, 1));
  EXPECT_THROW(interval_eval(none, program, static_cast<MolangIndex>(program.node_table().size())),
               Fault);
}

// Sampled soundness: every value a function computes for arguments inside the argument intervals
// lies inside the rule's interval.
TEST(IntervalEval, RulesHoldWhatTheFunctionsCompute) {
  const std::vector<Interval> samples{
      {-2.0, 3.0}, {0.0, 4.0},     {1.0, 2.0},   {-1.0, 1.0},   {-5.5, -0.5}, {0.25, 0.75},
      {0.0, 1.0},  {-400.0, 50.0}, {3.0, 3.001}, {-1e-3, 1e-3}, {2.0, 2.0},   {-3.0, -3.0},
      {0.0, 0.0},  {1e6, 1e6 + 8}, {-8.0, 8.0},  {-1e9, 2e9},
  };
  constexpr int kSteps = 6;
  const auto point = [](Interval i, int step) {
    return step == kSteps ? i.hi : i.lo + (i.hi - i.lo) * step / kSteps;
  };
  for (std::size_t f = 0; f < kMathFunctionCount; ++f) {
    const auto function = static_cast<MathFunction>(f);
    if (is_random_math_function(function)) continue;
    const std::size_t count = math_function_info(function).max_arguments;
    // Every pair of samples in the first two slots; the third and fourth follow from them.
    for (std::size_t a = 0; a < samples.size(); ++a) {
      for (std::size_t b = 0; b < samples.size(); ++b) {
        const std::array<Interval, kMathMaxArguments> args{
            samples[a], count > 1 ? samples[b] : Interval{},
            count > 2 ? samples[(a + b) % samples.size()] : Interval{},
            count > 3 ? samples[(b + 1) % samples.size()] : Interval{}};
        const Range rule = interval_math_call(function, args, count);
        if (!rule) continue;
        for (int i = 0; i <= kSteps; ++i) {
          for (int j = 0; j <= kSteps; ++j) {
            for (int k = 0; k <= kSteps; k += 2) {
              const MathArguments values{point(args[0], i), point(args[1], j), point(args[2], k),
                                         point(args[3], k)};
              const double v = call_math_function(function, values, count).value();
              ASSERT_TRUE(v >= rule->lo && v <= rule->hi)
                  << math_function_info(function).name << "(" << values[0] << ", " << values[1]
                  << ", " << values[2] << ") = " << v << " outside " << show(rule);
            }
          }
        }
      }
    }
  }
}

TEST(IntervalEval, BinaryRulesHoldWhatTheOperatorsCompute) {
  const std::vector<Interval> samples{{-2.0, 3.0}, {1.0, 2.0},   {-1.0, 1.0}, {0.0, 0.0},
                                      {0.0, 4.0},  {-5.0, -0.5}, {7.0, 7.0},  {-1e-3, 2e-3}};
  constexpr int kSteps = 8;
  for (std::uint8_t op = 0; op < kMolangBinaryOpCount; ++op) {
    for (const Interval& a : samples) {
      for (const Interval& b : samples) {
        const Range rule = interval_binary(static_cast<MolangBinaryOp>(op), a, b);
        if (!rule) continue;
        for (int i = 0; i <= kSteps; ++i) {
          for (int j = 0; j <= kSteps; ++j) {
            const double x = a.lo + (a.hi - a.lo) * i / kSteps;
            const double y = b.lo + (b.hi - b.lo) * j / kSteps;
            // A point pair is computed exactly as the evaluator does.
            const Range exact = interval_binary(static_cast<MolangBinaryOp>(op), {x, x}, {y, y});
            ASSERT_TRUE(exact.has_value()) << int{op} << " " << x << " " << y;
            ASSERT_TRUE(exact->lo >= rule->lo && exact->hi <= rule->hi)
                << "op " << int{op} << " on " << x << ", " << y << " gave " << show(exact)
                << " outside " << show(rule);
          }
        }
      }
    }
  }
}

TEST(IntervalEval, RandomRulesHoldEveryDraw) {
  const std::vector<Interval> samples{{1.0, 6.0},   {-2.5, 3.5}, {6.0, 6.0},
                                      {-7.0, -1.0}, {0.0, 0.0},  {2.0, 4.9}};
  const std::array<double, 5> draws{0.0, 0.25, 0.5, 0.999, 1.0 - 0x1p-53};
  for (const Interval& lo : samples) {
    for (const Interval& hi : samples) {
      const std::array<Interval, kMathMaxArguments> pair{lo, hi, {}, {}};
      const Range random = interval_math_call(MathFunction::kRandom, pair, 2);
      const Range whole = interval_math_call(MathFunction::kRandomInteger, pair, 2);
      const std::array<Interval, kMathMaxArguments> roll{{{1.0, 3.0}, lo, hi, {}}};
      const Range rolls = interval_math_call(MathFunction::kDieRoll, roll, 3);
      const Range whole_rolls = interval_math_call(MathFunction::kDieRollInteger, roll, 3);
      ASSERT_TRUE(random && whole && rolls && whole_rolls);
      for (const double l : {lo.lo, lo.hi}) {
        for (const double h : {hi.lo, hi.hi}) {
          for (const double r : draws) {
            const double v = l + (h - l) * r;
            EXPECT_TRUE(v >= random->lo && v <= random->hi) << v;
            const double w = math_random_integer(r, l, h);
            EXPECT_TRUE(w >= whole->lo && w <= whole->hi) << w;
            for (const int n : {1, 2, 3}) {
              EXPECT_TRUE(n * v >= rolls->lo && n * v <= rolls->hi) << n * v;
              EXPECT_TRUE(n * w >= whole_rolls->lo && n * w <= whole_rolls->hi) << n * w;
            }
          }
        }
      }
    }
  }
}

// Programs whose random draws or zeros of either sign the rules once missed: every seeded run
// must give a value inside the interval, which the cases also pin down.
TEST(IntervalEval, HoldsEveryValueOfSeededRuns) {
  const std::vector<Case> cases{
      // The sum of no rolls is +0, and atan2(+0, -1) is 180.
      {"math.atan2(math.die_roll(-1, -1, 1), -1)", iv(-180, 180)},
      // 0 times a draw below 0 is -0, and atan2(0, -0) is 180 where atan2(0, +0) is 0.
      {"math.atan2(0, math.random(-1, 1) * 0)", iv(-180, 180)},
      {"math.atan2(-(math.random(0, 1) * 0), 1)", iv(-0.0, 0.0)},
      // Ten rolls of 0.1 added one at a time make 0.9999999999999999.
      {"math.die_roll(10, 0.1, 0.1) == 1", iv(0, 0)},
      {"math.die_roll(10, 0.1, 0.1)", iv(0.9999999999999999, 0.9999999999999999)},
      {"math.die_roll(math.random(2, 4), 0.1, 0.3)", iv(0.2, 1.2)},
      {"math.die_roll_integer(3, 1, 6) + math.random_integer(1, 2)", iv(4, 20)},
  };
  for (const Case& c : cases) {
    MolangNames names;
    const MolangProgram program = compile(c.source, names);
    const Range range = plain_expression_interval(NullQueryHost(), program);
    EXPECT_EQ(range, c.expected) << c.source << " gave " << show(range);
    ASSERT_TRUE(range.has_value()) << c.source;
    MolangScope scope;
    for (std::uint64_t seed = 0; seed < 256; ++seed) {
      MolangEvalState state{.scope = scope, .seed_word1 = seed, .seed_word2 = seed * 31};
      const MolangRunResult run = run_program(state, kEmptyMolangHost, program);
      ASSERT_FALSE(run.aborted) << c.source;
      ASSERT_TRUE(run.value >= range->lo && run.value <= range->hi)
          << c.source << " with seed " << seed << " gave " << run.value << " outside "
          << show(range);
    }
  }
}

// Builds a packed program of one expression from nodes given parent first.
MolangProgram pack_expression(std::vector<MolangExpr> nodes, std::vector<MolangIndex> links = {}) {
  MolangProgramParts parts;
  parts.nodes = std::move(nodes);
  parts.links = std::move(links);
  parts.statements.push_back({MolangStatementKind::kExpr, 0, 0, 0, kMolangNoIndex});
  parts.top_first = static_cast<std::uint32_t>(parts.links.size());
  parts.links.push_back(0);
  parts.top_count = 1;
  parts.single_expression = true;
  return MolangProgram::pack(parts);
}

TEST(IntervalEval, DeepNestingAtAndFarBeyondTheCompileLimits) {
  // At the lenient limits: 254 pairs of parentheses, 126 negated pairs (each counts twice) and a
  // chain of 1023 operators.
  const std::string nested = std::string(254, '(') + "v.u" + std::string(254, ')') + " * 2";
  std::string chain = "v.u";
  for (int i = 0; i < 1023; ++i) chain += " + 1";
  std::string negations;
  for (int i = 0; i < 126; ++i) negations += "-(";
  negations += "v.u" + std::string(126, ')');
  expect_cases(
      {{nested.c_str(), iv(2, 4)}, {chain.c_str(), iv(1024, 1025)}, {negations.c_str(), iv(1, 2)}});

  // A packed program nests far deeper than any compile allows; the evaluation does not recurse.
  constexpr std::uint32_t kDepth = 1'000'000;
  std::vector<MolangExpr> nodes;
  nodes.reserve(kDepth + 1);
  for (MolangIndex i = 0; i < kDepth; ++i) {
    nodes.push_back(MolangExpr::make_unary(MolangExprKind::kNeg, 0, i + 1));
  }
  nodes.push_back(MolangExpr::make_const(3.0));
  EXPECT_EQ(plain_expression_interval(NullQueryHost(), pack_expression(std::move(nodes))),
            iv(3, 3));
}

TEST(IntervalEval, PackedOdditiesGiveNoneOrBounds) {
  const NullQueryHost none;
  // A NaN constant.
  EXPECT_EQ(plain_expression_interval(none, pack_expression({MolangExpr::make_const(kNaN)})),
            kNone);
  // An op byte that names no math function.
  EXPECT_EQ(
      plain_expression_interval(
          none, pack_expression({MolangExpr::make_call(MolangExprKind::kMathCall, 200, 0, 0, 1),
                                 MolangExpr::make_const(1.0)},
                                {1})),
      kNone);
  // No arguments at all: missing ones count as 0, so sin() is sin(0).
  EXPECT_EQ(
      plain_expression_interval(
          none,
          pack_expression({MolangExpr::make_call(
              MolangExprKind::kMathCall, static_cast<std::uint8_t>(MathFunction::kSin), 0, 0, 0)})),
      iv(0, 0));
  // Six arguments: only the first four are read, so an unknown fifth does not matter.
  std::vector<MolangExpr> nodes{MolangExpr::make_call(
      MolangExprKind::kMathCall, static_cast<std::uint8_t>(MathFunction::kMax), 0, 0, 6)};
  for (int i = 0; i < 4; ++i) nodes.push_back(MolangExpr::make_const(i));
  nodes.push_back(MolangExpr::make_leaf(MolangExprKind::kQuery, 0));
  nodes.push_back(MolangExpr::make_leaf(MolangExprKind::kQuery, 0));
  EXPECT_EQ(plain_expression_interval(none, pack_expression(std::move(nodes), {1, 2, 3, 4, 5, 6})),
            iv(1, 1));
}

TEST(EvalConstantPair, ConstantDelaysOnly) {
  MolangNames names;
  const auto pair = [&](const char* start, const char* loop) {
    return eval_constant_pair(compile(start, names), compile(loop, names));
  };
  using Pair = std::optional<std::pair<float, float>>;
  EXPECT_EQ(pair("0.5", "-1"), Pair({0.5f, 0.0f}));
  EXPECT_EQ(pair("0.1", "2 * 3"), Pair({0.1f, 6.0f}));
  EXPECT_EQ(pair("1 ? 2 : q.x", "0"), Pair({2.0f, 0.0f}));
  EXPECT_EQ(eval_constant_pair(MolangProgram(), MolangProgram()), Pair({0.0f, 0.0f}));
  // Beyond the float range a delay narrows to infinity, as the evaluated delay does.
  const std::string beyond_float = "1" + std::string(39, '0');
  EXPECT_EQ(pair(beyond_float.c_str(), ("-" + beyond_float).c_str()),
            Pair({std::numeric_limits<float>::infinity(), 0.0f}));
  EXPECT_EQ(pair("math.random(0, 1)", "0"), std::nullopt);
  EXPECT_EQ(pair("math.random(1, 1)", "0"), Pair({1.0f, 0.0f}));
  EXPECT_EQ(pair("0", "v.x"), std::nullopt);
  EXPECT_EQ(pair("0", "q.anim_time"), std::nullopt);
  EXPECT_EQ(pair("1;", "0"), std::nullopt);
  EXPECT_EQ(pair("0", "return 1"), std::nullopt);
  EXPECT_EQ(pair("0", "v.a = 1; 2"), std::nullopt);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
