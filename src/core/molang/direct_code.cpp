#include "molang/direct_code.hpp"

#include <cstddef>
#include <span>
#include <utility>

#include "molang/eval.hpp"
#include "molang/step_bound.hpp"

namespace brisklume {

namespace {

using Source = MolangDirectSource;

// The value of an operand whose source the node's function was made for.
template <Source kSource>
[[gnu::always_inline]] inline double value_of(const MolangDirectNode& node,
                                              const MolangDirectOperand& operand,
                                              MolangEvalContext& context) {
  if constexpr (kSource == Source::kConst) {
    return operand.constant;
  } else if constexpr (kSource == Source::kQuery) {
    return provided_query(context.state.scope, operand.id).value_or(0.0);
  } else if constexpr (kSource == Source::kVar) {
    return context.state.variables.read(operand.id);
  } else {
    const MolangDirectNode& child = (&node)[operand.node];
    return child.function(child, context);
  }
}

// The same for an operand whose source is read at run time (the arguments of math calls).
[[gnu::always_inline]] inline double value_of(const MolangDirectNode& node,
                                              const MolangDirectOperand& operand,
                                              MolangEvalContext& context) {
  switch (operand.source) {
    case Source::kConst:
      return value_of<Source::kConst>(node, operand, context);
    case Source::kQuery:
      return value_of<Source::kQuery>(node, operand, context);
    case Source::kVar:
      return value_of<Source::kVar>(node, operand, context);
    case Source::kNode:
      break;
  }
  return value_of<Source::kNode>(node, operand, context);
}

template <MolangBinaryOp kOp, Source kLeft, Source kRight>
double binary(const MolangDirectNode& node, MolangEvalContext& context) {
  const double left = value_of<kLeft>(node, node.operands[0], context);
  return molang_binary_value(kOp, left, value_of<kRight>(node, node.operands[1], context));
}

template <Source kSource>
double negate(const MolangDirectNode& node, MolangEvalContext& context) {
  return -value_of<kSource>(node, node.operands[0], context);
}

template <Source kSource>
double logical_not(const MolangDirectNode& node, MolangEvalContext& context) {
  return value_of<kSource>(node, node.operands[0], context) == 0.0 ? 1.0 : 0.0;
}

// Each argument is read at a place of its own, in order, which the branch predictor tells apart.
template <MathFunction kFunction, std::size_t... kArgument>
[[gnu::always_inline]] inline double math_of(const MolangDirectNode& node,
                                             MolangEvalContext& context,
                                             std::index_sequence<kArgument...>) {
  MathArguments args{};
  ((args[kArgument] = value_of(node, node.operands[kArgument], context)), ...);
  return math_call_value(context, kFunction, args, node.given);
}

template <MathFunction kFunction>
double math(const MolangDirectNode& node, MolangEvalContext& context) {
  return math_of<kFunction>(node, context,
                            std::make_index_sequence<molang_flat_math_values(kFunction)>());
}

// The nodes that choose which operand to visit take its steps when they visit it; the run's
// bound ensured both counters could cover them.
double visit(const MolangDirectNode& node, const MolangDirectOperand& operand,
             MolangEvalContext& context) {
  take_bounded_steps(context, operand.steps);
  return value_of(node, operand, context);
}

double logical_and(const MolangDirectNode& node, MolangEvalContext& context) {
  if (value_of(node, node.operands[0], context) == 0.0) return 0.0;
  return visit(node, node.operands[1], context) != 0.0 ? 1.0 : 0.0;
}

double logical_or(const MolangDirectNode& node, MolangEvalContext& context) {
  if (value_of(node, node.operands[0], context) != 0.0) return 1.0;
  return visit(node, node.operands[1], context) != 0.0 ? 1.0 : 0.0;
}

double choose(const MolangDirectNode& node, MolangEvalContext& context) {
  const bool condition = value_of(node, node.operands[0], context) != 0.0;
  return visit(node, node.operands[condition ? 1 : 2], context);
}

double coalesce_query(const MolangDirectNode& node, MolangEvalContext& context) {
  if (const std::optional<double> value =
          provided_query(context.state.scope, node.operands[0].id)) {
    return *value;
  }
  return visit(node, node.operands[1], context);
}

// The value goes to the variable, narrowed when its slot is a 32-bit one, and is the node's
// value as it was worked out.
template <Source kSource>
double assign_variable(const MolangDirectNode& node, MolangEvalContext& context) {
  const double value = value_of<kSource>(node, node.operands[0], context);
  context.state.variables.write(node.operands[1].id, value);
  return value;
}

// Both sides are string literals or queries, which are looked at without a visit.
double compare_texts(const MolangDirectNode& node, MolangEvalContext& context) {
  const MolangDirectOperand& left = node.operands[0];
  const MolangDirectOperand& right = node.operands[1];
  return molang_text_comparison(context, node.given != 0, left.source == Source::kQuery, left.id,
                                right.source == Source::kQuery, right.id);
}

// A call whose arguments are all string literals, which are not visited.
double query_call_with_texts(const MolangDirectNode& node, MolangEvalContext& context) {
  return molang_query_call_value(context, node.operands[0].id, node.given, 0, nullptr, 0.0);
}

// One function for each operator and pair of operand sources, in the order of binary_index.
template <std::size_t... kIndex>
constexpr auto binary_functions(std::index_sequence<kIndex...>) {
  constexpr std::size_t kSources = kMolangDirectSourceCount;
  return std::array<MolangDirectFunction, sizeof...(kIndex)>{
      &binary<static_cast<MolangBinaryOp>(kIndex / (kSources * kSources)),
              static_cast<Source>(kIndex / kSources % kSources),
              static_cast<Source>(kIndex % kSources)>...};
}
constexpr auto kBinaryFunctions =
    binary_functions(std::make_index_sequence<kMolangFlatBinaryOpCount * kMolangDirectSourceCount *
                                              kMolangDirectSourceCount>());

std::size_t binary_index(std::size_t op, Source left, Source right) {
  return (op * kMolangDirectSourceCount + static_cast<std::size_t>(left)) *
             kMolangDirectSourceCount +
         static_cast<std::size_t>(right);
}

constexpr std::array<MolangDirectFunction, kMolangDirectSourceCount> kNegateFunctions{
    &negate<Source::kConst>, &negate<Source::kQuery>, &negate<Source::kVar>,
    &negate<Source::kNode>};
constexpr std::array<MolangDirectFunction, kMolangDirectSourceCount> kNotFunctions{
    &logical_not<Source::kConst>, &logical_not<Source::kQuery>, &logical_not<Source::kVar>,
    &logical_not<Source::kNode>};
constexpr std::array<MolangDirectFunction, kMolangDirectSourceCount> kAssignVariableFunctions{
    &assign_variable<Source::kConst>, &assign_variable<Source::kQuery>,
    &assign_variable<Source::kVar>, &assign_variable<Source::kNode>};

template <std::size_t... kIndex>
constexpr auto math_functions(std::index_sequence<kIndex...>) {
  return std::array<MolangDirectFunction, sizeof...(kIndex)>{
      &math<static_cast<MathFunction>(kIndex)>...};
}
constexpr auto kMathFunctionsByCode =
    math_functions(std::make_index_sequence<kMathFunctionCount>());

// Builds the direct form from the expression tree, with the step rules of the tree walk: every
// visited node costs a step. A node's operand records the steps of visiting it and whatever of
// its subtree is always visited with it; a node that chooses which operand to visit takes that
// operand's steps when it visits it, and the rest are taken when the run starts. Children are
// made before their parents; while building, a node operand holds the node's own index, made
// relative when its parent is made.
class DirectBuilder {
 public:
  DirectBuilder(const MolangProgramParts& parts, MolangDirectCode& code)
      : parts_(parts), code_(code) {
    code_.nodes.clear();
    code_.steps = 0;
  }

