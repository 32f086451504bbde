/*
 * Computes the box of a sprite on a layout. The exported position and box functions build an
 * AnchorContext and meet in placed_sprite_box, which sizes the chosen sheet, takes an anchor point
 * on the rectangle the sprite hangs from, and then either steps back by the pivot or asks
 * route_position for the nearest route point. layer_anchor_rect and placed_sprite_box call each
 * other's results upwards: a sprite hanging from a sprite needs that sprite's box first, which
 * needs its own target's rectangle. The only thing kept between calls is the route cache a caller
 * passes in.
 */
#include "nameplate/place/sprite_placement.hpp"

#include <algorithm>
#include <memory>
#include <variant>

#include "nameplate/place/anchor_point.hpp"
#include "nameplate/place/layer_route.hpp"
#include "util/fault.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

// Null also when the index names a layer whose content is not a body; route_position passes that
// null on to the corner and ring lookups.
const BodyLayer* anchor_target_body(const NameplateBundle& bundle, LayerTarget target) {
  if (target.kind != LayerTargetKind::body || target.index >= bundle.layers.size()) {
    return nullptr;
  }
  return std::get_if<BodyLayer>(&bundle.layers[target.index].content);
}

// The sprite's own point that a pivot puts on the anchor point, from its top-left corner.
PlatePoint sprite_pivot_offset(std::uint8_t pivot, SpriteSize size) {
  // Halves round down: a 5 pixel wide sprite pivots on column 2.
  const std::int32_t w = size.w;
  const std::int32_t h = size.h;
  switch (static_cast<Anchor>(pivot)) {
    case Anchor::top:
      return {w / 2, 0};
    case Anchor::bottom:
      return {w / 2, h};
    case Anchor::left:
      return {0, h / 2};
    case Anchor::right:
      return {w, h / 2};
    case Anchor::top_right:
      return {w, 0};
    case Anchor::bottom_left:
      return {0, h};
    case Anchor::bottom_right:
      return {w, h};
    case Anchor::name_left:
      return {w, h / 2};  // the sprite ends where the name starts
    case Anchor::name_right:
      return {0, h / 2};
    // A pivot without a case above, or a value outside the enum, hangs the sprite by its top-left
    // corner.
    default:
      return {0, 0};
  }
}

// The sums are made in 64 bits and clamped, so a far offset stops at the 32-bit limit instead of
// wrapping to the other side.
PlatePoint moved_plate_point(PlatePoint point, std::int64_t dx, std::int64_t dy) {
  return {saturate_cast<std::int32_t>(point.x + dx), saturate_cast<std::int32_t>(point.y + dy)};
}

// The box of a sprite layer's sprite hanging from `rect`.
PlateRect placed_sprite_box(const AnchorContext& context, std::size_t layer_index,
                            const NameplateLayer& layer, const SpriteLayer& sprite,
                            const PlateRect& rect, bool mirrored) {
  // The size must be that of the sheet chosen for this name width, because the pivot, the route
  // and the far edges all derive from it.
  const SpriteSize size =
      sprite_frame_size(context.bundle, chosen_layer_sprite(layer, sprite, context.layout));
  // The flag tells an absent `at` from one of 0.0; the 0.0 put in for an absent value carries no
  // meaning.
  const PlatePoint anchor = anchor_point(sprite.anchor, sprite.at.has_value(),
                                         sprite.at.value_or(0.0), mirrored, rect, context.layout);
  PlatePoint at;
  if (sprite.follow == kNoFollow) {
    // A 20 x 10 sprite with pivot `right` on anchor (100, 50) has pivot offset (20, 5), so its
    // top-left corner lands on (80, 45).
    const std::uint8_t pivot = mirrored ? mirrored_anchor(sprite.pivot) : sprite.pivot;
    const PlatePoint offset = sprite_pivot_offset(pivot, size);
    at = moved_plate_point(anchor, -offset.x, -offset.y);
  } else {
    // The owner is an 8-bit part of the route key, so layers from 255 on share owner 255.
    const auto owner = static_cast<std::uint8_t>(std::min<std::size_t>(layer_index, 255));
    // The pivot plays no part on a route: the route point itself becomes the top-left corner.
    at = route_position(context, {rect, layer.of, size, owner, sprite.follow}, anchor);
  }
  // Added last, so it shifts a following sprite off its route point too. Mirroring flips only the
  // horizontal part.
  at = moved_plate_point(at, mirrored ? -sprite.offset.x : sprite.offset.x, sprite.offset.y);
  return {at.x, at.y, saturate_cast<std::int32_t>(std::int64_t{at.x} + size.w),
          saturate_cast<std::int32_t>(std::int64_t{at.y} + size.h)};
}

// Callers must pass a sprite layer; the check stands ahead of the dereference.
const SpriteLayer& sprite_of_layer(const NameplateLayer& layer) {
  const auto* sprite = std::get_if<SpriteLayer>(&layer.content);
  check(sprite != nullptr, "sprite placement of a layer that is no sprite layer");
  return *sprite;
}

