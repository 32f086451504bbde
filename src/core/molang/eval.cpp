#include "molang/eval.hpp"

#include <algorithm>
#include <cmath>

#include "molang/function_table.hpp"
#include "molang/math_functions.hpp"
#include "util/float_math.hpp"
#include "util/hash.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

// NaN is true: only zeros are false.
bool truth(double value) {
  return value != 0.0;
}

double flag(bool value) {
  return value ? 1.0 : 0.0;
}

// Takes one step of the run and one of the call, or aborts the run when either is spent.
bool take_step(MolangEvalContext& context) {
  if (context.steps_left == 0 || context.state.shared_steps_left == 0) {
    context.aborted = true;
    return false;
  }
  --context.steps_left;
  --context.state.shared_steps_left;
  return true;
}

// A query value that was provided: within the list and not NaN.
std::optional<double> provided_query(const MolangScope& scope, std::uint16_t id) {
  if (id < scope.query_values.size()) {
    const double value = scope.query_values[id];
    if (!std::isnan(value)) return value;
  }
  return std::nullopt;
}

// Constants, variables and plain queries make up most leaves of real expressions; they are
// visited here, with the same step accounting as eval_node, without a call.
inline double eval_operand(MolangEvalContext& context, MolangIndex index) {
  const MolangExpr& node = context.nodes[index];
  switch (node.kind) {
    case MolangExprKind::kConst:
      if (context.aborted || !take_step(context)) return 0.0;
      return node.value();
    case MolangExprKind::kVar:
      if (context.aborted || !take_step(context)) return 0.0;
      return context.state.variables.read(node.name_id);
    case MolangExprKind::kQuery:
      if (context.aborted || !take_step(context)) return 0.0;
      return provided_query(context.state.scope, node.name_id).value_or(0.0);
    default:
      return eval_node(context, index);
  }
}

// The argument stack entries of one query call, pushed above `mark` and cut back to it when the
// call has been answered, so nested calls reuse the same storage.
class QueryArguments {
 public:
  QueryArguments(MolangEvalContext& context, const MolangExpr& call)
      : stack_(context.state.scope.arguments), mark_(stack_.size()) {
    for (const MolangIndex index : context.program.arguments(call)) {
      const MolangExpr& argument = context.nodes[index];
      if (argument.kind == MolangExprKind::kStr) {
        stack_.push_back({1, argument.name_id, 0.0});
      } else {
        const double value = eval_operand(context, index);
        stack_.push_back({0, 0, value});
      }
    }
  }
  ~QueryArguments() { stack_.resize(mark_); }
  QueryArguments(const QueryArguments&) = delete;
  QueryArguments& operator=(const QueryArguments&) = delete;

  std::span<const MolangArg> span() const {
    return std::span<const MolangArg>(stack_).subspan(mark_);
  }

 private:
  std::vector<MolangArg>& stack_;
  std::size_t mark_;
};

// The host's answer when it is a number, else the provided query value, else absent. The host
// is asked even when the arguments aborted the run; the answer then goes with the run.
[[gnu::noinline]] std::optional<double> query_call(MolangEvalContext& context,
                                                   const MolangExpr& call) {
  std::optional<double> answer;
  {
    const QueryArguments arguments(context, call);
    answer = context.host.query_call(call.name_id, arguments.span());
  }
  if (answer && !std::isnan(*answer)) return answer;
  return provided_query(context.state.scope, call.name_id);
}

// The string id of a comparison operand, if it has one. Literals and query names are looked at
// without a visit; any other operand is evaluated for its effects and has no id.
std::optional<std::uint16_t> string_operand(MolangEvalContext& context, MolangIndex index) {
  const MolangExpr& operand = context.nodes[index];
  switch (operand.kind) {
    case MolangExprKind::kStr:
      return operand.name_id;
    case MolangExprKind::kQuery:
      return context.host.query_text(operand.name_id, {});
    case MolangExprKind::kQueryCall: {
      const QueryArguments arguments(context, operand);
      return context.host.query_text(operand.name_id, arguments.span());
    }
    default:
      eval_node(context, index);
      return std::nullopt;
  }
}

[[gnu::noinline]] double string_compare(MolangEvalContext& context, const MolangExpr& node) {
  const std::optional<std::uint16_t> left = string_operand(context, node.left());
  const std::optional<std::uint16_t> right = string_operand(context, node.right());
  const bool equal = left && right && *left == *right;
  return flag(equal == (node.op == 1));
}