  bool build() {
    if (!parts_.single_expression || parts_.top_count != 1) return false;
    const MolangStatement& first = parts_.statements[parts_.links[parts_.top_first]];
    if (first.kind != MolangStatementKind::kExpr) return false;
    const std::optional<MolangDirectOperand> root = operand(first.expr);
    // A lone leaf is read at once by run_program.
    if (!root || root->source != Source::kNode) return false;
    code_.steps = root->steps;
    return true;
  }

 private:
  // The operand standing for node `index`, or nothing when the node, or one below it, has no
  // direct form or the form would have too many nodes.
  std::optional<MolangDirectOperand> operand(MolangIndex index) {
    const MolangExpr& node = parts_.nodes[index];
    switch (node.kind) {
      case MolangExprKind::kConst:
        return MolangDirectOperand{.source = Source::kConst, .constant = node.value(), .steps = 1};
      case MolangExprKind::kStr:  // a visited string literal is 0
        return MolangDirectOperand{.source = Source::kConst, .constant = 0.0, .steps = 1};
      case MolangExprKind::kQuery:
        return MolangDirectOperand{.source = Source::kQuery, .id = node.name_id, .steps = 1};
      case MolangExprKind::kVar:
        return MolangDirectOperand{.source = Source::kVar, .id = node.name_id, .steps = 1};
      default:
        break;
    }
    // This node and the ones above it on the way down each become a node of the form: giving
    // up here bounds the work on any tree.
    if (open_ + code_.nodes.size() == kMolangDirectMaxNodes) return std::nullopt;
    ++open_;
    const std::optional<MolangDirectOperand> made = inner_node(node, index);
    --open_;
    return made;
  }