// Both exported position functions end here and differ only in `routes`. The context refers into
// `rects`, so it must not outlive this call.
PlatePoint sprite_top_left(const NameplateBundle& bundle, const BodyRects& rects,
                           RouteCache* routes, std::size_t layer_index, const NameplateLayer& layer,
                           bool mirrored) {
  const AnchorContext context{bundle, rects.layout, rects.text, rects.body, routes};
  const PlateRect box = placed_sprite_box(context, layer_index, layer, sprite_of_layer(layer),
                                          layer_area(rects, layer_index), mirrored);
  return {box.x0, box.y0};
}

}  // namespace

// The text rectangle is the answer wherever nothing better resolves: another target kind, an index
// past the layers, a layer that is neither body nor sprite, or a chain that is too deep.
PlateRect layer_anchor_rect(const AnchorContext& context, LayerTargetKind kind, std::size_t index,
                            int depth) {
  if (kind == LayerTargetKind::name) return plate_name_box(context.layout);
  if (kind != LayerTargetKind::body || index >= context.bundle.layers.size()) return context.text;
  const NameplateLayer& layer = context.bundle.layers[index];
  if (const auto* body = std::get_if<BodyLayer>(&layer.content)) {
    // Rectangles already worked out are preferred; sprite_box passes an empty span and so takes
    // the computed one below.
    if (index < context.bodies.size()) return context.bodies[index].rect;
    return body_layer_rect(layer, *body, context.layout);
  }
  const auto* sprite = std::get_if<SpriteLayer>(&layer.content);
  // A sprite bound to itself and looked up at depth 0 recurses to depth 32, gets the text
  // rectangle there, and is then placed 32 times on the way back.
  if (sprite == nullptr || depth >= kMostAnchorDepth) return context.text;
  const PlateRect rect = layer_anchor_rect(context, layer.of.kind, layer.of.index, depth + 1);
  return placed_sprite_box(context, index, layer, *sprite, rect, false);
}

std::uint16_t chosen_layer_sprite(const NameplateLayer& layer, const SpriteLayer& sprite,
                                  const PlateLayout& layout) {
  const std::int64_t width = layout.name_width;
  for (const WidthBreakpoint& breakpoint : layer.breakpoints) {
    // The lower bound is inclusive and the upper exclusive: with ranges 0 to 80 and 80 upwards,
    // width 80 takes the second. The first match ends the search even when it names no sprite, and
    // the layer's own is used.
    if (breakpoint.min <= width && (!breakpoint.max || width < *breakpoint.max)) {
      return breakpoint.sprite.value_or(sprite.sprite);
    }
  }
  return sprite.sprite;
}

SpriteSize sprite_frame_size(const NameplateBundle& bundle, std::uint16_t sprite) {
  if (sprite >= bundle.sprites.size()) return {};
  const SpriteSheet& sheet = bundle.sprites[sprite];
  return {sheet.frame_width, sheet.frame_height};
}

PlatePoint sprite_layer_box(const NameplateBundle& bundle, const BodyRects& rects,
                            std::size_t layer_index, const NameplateLayer& layer, bool mirrored) {
  return sprite_top_left(bundle, rects, nullptr, layer_index, layer, mirrored);
}

PlatePoint placed_sprite_position(const NameplateBundle& bundle, const BodyRects& rects,
                                  RouteCache& routes, std::size_t layer_index,
                                  const NameplateLayer& layer, bool mirrored) {
  return sprite_top_left(bundle, rects, &routes, layer_index, layer, mirrored);
}

// With no bodies and no cache in the context, everything is derived from `layout`. A `depth` of
// kMostAnchorDepth makes a sprite target resolve to the text rectangle at once.
PlateRect sprite_box(const NameplateBundle& bundle, std::size_t layer_index,
                     const NameplateLayer& layer, const PlateLayout& layout, int depth) {
  const AnchorContext context{bundle, layout, plate_text_rect(layout), {}, nullptr};
  const PlateRect rect = layer_anchor_rect(context, layer.of.kind, layer.of.index, depth);
  return placed_sprite_box(context, layer_index, layer, sprite_of_layer(layer), rect, false);
}

PlatePoint route_position(const AnchorContext& context, const RoutePlacement& placement,
                          PlatePoint anchor) {
  const BodyLayer* body = anchor_target_body(context.bundle, placement.target);
  const PlateRect& rect = placement.rect;
  // The key holds all that compute_route gets to see, so whatever shapes a route has to be in it.
  // The anchor stays out: one cached route serves many anchors, each searched for its own nearest
  // point.
  const RouteKey key{.x0 = rect.x0,
                     .y0 = rect.y0,
                     .x1 = rect.x1,
                     .y1 = rect.y1,
                     .corners = body_route_corners(body),
                     .sprite_w = saturate_cast<std::uint16_t>(placement.size.w),
                     .sprite_h = saturate_cast<std::uint16_t>(placement.size.h),
                     .owner = placement.owner,
                     .rings = body_route_rings(body),
                     .follow = placement.follow,
                     .edge = kRouteEdgePerimeter};
  if (context.routes != nullptr) {
    // The shared pointer holds the route for the length of the search.
    const std::shared_ptr<const Route> route = route_from_cache(*context.routes, key);
    return nearest_route_point(*route, anchor).point;
  }
  return nearest_route_point(compute_route(key), anchor).point;
}

}  // namespace brisklume
