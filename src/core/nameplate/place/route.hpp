#pragma once
// Pixel routes: ordered pixel positions that a sprite, the badge or a path walker is placed on or
// travels along, with a heading per step. A route comes from the shape of a body (a rectangle
// with rounded corners, grown by one pixel per ring), seen from outside it, on its outline or
// inside it, along its top, its bottom or its whole perimeter; or from a polyline through points.
//
//   const Route route = compute_route(RouteKey{.x0 = 0, .y0 = 0, .x1 = 40, .y1 = 10,
//                                              .sprite_w = 5, .sprite_h = 5, .follow = 1});
//   const NearestRoutePoint at = nearest_route_point(route, PlatePoint{20, -4});
//
// Coordinates are plate pixels (x right, y down). Points are stored in 16 bits, saturated. The
// placement code looks routes up through a RouteCache (route_cache.hpp); everything else builds
// them directly. A key whose rectangle or line spans more than kMostRouteSpan pixels is a fault:
// layouts lie inside the plate canvas, so no caller comes near it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace brisklume {

// The longest side of a route's rectangle and the longest straight piece of a polyline.
inline constexpr std::int64_t kMostRouteSpan = 8192;

// RouteKey::follow: the three relations to a shape (any value from 3 to 254 acts as inside), or
// a plain rectangle.
inline constexpr std::uint8_t kRouteOutside = 0;
inline constexpr std::uint8_t kRouteLine = 1;
inline constexpr std::uint8_t kRouteInside = 2;
inline constexpr std::uint8_t kRouteNoFollow = 255;

// RouteKey::edge. Other values act as the perimeter for shapes and as the top for rectangles.
inline constexpr std::uint8_t kRouteEdgeTop = 0;
inline constexpr std::uint8_t kRouteEdgeBottom = 1;
inline constexpr std::uint8_t kRouteEdgePerimeter = 2;

// Route::headings.
inline constexpr std::uint8_t kHeadingRight = 0;
inline constexpr std::uint8_t kHeadingLeft = 1;
inline constexpr std::uint8_t kHeadingUp = 2;
inline constexpr std::uint8_t kHeadingDown = 3;

// The owner of the badge's routes.
inline constexpr std::uint8_t kRouteOwnerBadge = 255;

// Everything a route depends on; equal keys give equal routes.
struct RouteKey {
  std::int32_t x0 = 0;  // the shape's rectangle, half-open
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  std::uint32_t corners = 0;   // radii: top-left bits 0-7, top-right, bottom-right, bottom-left
  std::uint16_t sprite_w = 0;  // what travels the route; 0 acts as 1
  std::uint16_t sprite_h = 0;
  std::uint8_t owner = 0;  // separates cache entries only: the sprite layer, or the badge
  std::uint8_t rings = 0;
  std::uint8_t follow = kRouteNoFollow;
  std::uint8_t edge = kRouteEdgePerimeter;
  bool operator==(const RouteKey&) const = default;
};

struct RoutePoint {
  std::int16_t x = 0;
  std::int16_t y = 0;
  bool operator==(const RoutePoint&) const = default;
};

// A point of the plate before it is stored in a route.
struct PlatePoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PlatePoint&) const = default;
};

struct Route {
  std::vector<RoutePoint> points{};
  // headings[i] is the step from point i to the next: one per point on a closed route, one fewer
  // on an open one.
  std::vector<std::uint8_t> headings{};
  // 0, then every vertex where a straight piece ends; [0] for a closed outline, [0, last] for an
  // open one.
  std::vector<std::uint32_t> segment_ends{};
  std::uint16_t sprite_w = 0;  // the key's for shape routes, 0 for rectangles and polylines
  std::uint16_t sprite_h = 0;
  bool closed = false;
  bool operator==(const Route&) const = default;
};

RoutePoint saturated_route_point(std::int64_t x, std::int64_t y);

// One point, no headings.
Route point_route(PlatePoint at);

// Appends the straight steps from `from` (already on the route) to `to`, each with its heading;
// nothing when they are equal.
void append_line(Route& route, PlatePoint from, PlatePoint to);

// The polyline through the points; a closed one returns to its first point without listing it
// twice. No points: an empty route.
Route polyline_route(std::span<const PlatePoint> points, bool closed);

Route compute_route(const RouteKey& key);

struct NearestRoutePoint {
  PlatePoint point{};
  std::size_t index = 0;
};

// The point on which a sprite of the route's size stands closest to `anchor` (measured from the
// sprite's centre); on a tie the smaller y, then the earlier point. (0, 0) for an empty route.
NearestRoutePoint nearest_route_point(const Route& route, PlatePoint anchor);

}  // namespace brisklume
