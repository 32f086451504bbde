/*
 * Builds keyframe values and notes on them what sampling may skip. Three programs are moved in and
 * each is tested for being a lone constant; the one-program overload copies its program to all
 * three axes through the first overload, then decides whether a single run can serve them.
 */
#include <utility>

#include "animation/animation.hpp"
#include "util/float_math.hpp"

namespace brisklume {

namespace {

// The value a run of the program gives without a step, when it is a lone constant.
std::optional<float> constant_of(const MolangProgram& program) {
  if (!program.single_expression()) return std::nullopt;
  const MolangStatement& first = program.statement(program.statements().front());
  if (first.kind != MolangStatementKind::kExpr) return std::nullopt;
  const MolangExpr& node = program.node(first.expr);
  if (node.kind != MolangExprKind::kConst) return std::nullopt;
  return narrow_to_float(node.value());
}

bool writes_nothing(const MolangProgram& program) {
  for (const MolangExpr& node : program.node_table()) {
    if (node.kind == MolangExprKind::kAssignVar || node.kind == MolangExprKind::kAssignTemp) {
      return false;
    }
  }
  return true;
}

}  // namespace

KeyframeValue make_keyframe_value(MolangProgram x, MolangProgram y, MolangProgram z) {
  KeyframeValue value;
  value.components = {std::move(x), std::move(y), std::move(z)};
  const std::optional<float> cx = constant_of(value.components[0]);
  const std::optional<float> cy = constant_of(value.components[1]);
  const std::optional<float> cz = constant_of(value.components[2]);
  // One axis that is not a lone constant leaves the whole array unset.
  if (cx && cy && cz) value.constants = std::array<float, 3>{*cx, *cy, *cz};
  return value;
}

KeyframeValue make_keyframe_value(const MolangProgram& all) {
  KeyframeValue value = make_keyframe_value(all, all, all);
  // A program that assigns could give each axis a different result, so it must run three times.
  value.one_pure_program = !value.constants && writes_nothing(all);
  return value;
}

}  // namespace brisklume
