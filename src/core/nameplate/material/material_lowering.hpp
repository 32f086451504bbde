#pragma once
// Lowering of a checked, typed material graph into a MaterialGraph. Placeholder until lowering
// lands: it gives no graph, so no material is usable yet.
#include <cstdint>
#include <optional>

#include "nameplate/material/material_context.hpp"
#include "nameplate/material/material_graph.hpp"

namespace brisklume {

std::optional<MaterialGraph> lower_material_graph(MaterialContext& context, std::uint32_t output,
                                                  const MaterialSettings& settings);

}  // namespace brisklume
