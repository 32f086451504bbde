#include "nameplate/material/material_lowering.hpp"

namespace brisklume {

std::optional<MaterialGraph> lower_material_graph(MaterialContext& /*context*/,
                                                  std::uint32_t /*output*/,
                                                  const MaterialSettings& /*settings*/) {
  return std::nullopt;
}

}  // namespace brisklume
