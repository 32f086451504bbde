/*
 * Follows a plate expression from its evaluation to the value a channel receives. Wearer programs
 * draw on steps shared by the whole tag, while raster programs get fresh steps for each
 * evaluation; both answer through the same ProgramValues interface. The adapters then turn the
 * resulting double, which may be NaN or infinite, into an integer, colour or float that fits the
 * channel. PlateEvalFixture holds the bundle, binding and scope, and programs must be added before
 * bind() is called.
 */
#include "nameplate/motion/programs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "core/nameplate/motion/motion_test_programs.hpp"
#include "nameplate/format/program_names.hpp"
#include "nameplate/motion/query_host.hpp"
#include "util/fault.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::add_plate_program;
using testing::long_plate_expression;
using testing::PlateEvalFixture;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Answers the value it was given for every program.
class FixedProgramValue final : public ProgramValues {
 public:
  // Skips evaluation, so an adapter can be given values that are awkward to produce from an
  // expression.
  explicit FixedProgramValue(double value) : value_(value) {}
  double program_value(std::uint32_t, std::int32_t) override { return value_; }

 private:
  double value_;
};

TEST(ParamQuery, AnswersOnlyOneLiteralArgumentOfABoundVariantParam) {
  PlateEvalFixture f;
  f.param_names = {"speed", "hue", "tint"};
  const std::uint32_t speed = add_plate_program(f.bundle, "q.variant_param('speed')");
  add_plate_program(f.bundle, "q.variant_param('tint') + q.width");
  f.bind();
  // The layout maps a query to its bound number and may hold nothing for it, hence the dereference
  // here and the reset() further down.
  const std::uint16_t call = *f.binding.layout[kVariantParamQuery];
  const std::uint16_t speed_name =
      *f.bundle.expression_names.find(MolangNameTable::kStrings, "speed");
  const std::uint16_t tint_name =
      *f.bundle.expression_names.find(MolangNameTable::kStrings, "tint");
  const std::uint16_t width = *f.binding.layout[0];
  const std::vector<double> params = {7.5, 2.0};  // tint lies past the variant's values

  // The first field tells the kinds apart: 1 is a string literal named by its index, 0 is a
  // number. number_arg carries the index of "speed" as well, to show that the kind is checked
  // before the name.
  const MolangArg speed_arg{1, speed_name, 0.0};
  const MolangArg two_args[] = {speed_arg, speed_arg};
  const MolangArg number_arg{0, speed_name, 3.0};
  const MolangArg tint_arg{1, tint_name, 0.0};
  const MolangArg unknown_literal{1, 999, 0.0};
  QueryBindings unbound = f.binding;
  unbound.layout[kVariantParamQuery].reset();
  const struct {
    const char* what;
    const QueryBindings& binding;
    std::uint16_t query;
    std::span<const MolangArg> arguments;
    std::optional<double> expected;
  } cases[] = {
      {"speed", f.binding, call, {&speed_arg, 1}, 7.5},
      {"unbound variant_param", unbound, call, {&speed_arg, 1}, std::nullopt},
      {"another query", f.binding, width, {&speed_arg, 1}, std::nullopt},
      {"two arguments", f.binding, call, two_args, std::nullopt},
      {"no argument", f.binding, call, {}, std::nullopt},
      {"a number argument", f.binding, call, {&number_arg, 1}, std::nullopt},
      {"a param past the variant's values", f.binding, call, {&tint_arg, 1}, std::nullopt},
      {"a literal that names no param", f.binding, call, {&unknown_literal, 1}, std::nullopt},
  };
  // The call is answered only when the query is the bound one, there is exactly one literal
  // argument, it names a param, and that param has a value. Here "tint" is param 2 while params
  // holds indices 0 and 1, so it yields nullopt and not a read past the end.
  for (const auto& c : cases) {
    EXPECT_EQ(param_query(c.binding, params, c.query, c.arguments), c.expected) << c.what;
  }

  // Through the host of an evaluation: an unanswered call falls back to the plain query (NaN,
  // read as 0), so tint + width reads 0.
  f.params = params;
  WearerPrograms programs = f.wearer();
  // Programs are numbered in the order they were added, so speed + 1 is the tint expression.
  EXPECT_EQ(eval_wearer_program(programs, speed, 0), 7.5);
  EXPECT_EQ(eval_wearer_program(programs, speed + 1, 0), 0.0);
}

