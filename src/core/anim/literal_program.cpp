/*
 * Turns a float, or a JSON boolean (1 or 0) or number, into a Molang program of one constant;
 * other JSON kinds give no program.
 */
#include "anim/literal_program.hpp"

#include "util/float_math.hpp"

namespace brisklume {

MolangProgram literal_program(float value) {
  MolangProgramParts parts;
  parts.nodes.push_back(MolangExpr::make_const(static_cast<double>(value)));
  parts.statements.push_back({MolangStatementKind::kExpr, 0, 0, 0, kMolangNoIndex});
  parts.links.push_back(0);
  parts.top_count = 1;
  // Stays zero although one node is stored: list_animation_expressions leaves out programs whose
  // count is zero.
  parts.node_count = 0;
  parts.single_expression = true;
  return MolangProgram::pack(parts);
}

std::optional<MolangProgram> json_literal_program(JsonValue value) {
  if (const std::optional<bool> flag = value.bool_value()) {
    return literal_program(*flag ? 1.0f : 0.0f);
  }
  if (const std::optional<double> number = value.number_value()) {
    return literal_program(narrow_to_float(*number));
  }
  return std::nullopt;
}

}  // namespace brisklume
