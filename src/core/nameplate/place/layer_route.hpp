#pragma once
// The route of a path layer over its anchor rectangle: a preset edge of the rectangle (or of the
// followed body's shape), or the polyline through the path's anchored points.
//
//   const Route route = layer_route(path, area, layout, body, sprite_w, sprite_h);
//
// Built directly, never cached. A path of no points gives an empty route, one point a single
// point (the path reader keeps paths that lost points).
#include <cstdint>

#include "nameplate/format/body_layer.hpp"
#include "nameplate/format/path_layer.hpp"
#include "nameplate/place/plate_layout.hpp"
#include "nameplate/place/route.hpp"

namespace brisklume {

// `body` is the body layer the rectangle belongs to, or null; its rings and, without art, its
// corners shape a preset route that follows it. The sprite size counts only with a follow.
Route layer_route(const PathSpec& path, const PlateRect& rect, const PlateLayout& layout,
                  const BodyLayer* body, std::uint16_t sprite_w, std::uint16_t sprite_h);

// The ring count and corners of routes around `body` (null: none).
std::uint8_t body_route_rings(const BodyLayer* body);
std::uint32_t body_route_corners(const BodyLayer* body);

}  // namespace brisklume
