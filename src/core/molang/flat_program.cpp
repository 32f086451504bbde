#include "molang/flat_program.hpp"

#include <algorithm>

#include "molang/function_table.hpp"
#include "molang/step_bound.hpp"

namespace brisklume {

namespace {

using Code = MolangFlatOpCode;

bool is_short_circuit(MolangBinaryOp op) {
  return op == MolangBinaryOp::kAnd || op == MolangBinaryOp::kOr;
}

// Lays the tree out in the order the tree walk visits it. `depth_` follows the values on the
// stack below the accumulator; every expression leaves one more there, its value in the
// accumulator. `visits_` counts every node the layout can reach, the nodes handed to the tree
// walk with all their descendants, as the run's step bound; past the per-run budget, or past
// the stack or nesting limits, the layout gives up.
class FlatBuilder {
 public:
  FlatBuilder(const MolangProgramParts& parts, std::vector<MolangFlatOp>& ops)
      : parts_(parts), ops_(ops) {
    ops_.clear();
  }

  // The step bound, or nothing when the layout gave up.
  std::optional<std::uint32_t> build() {
    const MolangStatement& first = parts_.statements[parts_.links[parts_.top_first]];
    if (parts_.single_expression && first.kind == MolangStatementKind::kExpr) {
      const MolangExpr& node = parts_.nodes[first.expr];
      if (node.kind == MolangExprKind::kConst) {
        emit(Code::kConstProgram, 0).constant = node.value();
      } else {
        expression(first.expr);
        emit(Code::kReturn, 0);
      }
    } else {
      for (std::uint32_t i = 0; i < parts_.top_count; ++i) {
        statement(parts_.links[parts_.top_first + i]);
      }
      emit(Code::kReturnZero, 0);
    }
    if (failed_) return std::nullopt;
    return static_cast<std::uint32_t>(visits_);
  }

 private:
  MolangFlatOp& emit(Code code, std::uint32_t steps) {
    ops_.push_back({.code = code, .steps = steps});
    return ops_.back();
  }
  std::uint32_t here() const { return static_cast<std::uint32_t>(ops_.size()); }

  void push() {
    ++depth_;
    if (depth_ > kMolangFlatStackSize) failed_ = true;
  }
  void pop() { --depth_; }

  // Counts a visit; false when the layout has given up.
  bool visit() {
    if (++visits_ > kMolangStepsPerEvaluation) failed_ = true;
    return !failed_;
  }

  // The steps of the rolls of a die_roll or die_roll_integer call, which the bound counts like
  // visits: known only when the count is a constant, else the program keeps the tree walk.
  std::uint32_t count_rolls(const MolangExpr& call) {
    if (!rolls_dice(call) || call.argument_count() == 0) return 0;
    const MolangExpr& count = parts_.nodes[parts_.links[call.first]];
    if (count.kind != MolangExprKind::kConst) {
      failed_ = true;
      return 0;
    }
    const std::uint32_t rolls = molang_die_rolls(count.value());
    visits_ += rolls;
    if (visits_ > kMolangStepsPerEvaluation) failed_ = true;
    return rolls;
  }

  // A leaf whose value needs no visit of another node: where it comes from, and its value or
  // id in `op`.
  static std::optional<MolangFlatSource> leaf_source(const MolangExpr& node, MolangFlatOp& op) {
    switch (node.kind) {
      case MolangExprKind::kConst:
        op.constant = node.value();
        return MolangFlatSource::kConst;
      case MolangExprKind::kStr:  // a visited string literal is 0
        op.constant = 0.0;
        return MolangFlatSource::kConst;
      case MolangExprKind::kQuery:
        op.id = node.name_id;
        return MolangFlatSource::kQuery;
      case MolangExprKind::kVar:
        op.id = node.name_id;
        return MolangFlatSource::kVar;
      default:
        return std::nullopt;
    }
  }

  void expression(MolangIndex index) {
    if (!visit()) return;
    if (++nesting_ > kMolangFlatMaxNesting) {
      failed_ = true;
      return;
    }
    lay_out(index);
    --nesting_;
  }

  void lay_out(MolangIndex index) {
    const MolangExpr& node = parts_.nodes[index];
    MolangFlatOp leaf;
    leaf.steps = 1;
    if (const std::optional<MolangFlatSource> source = leaf_source(node, leaf)) {
      leaf.code = *source == MolangFlatSource::kConst   ? Code::kConst
                  : *source == MolangFlatSource::kQuery ? Code::kQuery
                                                        : Code::kVar;
      ops_.push_back(leaf);
      push();
      return;
    }
    switch (node.kind) {
      case MolangExprKind::kNeg:
      case MolangExprKind::kNot:
        expression(node.operand());
        emit(node.kind == MolangExprKind::kNeg ? Code::kNeg : Code::kNot, 1);
        return;
      case MolangExprKind::kBinary:
        binary(node);
        return;
      case MolangExprKind::kConditional:
        conditional(node);
        return;
      case MolangExprKind::kCoalesce:
        coalesce(index, node);
        return;
      case MolangExprKind::kAssignVar:
      case MolangExprKind::kAssignTemp:
        expression(node.operand());
        emit(node.kind == MolangExprKind::kAssignVar ? Code::kStoreVar : Code::kStoreTemp, 1).id =
            node.name_id;
        return;
      case MolangExprKind::kTemp:
        emit(Code::kTemp, 1).id = node.name_id;
        push();
        return;
      case MolangExprKind::kStrCompare:
        if (!compare_text(node)) hand_to_walk(index);
        return;
      case MolangExprKind::kQueryCall:
        if (!query_call(index, node)) hand_to_walk(index);
        return;
      case MolangExprKind::kMathCall:
        if (node.op >= kMathFunctionCount) {
          hand_to_walk(index);
        } else {
          math_call(node);
        }
        return;
      default:
        hand_to_walk(index);
        return;
    }
  }