  std::optional<MolangDirectOperand> inner_node(const MolangExpr& node, MolangIndex index) {
    switch (node.kind) {
      case MolangExprKind::kNeg:
      case MolangExprKind::kNot:
        return unary(node);
      case MolangExprKind::kBinary:
        return binary(node);
      case MolangExprKind::kConditional:
        return conditional(node);
      case MolangExprKind::kCoalesce:
        return coalesce(node);
      case MolangExprKind::kMathCall:
        return math_call(node);
      case MolangExprKind::kAssignVar:
        return assign_variable(node);
      case MolangExprKind::kStrCompare:
        return text_comparison(node);
      case MolangExprKind::kQueryCall:
        return query_call(node, index);
      default:
        return std::nullopt;
    }
  }

  std::optional<MolangDirectOperand> assign_variable(const MolangExpr& node) {
    const std::optional<MolangDirectOperand> value = operand(node.operand());
    if (!value) return std::nullopt;
    const MolangDirectOperand parts[] = {*value, {.id = node.name_id}};
    return make_node(kAssignVariableFunctions[static_cast<std::size_t>(value->source)], 0, parts,
                     1 + value->steps);
  }

  // Only string literals and queries, whose texts are taken without a visit; a side of any
  // other kind would be visited.
  std::optional<MolangDirectOperand> text_comparison(const MolangExpr& node) {
    const std::optional<MolangDirectOperand> left = text_side(node.left());
    if (!left) return std::nullopt;
    const std::optional<MolangDirectOperand> right = text_side(node.right());
    if (!right) return std::nullopt;
    const MolangDirectOperand sides[] = {*left, *right};
    return make_node(&compare_texts, node.op == 1 ? 1 : 0, sides, 1);
  }

  std::optional<MolangDirectOperand> text_side(MolangIndex index) const {
    const MolangExpr& side = parts_.nodes[index];
    if (side.kind == MolangExprKind::kStr) {
      return MolangDirectOperand{.source = Source::kConst, .id = side.name_id};
    }
    if (side.kind == MolangExprKind::kQuery) {
      return MolangDirectOperand{.source = Source::kQuery, .id = side.name_id};
    }
    return std::nullopt;
  }

  // Only calls whose arguments are all string literals; the node keeps the call's index, where
  // the run finds them.
  std::optional<MolangDirectOperand> query_call(const MolangExpr& node, MolangIndex index) {
    for (std::uint32_t i = 0; i < node.argument_count(); ++i) {
      if (parts_.nodes[parts_.links[node.first + i]].kind != MolangExprKind::kStr) {
        return std::nullopt;
      }
    }
    const MolangDirectOperand query[] = {{.source = Source::kQuery, .id = node.name_id}};
    return make_node(&query_call_with_texts, index, query, 1);
  }

  std::optional<MolangDirectOperand> unary(const MolangExpr& node) {
    const std::optional<MolangDirectOperand> child = operand(node.operand());
    if (!child) return std::nullopt;
    const auto& functions = node.kind == MolangExprKind::kNeg ? kNegateFunctions : kNotFunctions;
    return make_node(functions[static_cast<std::size_t>(child->source)], 0, {&*child, 1},
                     1 + child->steps);
  }

