/*
 * Picks the rectangle a material layer covers, then widens it by the graph's margins.
 */
#include "nameplate/raster/material_area.hpp"

#include "util/saturate.hpp"

namespace brisklume {

// Without a target the result is `background` itself, by reference, so the caller's layout must
// outlive it.
const PlateRect& material_area(const PlateRect& background, const BodyRects& rects,
                               const NameplateLayer& layer, std::size_t index) {
  return layer.of.kind == LayerTargetKind::none ? background : layer_area(rects, index);
}

PlateRect material_region(const PlateRect& area, const MaterialGraph& graph) {
  // The margins run left, top, right, bottom; x0 10 with a left margin of 4 gives 6.
  const auto& m = graph.margins;
  return {saturate_cast<std::int32_t>(std::int64_t{area.x0} - m[0]),
          saturate_cast<std::int32_t>(std::int64_t{area.y0} - m[1]),
          saturate_cast<std::int32_t>(std::int64_t{area.x1} + m[2]),
          saturate_cast<std::int32_t>(std::int64_t{area.y1} + m[3])};
}

}  // namespace brisklume
