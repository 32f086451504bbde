#include "molang/eval.hpp"

#include <algorithm>
#include <cmath>

#include "molang/flat_program.hpp"
#include "molang/function_table.hpp"
#include "molang/math_functions.hpp"
#include "util/float_math.hpp"
#include "util/hash.hpp"

namespace brisklume {

namespace {

// NaN is true: only zeros are false.
bool truth(double value) {
  return value != 0.0;
}

double flag(bool value) {
  return value ? 1.0 : 0.0;
}

// One walk through a program run, entered by each of the public evaluation calls. Every visited
// node costs a step of the run and a step of the call, and running out of either aborts the run;
// since both are taken together, the walk counts one local budget, the smaller of the two, and
// takes what it used from both when it ends. An aborted run has no budget left, so the step
// taken at each node is also the test for an abort.
class Walk {
 public:
  explicit Walk(MolangEvalContext& context)
      : context_(context),
        state_(context.state),
        program_(context.program),
        nodes_(context.nodes),
        granted_(context.aborted ? 0
                                 : std::min(context.steps_left, context.state.shared_steps_left)),
        steps_left_(granted_),
        aborted_(context.aborted) {}
  ~Walk() {
    const std::uint32_t taken = granted_ - steps_left_;
    context_.steps_left -= taken;
    state_.shared_steps_left -= taken;
    context_.aborted = aborted_;
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  double node(MolangIndex index);
  MolangStatementOutcome statement(MolangIndex index);
  double statements();

 private:
  // Takes one step, or aborts the run when the budget is spent (or the run already aborted).
  bool take_step() {
    if (steps_left_ == 0) [[unlikely]] {
      aborted_ = true;
      return false;
    }
    --steps_left_;
    return true;
  }

  // Constants, variables and plain queries make up most leaves of real expressions; they are
  // visited here, with the same step accounting as node(), without a call.
  double operand(MolangIndex index) {
    const MolangExpr& node = nodes_[index];
    switch (node.kind) {
      case MolangExprKind::kConst:
        if (!take_step()) return 0.0;
        return node.value();
      case MolangExprKind::kVar:
        if (!take_step()) return 0.0;
        return state_.variables.read(node.name_id);
      case MolangExprKind::kQuery:
        if (!take_step()) return 0.0;
        return provided_query(state_.scope, node.name_id).value_or(0.0);
      default:
        return this->node(index);
    }
  }

  // Each kind of node that visits others has a function of its own, so that node() itself makes
  // no call and keeps no frame: it reaches their work with a jump.
  double negate(const MolangExpr& node);
  double logical_not(const MolangExpr& node);
  double binary(const MolangExpr& node);
  double conditional(const MolangExpr& node);
  double coalesce(const MolangExpr& node);
  double assign_variable(const MolangExpr& node);
  double assign_temp(const MolangExpr& node);
  double query_call_value(const MolangExpr& call);
  std::optional<double> query_call(const MolangExpr& call);
  std::optional<std::uint16_t> string_operand(MolangIndex index);
  double string_compare(const MolangExpr& node);
  double math_call(const MolangExpr& node);
  double die_roll(const MathArguments& args, bool integer);
  MolangStatementOutcome body(const MolangStatement& statement);

  class QueryArguments;

  MolangEvalContext& context_;
  MolangEvalState& state_;
  const MolangProgram& program_;
  const MolangExpr* nodes_;
  const std::uint32_t granted_;
  std::uint32_t steps_left_;
  bool aborted_;
};

// The argument stack entries of one query call, pushed above `mark` and cut back to it when the
// call has been answered, so nested calls reuse the same storage.
class Walk::QueryArguments {
 public:
  QueryArguments(Walk& walk, const MolangExpr& call)
      : stack_(walk.state_.scope.arguments), mark_(stack_.size()) {
    for (const MolangIndex index : walk.program_.arguments(call)) {
      const MolangExpr& argument = walk.nodes_[index];
      if (argument.kind == MolangExprKind::kStr) {
        stack_.push_back({1, argument.name_id, 0.0});
      } else {
        const double value = walk.operand(index);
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

[[gnu::noinline]] double Walk::negate(const MolangExpr& node) {
  return -operand(node.operand());
}

[[gnu::noinline]] double Walk::logical_not(const MolangExpr& node) {
  return flag(operand(node.operand()) == 0.0);
}

// The operators of almost every expression are worked out here; division and remainder, which
// guard against a zero divisor, and the rest go through molang_binary_value. "&&" and "||"
// short-circuit.
[[gnu::noinline]] double Walk::binary(const MolangExpr& node) {
  const double a = operand(node.left());
  switch (node.binary_op()) {
    case MolangBinaryOp::kAdd:
      return a + operand(node.right());
    case MolangBinaryOp::kSub:
      return a - operand(node.right());
    case MolangBinaryOp::kMul:
      return a * operand(node.right());
    case MolangBinaryOp::kLt:
      return flag(a < operand(node.right()));
    case MolangBinaryOp::kGt:
      return flag(a > operand(node.right()));
    case MolangBinaryOp::kAnd:
      return truth(a) ? flag(truth(operand(node.right()))) : 0.0;
    case MolangBinaryOp::kOr:
      return truth(a) ? 1.0 : flag(truth(operand(node.right())));
    default:
      return molang_binary_value(node.binary_op(), a, operand(node.right()));
  }
}

// The host's answer when it is a number, else the provided query value, else absent. The host
// is asked even when the arguments aborted the run; the answer then goes with the run.
[[gnu::noinline]] std::optional<double> Walk::query_call(const MolangExpr& call) {
  std::optional<double> answer;
  {
    const QueryArguments arguments(*this, call);
    answer = context_.host.query_call(call.name_id, arguments.span());
  }
  if (answer && !std::isnan(*answer)) return answer;
  return provided_query(state_.scope, call.name_id);
}

[[gnu::noinline]] double Walk::query_call_value(const MolangExpr& call) {
  return query_call(call).value_or(0.0);
}

// The chosen branch is visited like a child and costs a step.
[[gnu::noinline]] double Walk::conditional(const MolangExpr& node) {
  return this->node(truth(operand(node.condition())) ? node.then_branch() : node.else_branch());
}

// A query on the left is inspected without a visit and its value taken when present, else the
// right side is visited; any other left side is the result, visited like a child, and the right
// side is never needed.
[[gnu::noinline]] double Walk::coalesce(const MolangExpr& node) {
  const MolangExpr& left = nodes_[node.left()];
  std::optional<double> tried;
  if (left.kind == MolangExprKind::kQuery) {
    tried = provided_query(state_.scope, left.name_id);
  } else if (left.kind == MolangExprKind::kQueryCall) {
    tried = query_call(left);
  } else {
    return this->node(node.left());
  }
  if (tried) return *tried;
  return this->node(node.right());
}

[[gnu::noinline]] double Walk::assign_variable(const MolangExpr& node) {
  const double value = operand(node.operand());
  state_.variables.write(node.name_id, value);
  return value;
}

[[gnu::noinline]] double Walk::assign_temp(const MolangExpr& node) {
  const double value = operand(node.operand());
  std::vector<double>& temps = state_.scope.temps;
  if (node.name_id >= temps.size()) temps.resize(std::size_t{node.name_id} + 1, 0.0);
  temps[node.name_id] = value;
  return value;
}

// The string id of a comparison operand, if it has one. Literals and query names are looked at
// without a visit; any other operand is evaluated for its effects and has no id.
std::optional<std::uint16_t> Walk::string_operand(MolangIndex index) {
  const MolangExpr& operand = nodes_[index];
  switch (operand.kind) {
    case MolangExprKind::kStr:
      return operand.name_id;
    case MolangExprKind::kQuery:
      return context_.host.query_text(operand.name_id, {});
    case MolangExprKind::kQueryCall: {
      const QueryArguments arguments(*this, operand);
      return context_.host.query_text(operand.name_id, arguments.span());
    }
    default:
      node(index);
      return std::nullopt;
  }
}

[[gnu::noinline]] double Walk::string_compare(const MolangExpr& node) {
  const std::optional<std::uint16_t> left = string_operand(node.left());
  const std::optional<std::uint16_t> right = string_operand(node.right());
  const bool equal = left && right && *left == *right;
  return flag(equal == (node.op == 1));
}

// Sums up to `count` rolls, each costing a step like a node; running out aborts the run with the
// partial sum (discarded with the run), the rolls made having drawn their numbers.
double Walk::die_roll(const MathArguments& args, bool integer) {
  const std::uint32_t count = molang_die_rolls(args[0]);
  const std::uint32_t rolls = std::min(count, steps_left_);
  steps_left_ -= rolls;
  if (rolls < count) aborted_ = true;
  return die_roll_sum(context_, args, integer, rolls);
}

[[gnu::noinline]] double Walk::math_call(const MolangExpr& node) {
  const std::span<const MolangIndex> list = program_.arguments(node);
  MathArguments args{};
  const std::size_t evaluated = std::min(list.size(), args.size());
  for (std::size_t i = 0; i < evaluated; ++i) args[i] = operand(list[i]);
  const auto function = static_cast<MathFunction>(node.op);
  switch (function) {
    case MathFunction::kDieRoll:
      return die_roll(args, false);
    case MathFunction::kDieRollInteger:
      return die_roll(args, true);
    default:
      return math_call_value(context_, function, args, list.size());
  }
}

double Walk::node(MolangIndex index) {
  if (!take_step()) return 0.0;
  const MolangExpr& node = nodes_[index];
  switch (node.kind) {
    case MolangExprKind::kConst:
      return node.value();
    case MolangExprKind::kStr:
      return 0.0;
    case MolangExprKind::kVar:
      return state_.variables.read(node.name_id);
    case MolangExprKind::kTemp: {
      const std::vector<double>& temps = state_.scope.temps;
      return node.name_id < temps.size() ? temps[node.name_id] : 0.0;
    }
    case MolangExprKind::kQuery:
      return provided_query(state_.scope, node.name_id).value_or(0.0);
    case MolangExprKind::kQueryCall:
      return query_call_value(node);
    case MolangExprKind::kNeg:
      return negate(node);
    case MolangExprKind::kNot:
      return logical_not(node);
    case MolangExprKind::kBinary:
      return binary(node);
    case MolangExprKind::kStrCompare:
      return string_compare(node);
    case MolangExprKind::kConditional:
      return conditional(node);
    case MolangExprKind::kCoalesce:
      return coalesce(node);
    case MolangExprKind::kAssignVar:
      return assign_variable(node);
    case MolangExprKind::kAssignTemp:
      return assign_temp(node);
    case MolangExprKind::kMathCall:
      return math_call(node);
  }
  return 0.0;
}

MolangStatementOutcome Walk::body(const MolangStatement& statement) {
  for (const MolangIndex index : program_.body(statement)) {
    const MolangStatementOutcome outcome = this->statement(index);
    if (outcome.returned) return outcome;
  }
  return {};
}

MolangStatementOutcome Walk::statement(MolangIndex index) {
  const MolangStatement& statement = program_.statement(index);
  switch (statement.kind) {
    case MolangStatementKind::kExpr:
      node(statement.expr);
      return {};
    case MolangStatementKind::kReturn:
      return {true, node(statement.expr)};
    case MolangStatementKind::kBlock:
      return body(statement);
    case MolangStatementKind::kIf:
      if (truth(node(statement.expr))) return body(statement);
      if (statement.else_statement != kMolangNoIndex) {
        return this->statement(statement.else_statement);
      }
      return {};
  }
  return {};
}

// The program's statements in order, until one returns.
double Walk::statements() {
  for (const MolangIndex index : program_.statements()) {
    const MolangStatementOutcome outcome = statement(index);
    if (outcome.returned) return outcome.value;
  }
  return 0.0;
}

}  // namespace

double eval_node(MolangEvalContext& context, MolangIndex index) {
  Walk walk(context);
  return walk.node(index);
}

MolangStatementOutcome run_statement(MolangEvalContext& context, MolangIndex index) {
  Walk walk(context);
  return walk.statement(index);
}

// Most programs are one expression, which is evaluated at once; a constant is read without a
// step or a walk, and gives its value even to a run that has aborted.
double walk_program(MolangEvalContext& context) {
  const MolangProgram& program = context.program;
  const MolangStatement& first = program.statement(program.statements().front());
  const bool single = program.single_expression() && first.kind == MolangStatementKind::kExpr;
  if (single && context.nodes[first.expr].kind == MolangExprKind::kConst) {
    return context.nodes[first.expr].value();
  }
  double value = 0.0;
  {
    Walk walk(context);
    value = single ? walk.node(first.expr) : walk.statements();
  }
  return context.aborted ? 0.0 : value;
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
  scratch.temps.clear();
  scratch.query_values.clear();
  scratch.arguments.clear();
  // Most values of effect descriptions are constants, which need none of a run's set-up.
  if (const std::optional<float> constant = evaluated_constant(program)) return *constant;
  std::array<float, kMolangEffectVariableCount> local;
  std::copy(variables.begin(), variables.end(), local.begin());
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