  // The tree walk runs the node; its steps are its own, but its visits bound the run.
  void hand_to_walk(MolangIndex index) {
    --visits_;  // counted again below
    count_subtree(index, 0);
    emit(Code::kNode, 0).target = index;
    push();
  }

  void count_subtree(MolangIndex index, std::uint32_t nesting) {
    if (!visit() || nesting > kMolangFlatMaxNesting) {
      failed_ = true;
      return;
    }
    const MolangExpr& node = parts_.nodes[index];
    switch (node.kind) {
      case MolangExprKind::kConst:
      case MolangExprKind::kStr:
      case MolangExprKind::kVar:
      case MolangExprKind::kTemp:
      case MolangExprKind::kQuery:
        return;
      case MolangExprKind::kNeg:
      case MolangExprKind::kNot:
      case MolangExprKind::kAssignVar:
      case MolangExprKind::kAssignTemp:
        count_subtree(node.operand(), nesting + 1);
        return;
      case MolangExprKind::kBinary:
      case MolangExprKind::kStrCompare:
      case MolangExprKind::kCoalesce:
        count_subtree(node.left(), nesting + 1);
        count_subtree(node.right(), nesting + 1);
        return;
      case MolangExprKind::kConditional:
        count_subtree(node.condition(), nesting + 1);
        count_subtree(node.then_branch(), nesting + 1);
        count_subtree(node.else_branch(), nesting + 1);
        return;
      case MolangExprKind::kQueryCall:
      case MolangExprKind::kMathCall:
        for (std::uint32_t i = 0; i < node.argument_count(); ++i) {
          count_subtree(parts_.links[node.first + i], nesting + 1);
        }
        count_rolls(node);
        return;
    }
  }

  // "&&" and "||" skip their right side when the left decides; the others take a leaf right
  // side into their own operation.
  void binary(const MolangExpr& node) {
    expression(node.left());
    if (is_short_circuit(node.binary_op())) {
      const std::size_t skip = ops_.size();
      emit(node.binary_op() == MolangBinaryOp::kAnd ? Code::kAndSkip : Code::kOrSkip, 1);
      pop();
      expression(node.right());
      emit(Code::kTruth, 0);
      ops_[skip].target = here();
      return;
    }
    MolangFlatOp op;
    op.steps = 2;
    if (const std::optional<MolangFlatSource> source =
            leaf_source(parts_.nodes[node.right()], op)) {
      if (!visit()) return;
      op.code = molang_flat_binary_code(node.binary_op(), *source);
      ops_.push_back(op);
      return;
    }
    expression(node.right());
    emit(molang_flat_binary_code(node.binary_op(), MolangFlatSource::kStack), 1);
    pop();
  }

  // A comparison of string literals and plain queries; the others go to the tree walk. Its
  // sides are looked at without a visit.
  bool compare_text(const MolangExpr& node) {
    const MolangExpr& left = parts_.nodes[node.left()];
    const MolangExpr& right = parts_.nodes[node.right()];
    const auto textual = [](const MolangExpr& side) {
      return side.kind == MolangExprKind::kStr || side.kind == MolangExprKind::kQuery;
    };
    if (!textual(left) || !textual(right)) return false;
    MolangFlatOp& op = emit(Code::kCompareText, 1);
    op.aux = static_cast<std::uint8_t>(
        (node.op == 1 ? kMolangFlatTextEqual : 0) |
        (left.kind == MolangExprKind::kQuery ? kMolangFlatTextLeftQuery : 0) |
        (right.kind == MolangExprKind::kQuery ? kMolangFlatTextRightQuery : 0));
    op.id = left.name_id;
    op.target = right.name_id;
    push();
    return true;
  }

