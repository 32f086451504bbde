#pragma once
// The program an animation or controller reader builds for a Molang value written as a JSON
// number or boolean instead of text. It differs from a compiled "1.5" in one way that matters:
// its node count is 0, which is how listings of an asset's expressions tell written constants
// apart from compiled text. It takes no serial from the names.
#include <optional>

#include "json/json_value.hpp"
#include "molang/program.hpp"

namespace brisklume {

// One Expr statement holding Const `value` widened to 64 bits; no ids, no randomness, serial 0,
// node count 0, single expression.
MolangProgram literal_program(float value);

// The literal of a JSON number (rounded to 32-bit float precision, integers through a 64-bit
// float first) or boolean (1 or 0); nothing for any other kind.
std::optional<MolangProgram> json_literal_program(JsonValue value);

}  // namespace brisklume
