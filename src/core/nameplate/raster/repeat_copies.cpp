/*
 * Decides how many copies of a sprite to place and where. The count follows from the length, the
 * spacing and the sprite's size, and each copy then takes the middle of its equal share of the
 * edge or route.
 */
#include "nameplate/raster/repeat_copies.hpp"

#include <algorithm>

#include "util/saturate.hpp"

namespace brisklume {

// Right and bottom anchors lie one past the last pixel: a 9 x 5 sprite anchored at the bottom
// gives (4, 5).
PlatePoint sprite_anchor_point(std::int32_t sw, std::int32_t sh, std::uint8_t anchor) {
  switch (anchor) {
    case 0:
      return {sw / 2, 0};  // top
    case 1:
      return {sw / 2, sh};  // bottom
    case 2:
      return {0, sh / 2};  // left
    case 3:
      return {sw, sh / 2};  // right
    case 4:
      return {0, 0};  // top_left
    case 5:
      return {sw, 0};  // top_right
    case 6:
      return {0, sh};  // bottom_left
    case 7:
      return {sw, sh};  // bottom_right
    case 8:
      return {sw, sh / 2};  // name_left: the sprite ends where the name starts
    case 9:
      return {0, sh / 2};  // name_right
    default:
      return {};
  }
}

namespace {

bool repeat_edge_is_vertical(std::uint8_t edge) {
  return edge == 2 || edge == 3;
}

// Bottom and right use the half-open end of the rectangle. With y1 at 40, a bottom-anchored sprite
// 8 high starts at 32 and fills rows 32 to 39.
PlatePoint repeat_edge_point(std::uint8_t edge, const PlateRect& rect, std::int64_t e) {
  switch (edge) {
    case 1:
      return {saturate_cast<std::int32_t>(rect.x0 + e), rect.y1};
    case 2:
      return {rect.x0, saturate_cast<std::int32_t>(rect.y0 + e)};
    case 3:
      return {rect.x1, saturate_cast<std::int32_t>(rect.y0 + e)};
    default:
      return {saturate_cast<std::int32_t>(rect.x0 + e), rect.y0};
  }
}

}  // namespace

void place_repeat_copies(const RepeatSpec& repeat, std::uint8_t edge, const PlateRect& rect,
                         std::int32_t sw, std::int32_t sh, std::uint8_t anchor, const Route* route,
                         std::vector<PlatePoint>& out) {
  out.clear();
  const bool vertical = repeat_edge_is_vertical(edge);
  const std::int64_t extent = std::max<std::int64_t>(
      vertical ? std::int64_t{rect.y1} - rect.y0 : std::int64_t{rect.x1} - rect.x0, 0);
  const std::int64_t size = vertical ? sh : sw;
  const std::int64_t spacing = std::max<std::int64_t>(repeat.spacing, 1);
  const std::int64_t points =
      route != nullptr ? static_cast<std::int64_t>(route->points.size()) : 0;
  // An open route has one step fewer than points; a closed one also counts the step back to its
  // start.
  const std::int64_t travel =
      route == nullptr ? extent : std::max<std::int64_t>(route->closed ? points : points - 1, 0);
  std::int64_t count = extent / spacing;
  // Rounds up so that sprites at least as long as the spacing leave no gap: 100 / 12 gives 8, but
  // 9 copies of size 12 are needed.
  if (size >= spacing && size >= 1) count = std::max(count, ceil_div(travel, size));
  const std::int64_t lo = std::max<std::int64_t>(repeat.min, 1);
  // std::clamp needs hi >= lo, so a minimum above the maximum wins, and there is at least one
  // copy.
  const std::int64_t hi = std::max<std::int64_t>(repeat.max, lo);
  const std::int64_t n = std::clamp(count, lo, hi);
  const PlatePoint pivot = sprite_anchor_point(sw, sh, anchor);
  for (std::int64_t k = 0; k < n; ++k) {
    if (route == nullptr) {
      // An extent of 100 with 4 copies gives 12, 37, 62 and 87.
      const PlatePoint at = repeat_edge_point(edge, rect, (2 * k + 1) * extent / (2 * n));
      out.push_back({at.x - pivot.x, at.y - pivot.y});
      continue;
    }
    // An empty route still yields all n copies, at (0, 0), and the index arithmetic below is never
    // reached with zero points.
    if (points == 0) {
      out.push_back({});
      continue;
    }
    std::int64_t e = (2 * k + 1) * travel / (2 * n);
    e = route->closed ? e % points : std::min(e, points - 1);
    const RoutePoint& point = route->points[static_cast<std::size_t>(e)];
    // Route points are stored without subtracting the anchor point, unlike those of an edge.
    out.push_back({point.x, point.y});
  }
}

}  // namespace brisklume