TEST(ProgramAdapters, ConvertAnyValueAsTheChannelNeeds) {
  constexpr ChannelType kCount = ChannelType::count;
  constexpr ChannelType kOffset = ChannelType::offset;
  constexpr ChannelType kAlpha = ChannelType::alpha;
  constexpr ChannelType kFlag = ChannelType::flag;
  const struct {
    double value;
    ChannelType type;
    std::int32_t expected;
  } ints[] = {
      {0.5, kAlpha, 128},
      {2.0, kAlpha, 255},
      {-0.1, kAlpha, 0},
      {kNaN, kAlpha, 0},
      {kInf, kAlpha, 0},
      {100.0, kOffset, 64},
      {-100.0, kOffset, -64},
      {-0.5, kOffset, 0},
      {-0.51, kOffset, -1},
      {kNaN, kOffset, 0},
      {-kInf, kOffset, 0},
      {-3.0, kCount, 0},
      {1000.0, kCount, 1000},
      {2.5, kCount, 3},
      {1e300, kCount, 2147483647},
      {kNaN, kCount, 0},
      {kInf, kCount, 0},
      {0.0, kFlag, 0},
      {-0.001, kFlag, 1},
      {kNaN, kFlag, 0},
      {kInf, kFlag, 0},
      {2147483646.7, kCount, 2147483647},
      {-2.5, kOffset, -2},
      {-2147483649.0, kOffset, -64},
      {3.9999999999, kCount, 4},
      {-1e-300, kOffset, 0},
      {4294967295.9, kCount, 2147483647},
      {-1.5, kCount, 0},
      {-3.5, kOffset, -3},
  };
  // Halves round upwards, not away from zero: 2.5 gives 3 but -2.5 gives -2 and -0.5 gives 0.
  // Alpha is scaled by 255 first, so 0.5 becomes 127.5 and then 128. Finite values beyond the
  // range are clamped, as with 4294967295.9, which gives 2147483647 and does not wrap. NaN and
  // both infinities read as 0 before any clamping, so an infinite alpha is 0, not 255. A flag
  // tests for nonzero without rounding, which is why -0.001 counts as set.
  for (const auto& c : ints) {
    FixedProgramValue value(c.value);
    EXPECT_EQ(program_int(value, 0, 0, c.type), c.expected)
        << c.value << " as type " << static_cast<int>(c.type);
  }
  const struct {
    double value;
    std::uint32_t expected;
  } colors[] = {
      {255.9, 0xFF0000FF}, {-5.0, 0xFF000000}, {1073741824.0, 0xFFFFFFFF},
      {kNaN, 0xFF000000},  {kInf, 0xFF000000}, {16777215.5, 0xFFFFFFFF},
  };
  // Colours drop the fraction where the integer channels round: 255.9 stays 0xFF, since rounding
  // would carry into the next byte. The value is clamped to 0..0xFFFFFF, so 1073741824 gives
  // white, where masking its low 24 bits would give black. The top byte is FF in each result.
  for (const auto& c : colors) {
    FixedProgramValue value(c.value);
    EXPECT_EQ(program_color(value, 0, 0), c.expected) << c.value;
    EXPECT_EQ(constant_black(value, 0, 0), 0xFF000000u);
  }
  const double floats[][2] = {{-2.25, -2.25}, {kNaN, 0.0}, {kInf, 0.0}, {-kInf, 0.0}};
  // A float channel has no range to clamp to; it only swaps non-finite values for 0.
  for (const auto& c : floats) {
    FixedProgramValue value(c[0]);
    EXPECT_EQ(program_float(value, 0, 0), c[1]) << c[0];
  }
  // With no programs at all, a flag is off and a colour is opaque black, the same results as for a
  // NaN.
  NoProgramValues none;
  EXPECT_EQ(program_int(none, 5, 9, kFlag), 0);
  EXPECT_EQ(program_color(none, 5, 9), 0xFF000000u);
}

TEST(RoundProgramValueWithin, ClampsTheRoundedValueAsClampingAfterwardsWould) {
  constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
  const struct {
    std::int32_t low, high;
  } ranges[] = {{-64, 64}, {0, 255}, {1, 12}, {0, kMost}, {-32, 32}, {5, 5}};
  // These are values where a shortcut could differ from rounding first: beyond 32 bits, negative
  // zero, and the doubles next to a half. The largest double below 0.5 is one such trap, because
  // adding 0.5 to it gives exactly 1.0 in double arithmetic.
  std::vector<double> values = {-1e300,
                                -2147483649.0,
                                -0.0,
                                1e-300,
                                2147483646.5,
                                4294967296.0,
                                1e300,
                                std::nextafter(0.5, 0.0),
                                std::nextafter(-0.5, 0.0)};
  // A step of 0.125 is exact in binary, so the loop lands on every half from -300 to 300 without
  // drift.
  for (double v = -300.0; v <= 300.0; v += 0.125) values.push_back(v);
  for (const auto& range : ranges) {
    for (const std::int32_t bound : {range.low, range.high}) {
      // Around a bound of 5 this tries 4.5, 5.5, 4.49 and 5.49, each with the next double below
      // it, so both sides of each rounding edge are covered. The list keeps growing, and later
      // ranges also meet the edges of earlier ones.
      for (const double near : {bound - 0.5, bound + 0.5, bound - 0.51, bound + 0.49}) {
        values.push_back(near);
        values.push_back(std::nextafter(near, -kInf));
      }
    }
    for (const double v : values) {
      EXPECT_EQ(round_program_value_within(v, range.low, range.high),
                std::clamp(round_program_value(v), range.low, range.high))
          << v << " within " << range.low << ".." << range.high;
    }
  }
}

