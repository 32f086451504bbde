#pragma once
// Interval evaluation of compiled Molang: the closed range of values an expression can take,
// found without running it, or no answer. Loaders and checkers use it to tell constant
// conditions and delays and to bound values at load time.
//
//   NullQueryHost no_ranges;
//   std::optional<Interval> range = plain_expression_interval(no_ranges, program);
//   if (range && range->is_point()) use_constant(range->lo);
//
// An answer is a promise about the evaluator: every value it can compute for the expression lies
// in the interval, whose ends are finite with lo <= hi. A value that could be infinite or NaN, or
// that depends on something unknown (queries, temps, assignments, variables the range source
// does not know), gives no interval. Evaluation has no side effects, costs no step budget, never
// fails and works in time linear in the program's size, whatever its nesting depth.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "molang/program.hpp"

namespace brisklume {

struct Interval {
  double lo = 0.0;
  double hi = 0.0;

  // [lo, hi] when both ends are finite and lo <= hi; nothing otherwise.
  static std::optional<Interval> make(double lo, double hi);
  // [value, value] when value is finite.
  static std::optional<Interval> point(double value) { return make(value, value); }

  // A single value (a degenerate interval).
  bool is_point() const { return lo == hi; }

  bool operator==(const Interval&) const = default;
};

inline constexpr Interval kZeroToOne{0.0, 1.0};

// What an interval evaluation knows about variables. An answer is used only when both its ends
// are finite and lo <= hi.
class VariableRanges {
 public:
  virtual std::optional<Interval> variable_range(std::uint16_t variable_id) const = 0;

 protected:
  VariableRanges() = default;
  VariableRanges(const VariableRanges&) = default;
  VariableRanges& operator=(const VariableRanges&) = default;
  ~VariableRanges() = default;
};

// The range source that knows no variable: every Var node has no interval. The source of every
// load-time check; it holds nothing and can be shared freely.
class NullQueryHost final : public VariableRanges {
 public:
  std::optional<Interval> variable_range(std::uint16_t) const override { return std::nullopt; }
};

// The interval of node `node` of `program`. Throws a Fault when `node` is not a node of it.
std::optional<Interval> interval_eval(const VariableRanges& source, const MolangProgram& program,
                                      MolangIndex node);

// The interval of a program that is a single plain expression: exactly one statement, an Expr
// statement, with the single-expression flag. Nothing for any other program.
std::optional<Interval> plain_expression_interval(const VariableRanges& source,
                                                  const MolangProgram& program);

// The smallest interval that holds every value; nothing when one of them is not finite.
std::optional<Interval> interval_hull(std::span<const double> values);

// The rule of one binary operator.
std::optional<Interval> interval_binary(MolangBinaryOp op, Interval left, Interval right);

// The lowest and highest of the four products of the ends.
std::optional<Interval> interval_product(Interval a, Interval b);

// The natural logarithm of both ends, as math.ln computes it.
std::optional<Interval> interval_ln(Interval x);

// The constant start and loop delays of an animation, from its two delay programs: each must be
// a plain expression with a point interval under NullQueryHost. Each delay is narrowed to a
// 32-bit float, a negative one becoming 0. Nothing when either is not constant.
std::optional<std::pair<float, float>> eval_constant_pair(const MolangProgram& start_delay,
                                                          const MolangProgram& loop_delay);

}  // namespace brisklume
