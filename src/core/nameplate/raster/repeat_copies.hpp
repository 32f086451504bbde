#pragma once
// Where the copies of a repeated sprite stand: spread evenly along one edge of the area, or
// along a route that follows a body's outline, as many as the spacing asks within min..max.
//
//   place_repeat_copies(sprite.repeat, sprite.repeat_edge, area, sw, sh, sprite.anchor,
//                       route ? &*route : nullptr, positions);
//
// Every product is taken in 64 bits; a copy count is at most 255 (RepeatSpec::max).
#include <cstdint>
#include <vector>

#include "nameplate/format/sprite_layer.hpp"
#include "nameplate/material/uniforms/material_uniforms.hpp"
#include "nameplate/place/route.hpp"

namespace brisklume {

// The point of a sw x sh sprite that sits on its anchor (halves truncate); (0, 0) past the ten
// anchors.
PlatePoint sprite_anchor_point(std::int32_t sw, std::int32_t sh, std::uint8_t anchor);

// Replaces `out` with the copies' positions: route points with a route (null: none), else
// points of edge `edge` (top 0, bottom 1, left 2, right 3) less the sprite's anchor point.
void place_repeat_copies(const RepeatSpec& repeat, std::uint8_t edge, const PlateRect& rect,
                         std::int32_t sw, std::int32_t sh, std::uint8_t anchor, const Route* route,
                         std::vector<PlatePoint>& out);

}  // namespace brisklume
