#pragma once
// Typing of a linked, ordered material graph: each node's result type and each input's target
// type (what the lowering converts the input's value to). A node is typed only once everything
// that feeds it is; a node that breaks a rule gets one node_typing error at nodes.<id> and stays
// untyped, which silences the nodes downstream of it without issues of their own.
#include <array>
#include <cstdint>
#include <span>

#include "nameplate/material/material_context.hpp"

namespace brisklume {

// Types the context's nodes in `order` (feeders first).
void type_material_nodes(MaterialContext& context, std::span<const std::uint32_t> order);

}  // namespace brisklume
