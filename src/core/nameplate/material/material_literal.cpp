/*
 * Turns a JSON number or array into a NodeLiteral; each number passes one shared check in
 * literal_number, and one failing element refuses the whole array.
 */
#include "nameplate/material/material_literal.hpp"

#include <cmath>

namespace brisklume {

namespace {

inline constexpr std::size_t kLiteralMaxComponents = 4;

std::optional<double> literal_number(JsonValue value) {
  const std::optional<double> number = value.number_value();
  // isfinite is needed beside the limit: a NaN compares false with kNodeLiteralLimit and would
  // pass.
  if (!number || !std::isfinite(*number) || std::fabs(*number) > kNodeLiteralLimit) {
    return std::nullopt;
  }
  return number;
}

}  // namespace

std::optional<NodeLiteral> read_literal(JsonValue value) {
  NodeLiteral literal;
  if (value.is_number()) {
    const std::optional<double> number = literal_number(value);
    if (!number) return std::nullopt;
    literal.values[0] = *number;
    return literal;
  }
  if (!value.is_array() || value.size() == 0 || value.size() > kLiteralMaxComponents) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < value.size(); ++i) {
    const std::optional<double> number = literal_number(value.at(i));
    if (!number) return std::nullopt;
    literal.values[i] = *number;
  }
  // A bare number returns above and keeps the default count of NodeLiteral.
  literal.components = static_cast<std::uint8_t>(value.size());
  return literal;
}

}  // namespace brisklume
