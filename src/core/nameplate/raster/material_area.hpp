#pragma once
// Where a material layer draws: over the plate background when it names no target, else over its
// area entry, widened by the material's margins on each side.
//
//   const PlateRect& area = material_area(layout.background, rects, layer, index);
//   const PlateRect region = material_region(area, graph);
#include <cstddef>

#include "nameplate/format/nameplate_layer.hpp"
#include "nameplate/material/material_graph.hpp"
#include "nameplate/place/body_rects.hpp"

namespace brisklume {

const PlateRect& material_area(const PlateRect& background, const BodyRects& rects,
                               const NameplateLayer& layer, std::size_t index);

// The area grown by the margins, each edge saturated to 32 bits.
PlateRect material_region(const PlateRect& area, const MaterialGraph& graph);

}  // namespace brisklume