TEST(EvalWearerProgram, ListsAProgramOutOfStepsOnceAndReadsTheFrameItIsAskedAt) {
  PlateEvalFixture f;
  const std::uint32_t doubled = add_plate_program(f.bundle, "q.frame * 2");
  const std::uint32_t long_one = add_plate_program(f.bundle, long_plate_expression(1001));
  const std::uint32_t nan = add_plate_program(f.bundle, "math.sqrt(-1)");
  f.bind();
  WearerPrograms programs = f.wearer();
  // The order matters: these two must run before long_one, which uses up the steps they share.
  EXPECT_EQ(eval_wearer_program(programs, doubled, 21), 42.0);
  EXPECT_EQ(eval_wearer_program(programs, nan, 0), 0.0);  // not finite
  for (int i = 0; i < 3; ++i) EXPECT_EQ(eval_wearer_program(programs, long_one, 0), 0.0);
  EXPECT_EQ(eval_wearer_program(programs, 99, 0), 0.0);  // no such program
  // Three failed runs leave one entry, and neither the NaN result nor the unknown program 99 is
  // listed.
  EXPECT_EQ(f.over_budget, std::vector<std::uint32_t>{long_one});
  // The tag's shared steps are spent: the short program runs out too and joins the list.
  EXPECT_EQ(eval_wearer_program(programs, doubled, 21), 0.0);
  EXPECT_EQ(f.over_budget, (std::vector<std::uint32_t>{long_one, doubled}));
}

TEST(EvalWearerProgram, RefusesASecondEvaluationWhileTheScopeIsLent) {
  PlateEvalFixture f;
  const std::uint32_t doubled = add_plate_program(f.bundle, "q.frame * 2");
  f.bind();
  WearerPrograms programs = f.wearer();
  EXPECT_EQ(eval_wearer_program(programs, doubled, 3), 6.0);
  EXPECT_FALSE(programs.scope_lent);  // given back after the run
  programs.scope_lent = true;         // as while an evaluation is under way
  // Fills the scope with a marker value. The refusal must come before the frame is written, or the
  // evaluation under way would go on with another one's query values.
  f.scope.query_values.assign(f.scope.query_values.size(), 5.0);
  EXPECT_THROW(eval_wearer_program(programs, doubled, 3), Fault);
  EXPECT_EQ(f.scope.query_values, std::vector<double>(f.scope.query_values.size(), 5.0));
}

TEST(EvalProgramAtFrame, GivesEachEvaluationFreshStepsAndPutsTheFrameBack) {
  PlateEvalFixture f;
  const std::uint32_t doubled = add_plate_program(f.bundle, "q.frame * 2");
  const std::uint32_t long_one = add_plate_program(f.bundle, long_plate_expression(1001));
  const std::uint32_t nan = add_plate_program(f.bundle, "math.sqrt(-1)");
  f.bind();
  RasterPrograms programs = f.raster(/*current_frame=*/17);
  // Running out three times must not starve the next program, which still gets 5 * 2 = 10.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(eval_program_at_frame(programs, long_one, 5), 0.0);
  EXPECT_EQ(eval_program_at_frame(programs, doubled, 5), 10.0);
  // Slot 3 of the layout is the frame query. The evaluation set it to 5, and it must read 17 again
  // for whatever uses the scope next.
  EXPECT_EQ(f.scope.query_values[*f.binding.layout[3]], 17.0);
  EXPECT_TRUE(std::isnan(eval_program_at_frame(programs, nan, 0)));  // the adapters filter it
  EXPECT_EQ(eval_program_at_frame(programs, 99, 5), 0.0);
  EXPECT_EQ(f.state.shared_steps_left, kMolangStepsPerCall);  // the state's own were not drawn on

  // Both families answer the adapters alike.
  WearerPrograms wearer = f.wearer();
  // Frame 40 doubles to 80, which the offset channel clamps to 64 in both families. The NaN
  // program ends as opaque black in both, although the wearer side returns 0 and the raster side
  // returns NaN.
  for (const double frame : {0.0, 1.0, 40.0}) {
    const auto at = static_cast<std::int32_t>(frame);
    EXPECT_EQ(program_int(wearer, doubled, at, ChannelType::offset),
              program_int(programs, doubled, at, ChannelType::offset));
    EXPECT_EQ(program_color(wearer, nan, at), program_color(programs, nan, at));
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