// Sums up to `count` rolls, each costing a step like a node; running out aborts the run with the
// partial sum (discarded with the run).
double die_roll(MolangEvalContext& context, const MathArguments& args, bool integer) {
  const auto count = saturate_cast<std::uint32_t>(args[0]);
  const double lo = args[1];
  const double hi = args[2];
  if (count == 0 || context.aborted) return 0.0;
  double sum = 0.0;
  for (std::uint32_t roll = 0; roll < count; ++roll) {
    if (!take_step(context)) break;
    const double r = draw_random(context);
    sum += integer ? math_random_integer(r, lo, hi) : lo + r * (hi - lo);
  }
  return sum;
}

[[gnu::noinline]] double math_call(MolangEvalContext& context, const MolangExpr& node) {
  const std::span<const MolangIndex> list = context.program.arguments(node);
  MathArguments args{};
  const std::size_t evaluated = std::min(list.size(), args.size());
  for (std::size_t i = 0; i < evaluated; ++i) args[i] = eval_operand(context, list[i]);
  const auto function = static_cast<MathFunction>(node.op);
  switch (function) {
    case MathFunction::kRandom:
      return args[0] + (args[1] - args[0]) * draw_random(context);
    case MathFunction::kRandomInteger:
      return math_random_integer(draw_random(context), args[0], args[1]);
    case MathFunction::kDieRoll:
      return die_roll(context, args, false);
    case MathFunction::kDieRollInteger:
      return die_roll(context, args, true);
    default:
      return math_function_value(function, args, list.size());
  }
}

MolangStatementOutcome run_body(MolangEvalContext& context, const MolangStatement& statement) {
  for (const MolangIndex index : context.program.body(statement)) {
    const MolangStatementOutcome outcome = run_statement(context, index);
    if (outcome.returned) return outcome;
  }
  return {};
}

}  // namespace

double molang_binary_value(MolangBinaryOp op, double a, double b) {
  switch (op) {
    case MolangBinaryOp::kAdd:
      return a + b;
    case MolangBinaryOp::kSub:
      return a - b;
    case MolangBinaryOp::kMul:
      return a * b;
    case MolangBinaryOp::kDiv:
      return b == 0.0 ? 0.0 : a / b;
    case MolangBinaryOp::kRem:
      return b == 0.0 ? 0.0 : std::fmod(a, b);
    case MolangBinaryOp::kLt:
      return flag(a < b);
    case MolangBinaryOp::kLe:
      return flag(a <= b);
    case MolangBinaryOp::kGt:
      return flag(a > b);
    case MolangBinaryOp::kGe:
      return flag(a >= b);
    case MolangBinaryOp::kEq:
      return flag(a == b);
    case MolangBinaryOp::kNe:
      return flag(a != b);
    case MolangBinaryOp::kAnd:
      return flag(truth(a) && truth(b));
    case MolangBinaryOp::kOr:
      return flag(truth(a) || truth(b));
  }
  return 0.0;
}

double eval_node(MolangEvalContext& context, MolangIndex index) {
  if (context.aborted) return 0.0;
  // Conditional and Coalesce continue here with the chosen child, which costs a step like any
  // visited node, without growing the stack.
  for (;;) {
    if (!take_step(context)) return 0.0;
    const MolangExpr& node = context.nodes[index];
    switch (node.kind) {
      case MolangExprKind::kConst:
        return node.value();
      case MolangExprKind::kStr:
        return 0.0;
      case MolangExprKind::kVar:
        return context.state.variables.read(node.name_id);
      case MolangExprKind::kTemp: {
        const std::vector<double>& temps = context.state.scope.temps;
        return node.name_id < temps.size() ? temps[node.name_id] : 0.0;
      }
      case MolangExprKind::kQuery:
        return provided_query(context.state.scope, node.name_id).value_or(0.0);
      case MolangExprKind::kQueryCall:
        return query_call(context, node).value_or(0.0);
      case MolangExprKind::kNeg:
        return -eval_operand(context, node.operand());
      case MolangExprKind::kNot:
        return flag(eval_operand(context, node.operand()) == 0.0);
      case MolangExprKind::kBinary: {
        const MolangBinaryOp op = node.binary_op();
        const double a = eval_operand(context, node.left());
        if (op == MolangBinaryOp::kAnd) {
          return truth(a) ? flag(truth(eval_operand(context, node.right()))) : 0.0;
        }
        if (op == MolangBinaryOp::kOr) {
          return truth(a) ? 1.0 : flag(truth(eval_operand(context, node.right())));
        }
        return molang_binary_value(op, a, eval_operand(context, node.right()));
      }
      case MolangExprKind::kStrCompare:
        return string_compare(context, node);
      case MolangExprKind::kConditional:
        index = truth(eval_operand(context, node.condition())) ? node.then_branch()
                                                               : node.else_branch();
        continue;
      case MolangExprKind::kCoalesce: {
        const MolangExpr& left = context.nodes[node.left()];
        std::optional<double> tried;
        if (left.kind == MolangExprKind::kQuery) {
          tried = provided_query(context.state.scope, left.name_id);
        } else if (left.kind == MolangExprKind::kQueryCall) {
          tried = query_call(context, left);
        } else {
          // Any other value is the result, visited like a child; the fallback is never needed.
          index = node.left();
          continue;
        }
        if (tried) return *tried;
        index = node.right();
        continue;
      }
      case MolangExprKind::kAssignVar: {
        const double value = eval_operand(context, node.operand());
        context.state.variables.write(node.name_id, value);
        return value;
      }
      case MolangExprKind::kAssignTemp: {
        const double value = eval_operand(context, node.operand());
        std::vector<double>& temps = context.state.scope.temps;
        if (node.name_id >= temps.size()) temps.resize(std::size_t{node.name_id} + 1, 0.0);
        temps[node.name_id] = value;
        return value;
      }
      case MolangExprKind::kMathCall:
        return math_call(context, node);
    }
    return 0.0;
  }
}

