/*
 * Works out how many columns rounded corners take off each end of one row of a rectangle.
 * corner_insets fits the packed radii to the rectangle, measures the row's distance from the top
 * and bottom edge, and turns each distance into a cut with rounded_corner_cut. The fitting has to
 * come first, since it keeps two corners on one side from claiming the same row.
 */
#include "nameplate/place/corner_radii.hpp"

#include <algorithm>
#include <cmath>

namespace brisklume {
namespace {

enum CornerSlotIndex : int {
  kCornerTopLeft = 0,
  kCornerTopRight = 1,
  kCornerBottomRight = 2,
  kCornerBottomLeft = 3
};

// How far a corner of radius r cuts into the row d rows from its edge.
std::int64_t rounded_corner_cut(std::int64_t radius, std::int64_t rows_from_edge) {
  // The unsigned compare turns a negative distance into a huge one, so a row outside the rectangle
  // is not cut on that side. It also catches radius 0.
  if (static_cast<std::uint64_t>(rows_from_edge) >= static_cast<std::uint64_t>(radius)) return 0;
  const double r = static_cast<double>(radius);
  // Distance from the arc's centre to the middle of the row. Radius 4 in row 0 gives 3.5, the
  // square root of 3.75 rounds to 2, and the cut is 4 - 2 = 2; row 1 loses 1 column and row 2
  // none.
  const double off = r - static_cast<double>(rows_from_edge) - 0.5;
  // std::sqrt is correctly rounded, so the cut is the same on every platform.
  return radius - static_cast<std::int64_t>(std::round(std::sqrt(r * r - off * off)));
}

}  // namespace

std::uint32_t fit_corner_radii(std::uint32_t corners, const WidePlateRect& rect) {
  const std::int64_t width = std::max<std::int64_t>(rect.x1 - rect.x0, 0);
  const std::int64_t height = std::max<std::int64_t>(rect.y1 - rect.y0, 0);
  const auto r = [corners](int corner) { return std::int64_t{corner_radius(corners, corner)}; };
  const std::int64_t sides[4][2] = {{width, r(kCornerTopLeft) + r(kCornerTopRight)},
                                    {width, r(kCornerBottomLeft) + r(kCornerBottomRight)},
                                    {height, r(kCornerTopLeft) + r(kCornerBottomLeft)},
                                    {height, r(kCornerTopRight) + r(kCornerBottomRight)}};
  // The ratio is kept as a fraction and starts at 1/1, so only a side shorter than its two radii
  // lowers it. Four radii of 8 on a 10 by 20 rectangle give 10/16, and each radius becomes 8 * 10
  // / 16 = 5.
  std::int64_t num = 1;
  std::int64_t den = 1;
  bool scaled = false;
  for (const auto& [length, sum] : sides) {
    // length / sum < num / den, both sides positive.
    if (sum != 0 && length * den < num * sum) {
      num = length;
      den = sum;
      scaled = true;
    }
  }
  if (!scaled) return corners;
  std::uint32_t fitted = 0;
  for (int corner = 0; corner < 4; ++corner) {
    // The division rounds down, so two fitted radii never add up to more than their side.
    const std::int64_t radius = std::min<std::int64_t>(r(corner) * num / den, 255);
    fitted |= static_cast<std::uint32_t>(radius) << (8 * corner);
  }
  return fitted;
}

CornerInsets corner_insets(std::uint32_t corners, const WidePlateRect& rect, std::int64_t row) {
  const std::uint32_t fitted = fit_corner_radii(corners, rect);
  const std::int64_t from_top = row - rect.y0;
  const std::int64_t from_bottom = rect.y1 - 1 - row;
  const auto cut = [fitted](int corner, std::int64_t rows) {
    return rounded_corner_cut(corner_radius(fitted, corner), rows);
  };
  // The fitted radii of one side share its height, so inside the rectangle at most one of the two
  // cuts is above 0 and the maximum picks it.
  return {std::max(cut(kCornerTopLeft, from_top), cut(kCornerBottomLeft, from_bottom)),
          std::max(cut(kCornerTopRight, from_top), cut(kCornerBottomRight, from_bottom))};
}

}  // namespace brisklume
