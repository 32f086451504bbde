/*
 * Works out the boxes that layers are placed against: a body's own rectangle, grown from the name
 * box or the background, and the text box around the lines and the badge. A body's edges are
 * computed wide and narrowed last, so large paddings saturate instead of wrapping. Looking up a
 * layer's area falls back on the text box for an index past the list.
 */
#include "nameplate/place/body_rects.hpp"

#include <algorithm>

#include "nameplate/place/corner_radii.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

PlateRect narrow_plate_rect(const WidePlateRect& rect) {
  return {saturate_cast<std::int32_t>(rect.x0), saturate_cast<std::int32_t>(rect.y0),
          saturate_cast<std::int32_t>(rect.x1), saturate_cast<std::int32_t>(rect.y1)};
}

bool plate_rect_empty(const PlateRect& rect) {
  return rect.x1 <= rect.x0 || rect.y1 <= rect.y0;
}

PlateRect plate_rect_union(const PlateRect& a, const PlateRect& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The widest the art needs: both caps and the centre piece.
std::int64_t body_art_width(const BodyArt& art) {
  if (art.mode == BodyArtMode::none) return 0;
  const std::int64_t right = art.mode == BodyArtMode::mirrored ? art.left : art.right;
  // A centre that runs backwards counts as 0, so it cannot shrink the sum of the caps. The
  // repeated segment adds nothing, because it fills whatever width is left.
  const std::int64_t centre =
      art.center ? std::max<std::int64_t>(std::int64_t{art.center->end} - art.center->start, 0) : 0;
  return std::int64_t{art.left} + right + centre;
}

// Beyond these the badge box's far edges leave the 32-bit range.
constexpr std::int64_t kMostBadgeBoxX = 2147483638;
constexpr std::int64_t kMostBadgeBoxY = 2147483639;

}  // namespace

PlateRect body_layer_rect(const NameplateLayer& layer, const BodyLayer& body,
                          const PlateLayout& layout) {
  WidePlateRect rect;
  if (layer.of.kind == LayerTargetKind::name) {
    const PlateRect name = plate_name_box(layout);
    rect = {name.x0, name.y0, name.x1, name.y1};
  } else {
    const PlateRect& bg = layout.background;
    rect = {std::int64_t{bg.x0} + 1, std::int64_t{bg.y0} + 1, bg.x1, std::int64_t{bg.y1} - 1};
  }
  rect.x0 -= body.padding.left;
  rect.y0 -= body.padding.top;
  rect.x1 += body.padding.right;
  rect.y1 += body.padding.bottom;
  // The least width is compared with the padded box, so padding counts towards it.
  const std::int64_t least = std::max<std::int64_t>(body.min_width, body_art_width(body.art));
  if (rect.x1 - rect.x0 < least) {
    // Both edges are measured from the old left edge. A box from 10 to 30 with a least width of 25
    // has half = 2 and becomes 8 to 33, the odd pixel going to the right.
    const std::int64_t half = (least - (rect.x1 - rect.x0)) / 2;  // positive: floor
    const std::int64_t x0 = rect.x0;
    rect.x0 = x0 - half;
    rect.x1 = x0 + least - half;
  }
  return narrow_plate_rect(rect);
}

PlateRect plate_text_rect(const PlateLayout& layout) {
  PlateRect text = layout.line[0];
  const std::size_t lines = std::min<std::size_t>(layout.line_count, layout.line.size());
  for (std::size_t i = 1; i < lines; ++i) {
    const PlateRect& line = layout.line[i];
    // Empty boxes stay out of the union, since their coordinates would still stretch it.
    if (plate_rect_empty(text)) {
      text = line;
    } else if (!plate_rect_empty(line)) {
      text = plate_rect_union(text, line);
    }
  }
  // A badge too far out is left out of the text box, and its box is never computed.
  if (layout.badge == kPlateBadgeOn && layout.badge_x <= kMostBadgeBoxX &&
      layout.badge_y <= kMostBadgeBoxY) {
    const PlateRect badge = plate_badge_box(layout);
    text = plate_rect_empty(text) ? badge : plate_rect_union(text, badge);
  }
  return text;
}

// The result refers into `rects`, so it must not outlive it.
const PlateRect& layer_area(const BodyRects& rects, std::size_t layer) {
  return layer < rects.area.size() ? rects.area[layer] : rects.text;
}

}  // namespace brisklume
