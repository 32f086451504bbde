#pragma once
// The boundary of a shape as a clockwise walk (x right, y down), and the route along it: the
// whole perimeter, or the top or bottom edge only, each point with the heading of the side it
// lies on.
//
//   const Outline outline = trace_outline(shape);
//   Route route = outline_route(outline, kRouteEdgePerimeter, -2, -2);
//
// The walk starts on the top row's first pixel, goes right along the top, down the right side,
// left along the bottom row and up the left side, stepping between 8-neighbours and never
// listing a pixel twice in a row; it ends on its starting pixel again (a one-pixel shape lists
// its pixel once). A one-row shape is walked there and back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "nameplate/place/route.hpp"
#include "nameplate/place/route_shape.hpp"

namespace brisklume {

struct OutlinePoint {
  std::int64_t x = 0;
  std::int64_t y = 0;
  bool operator==(const OutlinePoint&) const = default;
};

struct Outline {
  std::vector<OutlinePoint> points{};
  std::int64_t min_x = 0;  // of the shape
  std::int64_t max_x = 0;
  std::size_t top_end = 0;     // the last point of the top row
  std::size_t right_end = 0;   // where the bottom row is walked leftwards from
  std::size_t bottom_end = 0;  // the last point of the bottom row
};

// `shape` has at least one row, and no empty row.
Outline trace_outline(const RowSpans& shape);

// The route along the outline's `edge`, every point moved by (dx, dy).
Route outline_route(const Outline& outline, std::uint8_t edge, std::int64_t dx, std::int64_t dy);

}  // namespace brisklume
