#include "molang/direct_code.hpp"

#include <utility>

#include "molang/eval.hpp"

namespace brisklume {

namespace {

using Source = MolangDirectSource;
using Code = MolangFlatOpCode;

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

template <MathFunction kFunction>
double math(const MolangDirectNode& node, MolangEvalContext& context) {
  constexpr std::uint32_t kValues = molang_flat_math_values(kFunction);
  MathArguments args{};
  for (std::uint32_t i = 0; i < kValues; ++i) args[i] = value_of(node, node.operands[i], context);
  return math_call_value(context, kFunction, args, node.given);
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

template <std::size_t... kIndex>
constexpr auto math_functions(std::index_sequence<kIndex...>) {
  return std::array<MolangDirectFunction, sizeof...(kIndex)>{
      &math<static_cast<MathFunction>(kIndex)>...};
}
constexpr auto kMathFunctionsByCode =
    math_functions(std::make_index_sequence<kMathFunctionCount>());

constexpr std::size_t kFirstMathCode =
    static_cast<std::size_t>(Code::kBinaryFirst) + 4 * kMolangFlatBinaryOpCount;

// Replays the flat operations on a stack of operands instead of values: every operation that
// works a value out becomes a node whose operands are the values it took. While building, a
// node operand holds the node's own index; it becomes relative when its parent is made.
class DirectBuilder {
 public:
  std::optional<MolangDirectCode> build(std::span<const MolangFlatOp> ops) {
    for (const MolangFlatOp& op : ops) {
      code_.steps += op.steps;
      if (op.code == Code::kReturn) return finish();
      if (!replay(op)) return std::nullopt;
    }
    return std::nullopt;
  }

 private:
  // An operand on the stack; the value below the first one pushed stands for nothing.
  struct Value {
    MolangDirectOperand operand;
    bool exists = true;
  };

  bool replay(const MolangFlatOp& op) {
    switch (op.code) {
      case Code::kConst:
        return push_leaf({.source = Source::kConst, .constant = op.constant});
      case Code::kQuery:
        return push_leaf({.source = Source::kQuery, .id = op.id});
      case Code::kVar:
        return push_leaf({.source = Source::kVar, .id = op.id});
      case Code::kNeg:
      case Code::kNot: {
        if (!acc_.exists) return false;
        const auto& functions = op.code == Code::kNeg ? kNegateFunctions : kNotFunctions;
        MolangDirectNode node{.function = functions[static_cast<std::size_t>(acc_.operand.source)]};
        return make_node(node, {&acc_, 1});
      }
      case Code::kPop:
        // Only a leaf is dropped: a dropped node would not be worked out, and could have
        // drawn a random number.
        if (!acc_.exists || acc_.operand.source == Source::kNode || stack_.empty()) return false;
        acc_ = stack_.back();
        stack_.pop_back();
        return true;
      default:
        break;
    }
    const auto code = static_cast<std::size_t>(op.code);
    if (code >= kFirstMathCode && code < kMolangFlatOpCodeCount) return math_call(op);
    if (code >= static_cast<std::size_t>(Code::kBinaryFirst) && code < kFirstMathCode) {
      return binary_operation(op);
    }
    return false;
  }

  bool push_leaf(const MolangDirectOperand& operand) {
    stack_.push_back(acc_);
    acc_ = {operand};
    return true;
  }

  bool pop(Value& value) {
    if (stack_.empty() || !stack_.back().exists) return false;
    value = stack_.back();
    stack_.pop_back();
    return true;
  }

  bool binary_operation(const MolangFlatOp& op) {
    const std::size_t offset =
        static_cast<std::size_t>(op.code) - static_cast<std::size_t>(Code::kBinaryFirst);
    const auto right_source = static_cast<MolangFlatSource>(offset % 4);
    Value sides[2];
    if (right_source == MolangFlatSource::kStack) {
      if (!pop(sides[0])) return false;
      sides[1] = acc_;
    } else {
      sides[0] = acc_;
      sides[1].operand =
          right_source == MolangFlatSource::kConst
              ? MolangDirectOperand{.source = Source::kConst, .constant = op.constant}
          : right_source == MolangFlatSource::kQuery
              ? MolangDirectOperand{.source = Source::kQuery, .id = op.id}
              : MolangDirectOperand{.source = Source::kVar, .id = op.id};
    }
    if (!sides[0].exists || !sides[1].exists) return false;
    MolangDirectNode node{.function = kBinaryFunctions[binary_index(
                              offset / 4, sides[0].operand.source, sides[1].operand.source)]};
    return make_node(node, sides);
  }

  bool math_call(const MolangFlatOp& op) {
    const auto function =
        static_cast<MathFunction>(static_cast<std::size_t>(op.code) - kFirstMathCode);
    const std::uint32_t takes = molang_flat_math_values(function);
    Value values[kMathMaxArguments];
    values[takes - 1] = acc_;
    if (!acc_.exists) return false;
    for (std::uint32_t i = takes - 1; i > 0; --i) {
      if (!pop(values[i - 1])) return false;
    }
    MolangDirectNode node{.function = kMathFunctionsByCode[static_cast<std::size_t>(function)],
                          .given = op.target};
    return make_node(node, {values, takes});
  }

  // Adds the node with the given operands and makes it the accumulator.
  bool make_node(MolangDirectNode& node, std::span<const Value> operands) {
    if (code_.nodes.size() == kMolangDirectMaxNodes) return false;
    const auto index = static_cast<std::int32_t>(code_.nodes.size());
    for (std::size_t i = 0; i < operands.size(); ++i) {
      node.operands[i] = operands[i].operand;
      if (node.operands[i].source == Source::kNode) node.operands[i].node -= index;
    }
    code_.nodes.push_back(node);
    acc_ = {{.source = Source::kNode, .node = index}};
    return true;
  }

  // The program's value is the accumulator; only a worked-out value makes a direct form.
  std::optional<MolangDirectCode> finish() {
    if (code_.nodes.size() > 4 || !acc_.exists || acc_.operand.source != Source::kNode ||
        acc_.operand.node + 1 != static_cast<std::int32_t>(code_.nodes.size())) {
      return std::nullopt;
    }
    return std::move(code_);
  }

  MolangDirectCode code_;
  std::vector<Value> stack_;
  Value acc_{.operand = {}, .exists = false};
};

}  // namespace

std::optional<MolangDirectCode> build_direct_code(std::span<const MolangFlatOp> ops) {
  return DirectBuilder().build(ops);
}

}  // namespace brisklume
