/*
 * Bounds the values of a compiled expression by giving each node an optional interval, from the
 * end of the node table down to the requested root, and combining the children's intervals by
 * operator or math function. An empty optional means no bound and mostly passes upward, though a
 * conditional with a settled condition ignores its other branch. Operators on single values go
 * through the evaluator's own arithmetic, so constants match a run. The delay helper at the end
 * uses all this with a source that knows no variable.
 */
#include "molang/interval.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "molang/eval.hpp"
#include "molang/interval_math.hpp"
#include "molang/math_functions.hpp"
#include "util/fault.hpp"
#include "util/float_math.hpp"

namespace brisklume {

namespace {

constexpr Interval kZero{0.0, 0.0};
constexpr Interval kOne{1.0, 1.0};

// Whether the values of an interval are true: all, none or some.
Interval interval_truth(Interval x) {
  // Only zero is false, so [2, 5] gives [1, 1], [0, 0] gives [0, 0] and [-1, 3], which holds both
  // kinds, gives [0, 1].
  if (x.lo > 0.0 || x.hi < 0.0) return kOne;
  if (x.lo == 0.0 && x.hi == 0.0) return kZero;
  return kZeroToOne;
}

std::optional<Interval> quotient(Interval a, Interval b) {
  // The evaluator divides by zero to 0; a divisor that only may be zero also reaches values
  // near it, whose quotients are unbounded.
  if (b.lo == 0.0 && b.hi == 0.0) return kZero;
  if (!(b.lo > 0.0 || b.hi < 0.0)) return std::nullopt;
  // With a divisor of one sign the extremes lie at the corners: [1, 2] / [4, 8] spans 0.125 to
  // 0.5. A quotient that overflows makes the hull empty.
  return interval_hull(std::array{a.lo / b.lo, a.lo / b.hi, a.hi / b.lo, a.hi / b.hi});
}

// Evaluates the node table from its end down to `root`. A child always comes after its parent,
// so each node finds the intervals of its children already made: no recursion, whatever the
// nesting.
class BottomUp {
 public:
  BottomUp(const VariableRanges& source, const MolangProgram& program, MolangIndex root)
      : source_(source),
        program_(program),
        root_(root),
        found_(program.node_table().size() - root) {}

  std::optional<Interval> run() {
    const auto nodes = program_.node_table();
    // With 10 nodes and root 7 this fills slots 2, 1 and 0. The test compares before it
    // decrements, so the unsigned index also ends correctly at root 0.
    for (std::size_t n = nodes.size(); n-- > root_;) found_[n - root_] = node_interval(nodes[n]);
    return found_.front();
  }

 private:
  // Holds an answer only for a node after the one being evaluated; an earlier slot is still empty
  // and would read as unbounded.
  const std::optional<Interval>& at(MolangIndex child) const { return found_[child - root_]; }

  std::optional<Interval> node_interval(const MolangExpr& node) const {
    switch (node.kind) {
      case MolangExprKind::kConst:
        return Interval::point(node.value());
      case MolangExprKind::kStr:
        return kZero;
      case MolangExprKind::kVar: {
        const std::optional<Interval> range = source_.variable_range(node.name_id);
        if (!range) return std::nullopt;
        return Interval::make(range->lo, range->hi);
      }
      case MolangExprKind::kTemp:
      case MolangExprKind::kQuery:
      case MolangExprKind::kQueryCall:
      case MolangExprKind::kCoalesce:
      case MolangExprKind::kAssignVar:
      case MolangExprKind::kAssignTemp:
        return std::nullopt;
      case MolangExprKind::kNeg: {
        const std::optional<Interval>& x = at(node.operand());
        if (!x) return std::nullopt;
        // Negation swaps the ends: [1, 3] becomes [-3, -1].
        return Interval{-x->hi, -x->lo};
      }
      case MolangExprKind::kNot: {
        const std::optional<Interval>& x = at(node.operand());
        if (!x) return std::nullopt;
        const Interval t = interval_truth(*x);
        if (t == kOne) return kZero;
        if (t == kZero) return kOne;
        return kZeroToOne;
      }
      case MolangExprKind::kBinary: {
        const std::optional<Interval>& left = at(node.left());
        const std::optional<Interval>& right = at(node.right());
        if (!left || !right) return std::nullopt;
        return interval_binary(node.binary_op(), *left, *right);
      }
      case MolangExprKind::kStrCompare:
        return kZeroToOne;
      case MolangExprKind::kConditional: {
        const std::optional<Interval>& condition = at(node.condition());
        if (!condition) return std::nullopt;
        const std::optional<Interval>& then_branch = at(node.then_branch());
        const std::optional<Interval>& else_branch = at(node.else_branch());
        const Interval t = interval_truth(*condition);
        // A settled condition picks its branch before the other is looked at, so an unbounded
        // branch that is not chosen does not spoil the answer.
        if (t == kOne) return then_branch;
        if (t == kZero) return else_branch;
        if (!then_branch || !else_branch) return std::nullopt;
        return Interval{nan_min(then_branch->lo, else_branch->lo),
                        nan_max(then_branch->hi, else_branch->hi)};
      }
      case MolangExprKind::kMathCall:
        return math_call(node);
    }
    return std::nullopt;
  }

  std::optional<Interval> math_call(const MolangExpr& node) const {
    // A packed program may carry any op byte; only known functions have a rule.
    if (node.op >= kMathFunctionCount) return std::nullopt;
    const std::span<const MolangIndex> given = program_.arguments(node);
    std::array<Interval, kMathMaxArguments> arguments{};
    // Slots past the given arguments stay [0, 0]. Those are points, so they do not disturb the
    // test in interval_math_call for whether all arguments are single values.
    for (std::size_t i = 0; i < given.size() && i < kMathMaxArguments; ++i) {
      const std::optional<Interval>& argument = at(given[i]);
      if (!argument) return std::nullopt;
      arguments[i] = *argument;
    }
    return interval_math_call(static_cast<MathFunction>(node.op), arguments, given.size());
  }

