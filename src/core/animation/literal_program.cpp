/*
 * Builds constant programs directly from JSON numbers and booleans, without compiling any text.
 */
#include "animation/literal_program.hpp"

#include "util/float_math.hpp"

namespace brisklume {

MolangProgram literal_program(float value) {
  // Widening is exact, so the float's rounding stays: 0.1f is held as about 0.10000000149.
  return MolangProgram::constant(static_cast<double>(value), /*node_count=*/0);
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
