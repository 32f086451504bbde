/*
 * Bounds the steps of one run from the program's node table and uses that bound to decide whether
 * an interval can be relied on. Dice calls add the upper end of their count's interval to the node
 * count.
 */
#include "molang/step_bound.hpp"

#include "molang/eval_context.hpp"
#include "molang/function_table.hpp"
#include "util/saturate.hpp"

namespace brisklume {

bool rolls_dice(const MolangExpr& node) {
  if (node.kind != MolangExprKind::kMathCall) return false;
  const auto function = static_cast<MathFunction>(node.op);
  return function == MathFunction::kDieRoll || function == MathFunction::kDieRollInteger;
}

std::optional<std::uint64_t> molang_step_bound(const VariableRanges& source,
                                               const MolangProgram& program) {
  const std::span<const MolangExpr> nodes = program.node_table();
  std::uint64_t steps = nodes.size();
  for (const MolangExpr& node : nodes) {
    if (!rolls_dice(node)) continue;
    const std::span<const MolangIndex> arguments = program.arguments(node);
    // Checked before the first argument is read as the roll count.
    if (arguments.empty()) return std::nullopt;
    const std::optional<Interval> count = interval_eval(source, program, arguments[0]);
    if (!count) return std::nullopt;
    // The evaluator rolls the count saturated to 32 bits, which grows with the count.
    steps += saturate_cast<std::uint32_t>(count->hi);
  }
  return steps;
}

std::optional<Interval> finishing_expression_interval(const VariableRanges& source,
                                                      const MolangProgram& program) {
  const std::optional<std::uint64_t> steps = molang_step_bound(source, program);
  // A bound equal to the limit still passes.
  if (!steps || *steps > kMolangStepsPerEvaluation) return std::nullopt;
  return plain_expression_interval(source, program);
}

}  // namespace brisklume
