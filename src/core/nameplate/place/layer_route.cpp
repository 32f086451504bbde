/*
 * Turns a path layer's description into a route over its anchor rectangle. A list of points is
 * anchored one by one and joined into a polyline; a preset is packed into a RouteKey and computed
 * from that. The two body helpers supply the key's ring count and corners.
 */
#include "nameplate/place/layer_route.hpp"

#include <algorithm>
#include <variant>
#include <vector>

#include "nameplate/place/anchor_point.hpp"
#include "util/saturate.hpp"

namespace brisklume {

std::uint8_t body_route_rings(const BodyLayer* body) {
  if (body == nullptr) return 0;
  // The key holds the count in one byte, so 300 rings count as 255 instead of wrapping to 44.
  return static_cast<std::uint8_t>(std::min<std::size_t>(body->rings.size(), 255));
}

std::uint32_t body_route_corners(const BodyLayer* body) {
  // A body drawn with art has its packed corners left out, which gives the same 0 as no body.
  if (body == nullptr || body->art.mode != BodyArtMode::none) return 0;
  return body->corners.packed();
}

Route layer_route(const PathSpec& path, const PlateRect& rect, const PlateLayout& layout,
                  const BodyLayer* body, std::uint16_t sprite_w, std::uint16_t sprite_h) {
  if (const auto* points = std::get_if<std::vector<PathPoint>>(&path.route)) {
    std::vector<PlatePoint> anchored;
    anchored.reserve(points->size());
    for (const PathPoint& point : *points) {
      // Each point is resolved against the rectangle on its own, then moved by its offset in 64
      // bits and clamped.
      const PlatePoint at = anchor_point(point.anchor, false, 0.0, false, rect, layout);
      anchored.push_back({saturate_cast<std::int32_t>(std::int64_t{at.x} + point.offset_x),
                          saturate_cast<std::int32_t>(std::int64_t{at.y} + point.offset_y)});
    }
    return polyline_route(anchored, false);
  }
  RouteKey key{.x0 = rect.x0, .y0 = rect.y0, .x1 = rect.x1, .y1 = rect.y1};
  key.follow = static_cast<std::uint8_t>(path.follow);
  key.edge = static_cast<std::uint8_t>(std::get<PathPreset>(path.route));
  // Without a follow these fields keep their defaults, so neither the sprite's size nor the body's
  // shape affects the route.
  if (key.follow != kRouteNoFollow) {
    key.sprite_w = sprite_w;
    key.sprite_h = sprite_h;
    key.rings = body_route_rings(body);
    key.corners = body_route_corners(body);
  }
  return compute_route(key);
}

}  // namespace brisklume
