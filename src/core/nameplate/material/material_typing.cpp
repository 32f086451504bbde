#include "nameplate/material/material_typing.hpp"

namespace brisklume {

void type_material_nodes(MaterialContext& /*context*/, std::span<const std::uint32_t> /*order*/) {}

}  // namespace brisklume