  // The numbers among the arguments are laid out in order; string literals are taken from the
  // node by the call, without a visit.
  bool query_call(MolangIndex index, const MolangExpr& node) {
    std::uint32_t numbers = 0;
    for (std::uint32_t i = 0; i < node.argument_count(); ++i) {
      if (parts_.nodes[parts_.links[node.first + i]].kind != MolangExprKind::kStr) ++numbers;
    }
    if (numbers > kMolangFlatMaxCallNumbers) return false;
    for (std::uint32_t i = 0; i < node.argument_count(); ++i) {
      const MolangIndex argument = parts_.links[node.first + i];
      if (parts_.nodes[argument].kind != MolangExprKind::kStr) expression(argument);
    }
    MolangFlatOp& op = emit(Code::kQueryCall, 1);
    op.aux = static_cast<std::uint8_t>(numbers);
    op.id = node.name_id;
    op.target = index;
    if (numbers == 0) {
      push();
    } else {
      for (std::uint32_t i = 1; i < numbers; ++i) pop();
    }
    return true;
  }

  void conditional(const MolangExpr& node) {
    expression(node.condition());
    const std::size_t branch = ops_.size();
    emit(Code::kBranchUnless, 1);
    pop();
    expression(node.then_branch());
    const std::size_t jump = ops_.size();
    emit(Code::kJump, 0);
    pop();
    ops_[branch].target = here();
    expression(node.else_branch());
    ops_[jump].target = here();
  }

  // A query on the left is looked up without a visit; any other left side (but a query call,
  // left to the tree walk) is the value, and the right side is never reached.
  void coalesce(MolangIndex index, const MolangExpr& node) {
    const MolangExpr& left = parts_.nodes[node.left()];
    if (left.kind == MolangExprKind::kQueryCall) {
      hand_to_walk(index);
      return;
    }
    if (left.kind != MolangExprKind::kQuery) {
      const std::size_t start = ops_.size();
      expression(node.left());
      if (start < ops_.size()) ++ops_[start].steps;
      return;
    }
    const std::size_t test = ops_.size();
    MolangFlatOp& op = emit(Code::kCoalesceQuery, 1);
    op.id = left.name_id;
    push();
    pop();
    expression(node.right());
    ops_[test].target = here();
  }

  // The operation takes exactly the values its function reads: arguments the call leaves out
  // are laid out as zeros and evaluated ones past them are dropped, without a step, as the tree
  // walk's argument slots have it. Dice rolls add their steps to the call's.
  void math_call(const MolangExpr& node) {
    const std::uint32_t given = node.argument_count();
    const std::uint32_t evaluated = std::min<std::uint32_t>(given, kMathMaxArguments);
    for (std::uint32_t i = 0; i < evaluated; ++i) expression(parts_.links[node.first + i]);
    const std::uint32_t takes = molang_flat_math_values(static_cast<MathFunction>(node.op));
    for (std::uint32_t i = evaluated; i < takes; ++i) {
      emit(Code::kConst, 0).constant = 0.0;
      push();
    }
    for (std::uint32_t i = takes; i < evaluated; ++i) {
      emit(Code::kPop, 0);
      pop();
    }
    const std::uint32_t rolls = count_rolls(node);
    emit(molang_flat_math_code(static_cast<MathFunction>(node.op)), 1 + rolls).target = given;
    for (std::uint32_t i = 1; i < takes; ++i) pop();
  }

  void statement(MolangIndex index) {
    if (failed_) return;
    if (++nesting_ > kMolangFlatMaxNesting) {
      failed_ = true;
      return;
    }
    lay_out_statement(parts_.statements[index]);
    --nesting_;
  }

  void lay_out_statement(const MolangStatement& statement) {
    switch (statement.kind) {
      case MolangStatementKind::kExpr:
        expression(statement.expr);
        emit(Code::kPop, 0);
        pop();
        return;
      case MolangStatementKind::kReturn:
        expression(statement.expr);
        emit(Code::kReturn, 0);
        pop();
        return;
      case MolangStatementKind::kBlock:
        body(statement);
        return;
      case MolangStatementKind::kIf: {
        expression(statement.expr);
        const std::size_t branch = ops_.size();
        emit(Code::kBranchUnless, 0);
        pop();
        body(statement);
        if (statement.else_statement == kMolangNoIndex) {
          ops_[branch].target = here();
          return;
        }
        const std::size_t jump = ops_.size();
        emit(Code::kJump, 0);
        ops_[branch].target = here();
        this->statement(statement.else_statement);
        ops_[jump].target = here();
        return;
      }
    }
  }

  void body(const MolangStatement& statement) {
    for (std::uint32_t i = 0; i < statement.body_count; ++i) {
      this->statement(parts_.links[statement.body_first + i]);
    }
  }

  const MolangProgramParts& parts_;
  std::vector<MolangFlatOp>& ops_;
  std::uint64_t visits_ = 0;
  std::uint32_t depth_ = 0;
  std::uint32_t nesting_ = 0;
  bool failed_ = false;
};

}  // namespace

bool build_flat_code(const MolangProgramParts& parts, MolangFlatCode& code) {
  const std::optional<std::uint32_t> step_bound = FlatBuilder(parts, code.ops).build();
  code.step_bound = step_bound.value_or(0);
  return step_bound.has_value();
}

std::optional<MolangFlatCode> build_flat_code(const MolangProgramParts& parts) {
  MolangFlatCode code;
  if (!build_flat_code(parts, code)) return std::nullopt;
  return code;
}

}  // namespace brisklume
