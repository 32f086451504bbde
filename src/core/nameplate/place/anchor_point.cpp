/*
 * Finds the pixel of a rectangle, or of the name box, that an anchor stands for. Mirroring swaps
 * the anchor first, so all later steps see the swapped one. Name anchors return early and ignore
 * both the rectangle and the slide; the others take a fixed point, of which a slide then replaces
 * one coordinate.
 */
#include "nameplate/place/anchor_point.hpp"

#include <cmath>

#include "util/saturate.hpp"

namespace brisklume {
namespace {

std::int32_t anchor_centre(std::int32_t a, std::int32_t b) {
  // The sum is widened so that it cannot overflow, and the shift rounds down: -3 and 0 give -2.
  return static_cast<std::int32_t>((std::int64_t{a} + b) >> 1);
}

// floor(fraction x length), saturated; nothing for a fraction that is not a number.
std::int64_t slid_distance(double fraction, std::int64_t length) {
  if (std::isnan(fraction)) return 0;
  return saturate_cast<std::int32_t>(std::floor(fraction * static_cast<double>(length)));
}

}  // namespace

std::uint8_t mirrored_anchor(std::uint8_t anchor) {
  // Top and bottom come before left and have no partner to swap with.
  if (anchor < static_cast<std::uint8_t>(Anchor::left) || anchor >= kAnchorCount) return anchor;
  return anchor ^ 1;  // left/right, top_left/top_right, ... pair as 2k and 2k + 1
}

PlatePoint anchor_point(std::uint8_t anchor, bool slide, double fraction, bool mirrored,
                        const PlateRect& rect, const PlateLayout& layout) {
  if (mirrored) anchor = mirrored_anchor(anchor);
  if (anchor == static_cast<std::uint8_t>(Anchor::name_left) ||
      anchor == static_cast<std::uint8_t>(Anchor::name_right)) {
    const PlateRect name = plate_name_box(layout);
    const std::int32_t middle = name.y0 + frame_words::glyph_height / 2;
    return {anchor == static_cast<std::uint8_t>(Anchor::name_left) ? name.x0 : name.x1, middle};
  }
  const std::int32_t cx = anchor_centre(rect.x0, rect.x1);
  const std::int32_t cy = anchor_centre(rect.y0, rect.y1);
  PlatePoint point{rect.x1, cy};  // right, and any anchor past the ten
  switch (static_cast<Anchor>(anchor)) {
    case Anchor::top:
      point = {cx, rect.y0};
      break;
    case Anchor::bottom:
      point = {cx, rect.y1};
      break;
    case Anchor::left:
      point = {rect.x0, cy};
      break;
    case Anchor::top_left:
      point = {rect.x0, rect.y0};
      break;
    case Anchor::top_right:
      point = {rect.x1, rect.y0};
      break;
    case Anchor::bottom_left:
      point = {rect.x0, rect.y1};
      break;
    case Anchor::bottom_right:
      point = {rect.x1, rect.y1};
      break;
    default:
      break;
  }
  // Only the four edge centres slide; corners come after right and stay fixed.
  if (!slide || anchor > static_cast<std::uint8_t>(Anchor::right)) return point;
  if (anchor <= static_cast<std::uint8_t>(Anchor::bottom)) {
    const std::int64_t along = slid_distance(fraction, std::int64_t{rect.x1} - rect.x0);
    // On x from 10 to 30, a fraction of 0.25 gives 15, or 25 when mirrored. The vertical slide
    // below ignores mirroring, which only exchanges left and right.
    point.x = saturate_cast<std::int32_t>(mirrored ? rect.x1 - along : rect.x0 + along);
  } else {
    const std::int64_t along = slid_distance(fraction, std::int64_t{rect.y1} - rect.y0);
    point.y = saturate_cast<std::int32_t>(rect.y0 + along);
  }
  return point;
}

}  // namespace brisklume
