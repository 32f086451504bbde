#pragma once
// Rounded corners of a body's rectangle: radii that overlap are scaled down together (the rule
// CSS uses, in integers), and each row of the rectangle loses the columns its corners cut off.
//
//   const std::uint32_t fitted = fit_corner_radii(corners, rect);
//   const CornerInsets cut = corner_insets(corners, rect, row);   // columns off each end
//
// Radii are packed one byte each: top-left bits 0-7, top-right 8-15, bottom-right 16-23,
// bottom-left 24-31 (CornerRadii::packed).
#include <cstdint>

#include "nameplate/material/uniforms/material_uniforms.hpp"

namespace brisklume {

// A rectangle in 64 bits, for shapes grown past the 32-bit range of PlateRect.
struct WidePlateRect {
  std::int64_t x0 = 0;
  std::int64_t y0 = 0;
  std::int64_t x1 = 0;
  std::int64_t y1 = 0;
};

struct CornerInsets {
  std::int64_t left = 0;
  std::int64_t right = 0;
  bool operator==(const CornerInsets&) const = default;
};

inline std::uint8_t corner_radius(std::uint32_t corners, int corner) {
  return static_cast<std::uint8_t>(corners >> (8 * corner));
}

// The radii scaled by the smallest ratio side length / sum of the radii on that side, when one
// is below 1; unchanged otherwise.
std::uint32_t fit_corner_radii(std::uint32_t corners, const WidePlateRect& rect);

// The columns cut off each end of `row` by the radii fitted to `rect`; none outside the rect.
CornerInsets corner_insets(std::uint32_t corners, const WidePlateRect& rect, std::int64_t row);

}  // namespace brisklume