  // Both references must outlive the object, which interval_eval ensures by using it only within
  // one call.
  const VariableRanges& source_;
  const MolangProgram& program_;
  MolangIndex root_;
  // Slot i belongs to node root_ + i.
  std::vector<std::optional<Interval>> found_;
};

}  // namespace

std::optional<Interval> Interval::make(double lo, double hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) return std::nullopt;
  return Interval{lo, hi};
}

std::optional<Interval> interval_hull(std::span<const double> values) {
  // minmax_element returns the end of an empty range, which must not be dereferenced.
  if (values.empty()) return std::nullopt;
  // Tested before the search because NaN has no place in the ordering it relies on. Overflowing
  // products and quotients are also dropped here.
  if (!std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); })) {
    return std::nullopt;
  }
  const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
  return Interval{*lowest, *highest};
}

std::optional<Interval> interval_eval(const VariableRanges& source, const MolangProgram& program,
                                      MolangIndex node) {
  // Must come first: BottomUp sizes its table as node count minus root, which would be zero or
  // wrap round for a root out of range.
  check(node < program.node_table().size(), "Molang node out of range");
  return BottomUp(source, program, node).run();
}

std::optional<Interval> plain_expression_interval(const VariableRanges& source,
                                                  const MolangProgram& program) {
  if (!program.single_expression() || program.statements().size() != 1) return std::nullopt;
  const MolangStatement& statement = program.statement(program.statements().front());
  if (statement.kind != MolangStatementKind::kExpr) return std::nullopt;
  return interval_eval(source, program, statement.expr);
}

std::optional<Interval> interval_binary(MolangBinaryOp op, Interval left, Interval right) {
  const Interval a = left;
  const Interval b = right;
  // Taken before the general rules because it is tighter: comparing two constants gives one value,
  // where the comparison rule below can only say [0, 1].
  if (a.is_point() && b.is_point()) return Interval::point(molang_binary_value(op, a.lo, b.lo));
  switch (op) {
    case MolangBinaryOp::kAdd:
      return Interval::make(a.lo + b.lo, a.hi + b.hi);
    case MolangBinaryOp::kSub:
      // The lowest difference pairs the lowest left with the highest right: [5, 6] - [1, 2] is [3,
      // 5].
      return Interval::make(a.lo - b.hi, a.hi - b.lo);
    case MolangBinaryOp::kMul:
      return interval_product(a, b);
    case MolangBinaryOp::kDiv:
      return quotient(a, b);
    case MolangBinaryOp::kRem: {
      // fmod keeps the sign of the dividend and stays below the divisor's magnitude.
      const double m = nan_max(std::fabs(b.lo), std::fabs(b.hi));
      // For [-7, 5] % [2, 3], m is 3 and the result [-3, 3]. A dividend that is never negative
      // keeps the lower end at 0, one never positive the upper end.
      return Interval::make(a.lo < 0.0 ? nan_max(a.lo, -m) : 0.0,
                            a.hi > 0.0 ? nan_min(a.hi, m) : 0.0);
    }
    case MolangBinaryOp::kLt:
    case MolangBinaryOp::kLe:
    case MolangBinaryOp::kGt:
    case MolangBinaryOp::kGe:
    case MolangBinaryOp::kEq:
    case MolangBinaryOp::kNe:
      return kZeroToOne;
    case MolangBinaryOp::kAnd: {
      const Interval ta = interval_truth(a);
      const Interval tb = interval_truth(b);
      // Truth ends are 0 or 1, so multiplying them is a logical and; the larger end serves as the
      // or below.
      return Interval{ta.lo * tb.lo, ta.hi * tb.hi};
    }
    case MolangBinaryOp::kOr: {
      const Interval ta = interval_truth(a);
      const Interval tb = interval_truth(b);
      return Interval{nan_max(ta.lo, tb.lo), nan_max(ta.hi, tb.hi)};
    }
  }
  return std::nullopt;
}

std::optional<Interval> interval_product(Interval a, Interval b) {
  // Signs decide which corner is extreme, so all four are tried: [-2, 3] * [4, 5] gives -8, -10,
  // 12 and 15, hence [-10, 15].
  return interval_hull(std::array{a.lo * b.lo, a.lo * b.hi, a.hi * b.lo, a.hi * b.hi});
}

std::optional<Interval> interval_ln(Interval x) {
  // A call without a result becomes NaN, which Interval::make turns into no interval.
  const auto ln = [](double v) {
    return call_math_function(MathFunction::kLn, MathArguments{v}, 1)
        .value_or(std::numeric_limits<double>::quiet_NaN());
  };
  return Interval::make(ln(x.lo), ln(x.hi));
}

std::optional<std::pair<float, float>> eval_constant_pair(const MolangProgram& start_delay,
                                                          const MolangProgram& loop_delay) {
  const NullQueryHost no_ranges;
  const std::optional<Interval> start = plain_expression_interval(no_ranges, start_delay);
  const std::optional<Interval> loop = plain_expression_interval(no_ranges, loop_delay);
  // A delay that can vary stops here: math.random(1, 2) has the interval [1, 2], which is not a
  // point.
  if (!start || !start->is_point() || !loop || !loop->is_point()) return std::nullopt;
  return std::pair{nan_max(narrow_to_float(start->lo), 0.0f),
                   nan_max(narrow_to_float(loop->lo), 0.0f)};
}

}  // namespace brisklume
