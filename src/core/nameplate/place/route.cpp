/*
 * Turns a RouteKey or a list of points into the ordered pixels a sprite travels, and finds the
 * pixel of a route nearest to an anchor. compute_route bounds the key's spans, then either draws
 * the rectangle's own lines through polyline_route or has the outline code trace the key's shape.
 * Polylines start from point_route and grow by append_line, which adds one heading with each
 * point, so an open route has one heading fewer than points.
 */
#include "nameplate/place/route.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "nameplate/place/route_outline.hpp"
#include "nameplate/place/route_shape.hpp"
#include "util/fault.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

// Follow 255: the rectangle's own lines, x1 and y1 on the route.
Route plain_rectangle_route(const RouteKey& key) {
  if (key.edge == kRouteEdgePerimeter) {
    const std::array<PlatePoint, 4> corners = {
        PlatePoint{key.x0, key.y0}, {key.x1, key.y0}, {key.x1, key.y1}, {key.x0, key.y1}};
    return polyline_route(corners, true);
  }
  const std::int32_t y = key.edge == kRouteEdgeBottom ? key.y1 : key.y0;
  const std::array<PlatePoint, 2> ends = {PlatePoint{key.x0, y}, {key.x1, y}};
  return polyline_route(ends, false);
}

Route follow_shape_route(const RouteKey& key) {
  const RowSpans shape = route_key_shape(key);
  // A shape without rows still gives one point to stand on; that route keeps sprite size 0.
  if (shape.rows() == 0) return point_route({key.x0, key.y0});
  const std::int64_t width = std::max<std::int64_t>(key.sprite_w, 1);
  const std::int64_t height = std::max<std::int64_t>(key.sprite_h, 1);
  Route route;
  if (key.follow == kRouteLine) {
    // The sprite's top-left corner, so that the sprite is centred on the outline pixel.
    route = outline_route(trace_outline(shape), key.edge, -(width / 2), -(height / 2));
  } else if (key.follow == kRouteOutside) {
    // No offset here: these rows already hold top-left positions of the sprite.
    route = outline_route(trace_outline(outside_rows(shape, width, height)), key.edge, 0, 0);
  } else {
    // A sprite 7 wide of which a box of 3 fitted moves by (3 - 7) / 2 = -2 and sticks out 2 pixels
    // on either side of the box.
    const InsideRows inside = inside_rows(shape, width, height);
    // Centres the part of the sprite that fitted on the box's positions.
    route = outline_route(trace_outline(inside.rows), key.edge, (inside.box_w - width) / 2,
                          (inside.box_h - height) / 2);
  }
  route.sprite_w = key.sprite_w;
  route.sprite_h = key.sprite_h;
  return route;
}

// Saturates because an anchor near the 32-bit limits gives a doubled difference around 2^32, whose
// square does not fit 64 bits.
std::int64_t squared_route_distance(std::int64_t d) {
  return saturating_mul(d, d);
}

}  // namespace

RoutePoint saturated_route_point(std::int64_t x, std::int64_t y) {
  return {saturate_cast<std::int16_t>(x), saturate_cast<std::int16_t>(y)};
}

Route point_route(PlatePoint at) {
  Route route;
  route.points.push_back(saturated_route_point(at.x, at.y));
  route.segment_ends.push_back(0);
  return route;
}

// Takes as many steps as the longer axis has pixels, so neighbouring points touch and the last
// lands exactly on `to`. From (0, 0) to (4, 2) it adds (1, 0), (2, 1), (3, 1) and (4, 2), all
// heading right; an exact diagonal also takes the horizontal heading.
void append_line(Route& route, PlatePoint from, PlatePoint to) {
  const std::int64_t dx = std::int64_t{to.x} - from.x;
  const std::int64_t dy = std::int64_t{to.y} - from.y;
  const std::int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
  if (steps == 0) return;
  check(steps <= kMostRouteSpan, "route line longer than kMostRouteSpan");
  std::uint8_t heading = 0;
  if (std::llabs(dx) >= std::llabs(dy)) {
    heading = dx <= 0 ? kHeadingLeft : kHeadingRight;
  } else {
    heading = dy > 0 ? kHeadingDown : kHeadingUp;
  }
  for (std::int64_t i = 1; i <= steps; ++i) {
    route.points.push_back(saturated_route_point(from.x + dx * i / steps, from.y + dy * i / steps));
    route.headings.push_back(heading);
  }
}

Route polyline_route(std::span<const PlatePoint> points, bool closed) {
  if (points.empty()) return Route{};
  Route route = point_route(points[0]);
  for (std::size_t i = 1; i < points.size(); ++i) {
    append_line(route, points[i - 1], points[i]);
    // The vertex is the point just appended: (0, 0), (3, 0), (3, 2) gives 0, 3, 5. A repeated
    // input point adds no pixel but lists its index again.
    route.segment_ends.push_back(static_cast<std::uint32_t>(route.points.size() - 1));
  }
  if (closed && points.size() > 1) {
    const std::size_t before = route.points.size();
    append_line(route, points.back(), points[0]);
    if (route.points.size() > before) {
      // The first point again; its step's heading stays, one heading per point.
      route.points.pop_back();
      route.closed = true;
    }
  }
  return route;
}

Route compute_route(const RouteKey& key) {
  // Widened before subtracting, since the difference of two 32-bit coordinates can overflow 32
  // bits.
  const std::int64_t width = std::int64_t{key.x1} - key.x0;
  const std::int64_t height = std::int64_t{key.y1} - key.y0;
  check(width <= kMostRouteSpan && height <= kMostRouteSpan,
        "route rectangle wider than kMostRouteSpan");
  return key.follow == kRouteNoFollow ? plain_rectangle_route(key) : follow_shape_route(key);
}

NearestRoutePoint nearest_route_point(const Route& route, PlatePoint anchor) {
  NearestRoutePoint nearest;
  std::int64_t best = 0;
  for (std::size_t i = 0; i < route.points.size(); ++i) {
    const RoutePoint p = route.points[i];
    // In half pixels, from the centre of a sprite standing on the point.
    const std::int64_t dx = 2 * std::int64_t{p.x} + route.sprite_w - 2 * std::int64_t{anchor.x};
    const std::int64_t dy = 2 * std::int64_t{p.y} + route.sprite_h - 2 * std::int64_t{anchor.y};
    const std::int64_t distance =
        saturating_add(squared_route_distance(dx), squared_route_distance(dy));
    // The first point is taken unconditionally because `best` holds no distance yet; later full
    // ties keep the earlier index.
    if (i == 0 || distance < best || (distance == best && p.y < nearest.point.y)) {
      best = distance;
      nearest = {{p.x, p.y}, i};
    }
  }
  return nearest;
}

}  // namespace brisklume