  // "&&" and "||" visit their right side only when the left does not decide.
  std::optional<MolangDirectOperand> binary(const MolangExpr& node) {
    const std::optional<MolangDirectOperand> left = operand(node.left());
    if (!left) return std::nullopt;
    const std::optional<MolangDirectOperand> right = operand(node.right());
    if (!right) return std::nullopt;
    const MolangDirectOperand sides[] = {*left, *right};
    switch (node.binary_op()) {
      case MolangBinaryOp::kAnd:
        return make_node(&logical_and, 0, sides, 1 + left->steps);
      case MolangBinaryOp::kOr:
        return make_node(&logical_or, 0, sides, 1 + left->steps);
      default:
        return make_node(kBinaryFunctions[binary_index(static_cast<std::size_t>(node.op),
                                                       left->source, right->source)],
                         0, sides, 1 + left->steps + right->steps);
    }
  }

  std::optional<MolangDirectOperand> conditional(const MolangExpr& node) {
    const std::optional<MolangDirectOperand> condition = operand(node.condition());
    if (!condition) return std::nullopt;
    const std::optional<MolangDirectOperand> then_branch = operand(node.then_branch());
    if (!then_branch) return std::nullopt;
    const std::optional<MolangDirectOperand> else_branch = operand(node.else_branch());
    if (!else_branch) return std::nullopt;
    const MolangDirectOperand parts[] = {*condition, *then_branch, *else_branch};
    return make_node(&choose, 0, parts, 1 + condition->steps);
  }

  // Only a plain query on the left, which is looked at without a visit.
  std::optional<MolangDirectOperand> coalesce(const MolangExpr& node) {
    const MolangExpr& left = parts_.nodes[node.left()];
    if (left.kind != MolangExprKind::kQuery) return std::nullopt;
    const std::optional<MolangDirectOperand> right = operand(node.right());
    if (!right) return std::nullopt;
    const MolangDirectOperand sides[] = {{.source = Source::kQuery, .id = left.name_id}, *right};
    return make_node(&coalesce_query, 0, sides, 1);
  }

  // Arguments the call leaves out are zeros; a call with more than its function reads, or one
  // that rolls dice, keeps the flat run.
  std::optional<MolangDirectOperand> math_call(const MolangExpr& node) {
    if (node.op >= kMathFunctionCount || rolls_dice(node)) return std::nullopt;
    const auto function = static_cast<MathFunction>(node.op);
    const std::uint32_t takes = molang_flat_math_values(function);
    const std::uint32_t given = node.argument_count();
    if (given > takes) return std::nullopt;
    MolangDirectOperand arguments[kMathMaxArguments];
    std::uint32_t steps = 1;
    for (std::uint32_t i = 0; i < given; ++i) {
      const std::optional<MolangDirectOperand> argument = operand(parts_.links[node.first + i]);
      if (!argument) return std::nullopt;
      arguments[i] = *argument;
      steps += argument->steps;
    }
    return make_node(kMathFunctionsByCode[static_cast<std::size_t>(function)], given,
                     {arguments, takes}, steps);
  }

  std::optional<MolangDirectOperand> make_node(MolangDirectFunction function, std::uint32_t given,
                                               std::span<const MolangDirectOperand> operands,
                                               std::uint32_t steps) {
    const auto index = static_cast<std::int32_t>(code_.nodes.size());
    MolangDirectNode node{.function = function, .given = given};
    for (std::size_t i = 0; i < operands.size(); ++i) {
      node.operands[i] = operands[i];
      if (node.operands[i].source == Source::kNode) node.operands[i].node -= index;
    }
    code_.nodes.push_back(node);
    return MolangDirectOperand{.source = Source::kNode, .node = index, .steps = steps};
  }

  const MolangProgramParts& parts_;
  MolangDirectCode& code_;
  std::size_t open_ = 0;  // nodes on the way down, not yet made
};

}  // namespace

bool build_direct_code(const MolangProgramParts& parts, MolangDirectCode& code) {
  return DirectBuilder(parts, code).build();
}

std::optional<MolangDirectCode> build_direct_code(const MolangProgramParts& parts) {
  MolangDirectCode code;
  if (!build_direct_code(parts, code)) return std::nullopt;
  return code;
}

}  // namespace brisklume
