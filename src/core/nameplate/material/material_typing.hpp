#pragma once
// Typing of a linked, ordered material graph: each node's result type and each input's target
// type. Placeholder until typing lands: it leaves every node untyped and reports nothing.
#include <cstdint>
#include <span>

#include "nameplate/material/material_context.hpp"

namespace brisklume {

// Types the context's nodes in `order` (feeders first).
void type_material_nodes(MaterialContext& context, std::span<const std::uint32_t> order);

}  // namespace brisklume
