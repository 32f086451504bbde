/*
 * Gathers the rectangles of one layout in dependency order. Body layers and the text rectangle
 * come first, because the anchor context built from them is what the other layers and the badge
 * are placed against. The badge is then either taken from the layout's own box or hung from a body
 * layer or the text, on a route when its style follows one. The route cache passed in is used
 * through that same context.
 */
#include "nameplate/place/layer_rects.hpp"

#include <variant>

#include "nameplate/place/anchor_point.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

// A badge without a route hangs its top-left this far up and left of its anchor point.
constexpr std::int32_t kBadgeHangX = 4;
constexpr std::int32_t kBadgeHangY = 4;

// The edges widen to 64 bits before `by` is applied, so growing cannot overflow; the result is
// clamped afterwards.
PlateRect grown_plate_rect(const PlateRect& rect, std::int64_t by) {
  return {saturate_cast<std::int32_t>(rect.x0 - by), saturate_cast<std::int32_t>(rect.y0 - by),
          saturate_cast<std::int32_t>(rect.x1 + by), saturate_cast<std::int32_t>(rect.y1 + by)};
}

}  // namespace

const BadgeStyle& layout_badge_style(const NameplateBundle& bundle, std::uint16_t variant) {
  return variant < bundle.variants.size() ? bundle.variants[variant].badge : bundle.badge;
}

BadgeBox place_badge(const AnchorContext& context, const BadgeStyle& style) {
  const PlateLayout& layout = context.layout;
  // For the other placements the layout has already positioned the badge, so its box is taken as
  // it is and only the shown flag depends on the layout.
  if (style.placement != BadgePlacement::placed && style.placement != BadgePlacement::placed_at) {
    return {layout.badge == kPlateBadgeOn, plate_badge_box(layout)};
  }
  const LayerTarget target = style.of ? LayerTarget{LayerTargetKind::body, *style.of}
                                      : LayerTarget{LayerTargetKind::none, 0};
  const PlateRect rect = layer_anchor_rect(context, target.kind, target.index, 0);
  const PlatePoint anchor = anchor_point(style.anchor, style.placement == BadgePlacement::placed_at,
                                         style.at.value_or(0.0), false, rect, layout);
  const auto follow = static_cast<std::uint8_t>(style.follow);
  // The hang applies only without a route: an anchor at (20, 0) puts the top-left at (16, -4), and
  // a style offset of (2, 1) then moves it to (18, -3).
  PlatePoint at{saturate_cast<std::int32_t>(std::int64_t{anchor.x} - kBadgeHangX),
                saturate_cast<std::int32_t>(std::int64_t{anchor.y} - kBadgeHangY)};
  if (follow != kRouteNoFollow) {
    const SpriteSize size{frame_words::badge_width, frame_words::badge_height};
    // Replaces the hung position altogether, so the badge on a route gets no hang, only the
    // style's offset.
    at = route_position(context, {rect, target, size, kRouteOwnerBadge, follow}, anchor);
  }
  const std::int64_t x = std::int64_t{at.x} + style.offset.x;
  const std::int64_t y = std::int64_t{at.y} + style.offset.y;
  // Both ends are summed in 64 bits and clamped one by one, so a box pushed past the 32-bit range
  // shrinks at the end instead of wrapping.
  return {true,
          {saturate_cast<std::int32_t>(x), saturate_cast<std::int32_t>(y),
           saturate_cast<std::int32_t>(x + frame_words::badge_width),
           saturate_cast<std::int32_t>(y + frame_words::badge_height)}};
}

BodyRects body_layer_rects(const NameplateBundle& bundle, const PlateLayout& layout,
                           std::uint16_t variant, RouteCache& routes) {
  BodyRects rects;
  rects.layout = layout;
  // One entry for each layer, so body and layer indices match; layers that are not bodies keep
  // `present` false.
  rects.body.resize(bundle.layers.size());
  for (std::size_t i = 0; i < bundle.layers.size(); ++i) {
    const NameplateLayer& layer = bundle.layers[i];
    if (const auto* body = std::get_if<BodyLayer>(&layer.content)) {
      rects.body[i] = {true, body_layer_rect(layer, *body, layout)};
    }
  }
  rects.text = plate_text_rect(layout);
  // Must come after the bodies and the text are filled in, as anchors are resolved against them.
  const AnchorContext context{bundle, rects.layout, rects.text, rects.body, &routes};
  rects.area.reserve(bundle.layers.size());
  for (std::size_t i = 0; i < bundle.layers.size(); ++i) {
    const NameplateLayer& layer = bundle.layers[i];
    // A body layer's area is its own rectangle; the other layers get the rectangle of what their
    // `of` refers to.
    rects.area.push_back(rects.body[i].present
                             ? rects.body[i].rect
                             : layer_anchor_rect(context, layer.of.kind, layer.of.index, 0));
  }
  const BadgeBox badge = place_badge(context, layout_badge_style(bundle, variant));
  rects.badge_shown = badge.shown;
  rects.badge = badge.box;
  rects.name = plate_name_box(layout);
  rects.canvas = grown_plate_rect(layout.background, kDecorationMargin);
  return rects;
}

}  // namespace brisklume
