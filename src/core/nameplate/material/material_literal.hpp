#pragma once
// Literal numbers of a material, written as a node input or a Constant's "value": a number, or
// an array of 1..4 numbers, each finite with a magnitude of at most kNodeLiteralLimit.
#include <optional>

#include "json/json_value.hpp"
#include "nameplate/material/material_node.hpp"

namespace brisklume {

// The literal, or nothing for any other value.
std::optional<NodeLiteral> read_literal(JsonValue value);

}  // namespace brisklume