MolangStatementOutcome run_statement(MolangEvalContext& context, MolangIndex index) {
  const MolangStatement& statement = context.program.statement(index);
  switch (statement.kind) {
    case MolangStatementKind::kExpr:
      eval_node(context, statement.expr);
      return {};
    case MolangStatementKind::kReturn:
      return {true, eval_node(context, statement.expr)};
    case MolangStatementKind::kBlock:
      return run_body(context, statement);
    case MolangStatementKind::kIf:
      if (truth(eval_node(context, statement.expr))) return run_body(context, statement);
      if (statement.else_statement != kMolangNoIndex) {
        return run_statement(context, statement.else_statement);
      }
      return {};
  }
  return {};
}

double run_program(MolangEvalContext& context) {
  const MolangProgram& program = context.program;
  const std::span<const MolangIndex> statements = program.statements();
  double value = 0.0;
  const MolangStatement& first = program.statement(statements.front());
  if (program.single_expression() && first.kind == MolangStatementKind::kExpr) {
    const MolangExpr& expression = program.node(first.expr);
    if (expression.kind == MolangExprKind::kConst) return expression.value();
    value = eval_node(context, first.expr);
  } else {
    for (const MolangIndex index : statements) {
      const MolangStatementOutcome outcome = run_statement(context, index);
      if (outcome.returned) {
        value = outcome.value;
        break;
      }
    }
  }
  return context.aborted ? 0.0 : value;
}

MolangRunResult run_program(MolangEvalState& state, const MolangHost& host,
                            const MolangProgram& program) {
  MolangEvalContext context(state, host, program);
  const double value = run_program(context);
  return {value, context.aborted};
}

double draw_random(MolangEvalContext& context) {
  constexpr std::uint64_t kGamma = kSplitMix64Gamma;
  const std::uint64_t position =
      (std::uint64_t{context.program_serial} << 32) | context.draw_counter;
  const std::uint64_t a = splitmix64_mix(context.state.seed_word1 + kGamma);
  const std::uint64_t b = splitmix64_mix(a ^ (position + 2 * kGamma));
  const std::uint64_t c = splitmix64_mix(b ^ (context.state.seed_word2 + 3 * kGamma));
  ++context.draw_counter;
  return static_cast<double>(c >> 11) * 0x1p-53;
}

float evaluate_program(std::span<const float, kMolangEffectVariableCount> variables,
                       const MolangProgram& program, std::uint64_t seed, MolangStepBudget& budget) {
  MolangScope scope;
  return evaluate_program(variables, program, seed, budget, scope);
}

float evaluate_program(std::span<const float, kMolangEffectVariableCount> variables,
                       const MolangProgram& program, std::uint64_t seed, MolangStepBudget& budget,
                       MolangScope& scratch) {
  std::array<float, kMolangEffectVariableCount> local;
  std::copy(variables.begin(), variables.end(), local.begin());
  scratch.temps.clear();
  scratch.query_values.clear();
  scratch.arguments.clear();
  MolangEvalState state{.scope = scratch,
                        .variables = MolangVariableView(local),
                        .seed_word1 = seed,
                        .seed_word2 = 0,
                        .shared_steps_left = budget.remaining};
  MolangEvalContext context(state, kEmptyMolangHost, program);
  const double value = run_program(context);
  budget.remaining = state.shared_steps_left;
  if (context.aborted) {
    if (budget.remaining == 0) budget.exhausted = 1;
    return 0.0f;
  }
  const float narrowed = narrow_to_float(value);
  return std::isfinite(narrowed) ? narrowed : 0.0f;
}

MolangProgram constant_program(float value) {
  return MolangProgram::constant(static_cast<double>(value));
}

}  // namespace brisklume
