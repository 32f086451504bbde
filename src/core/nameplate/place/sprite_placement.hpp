#pragma once
// Where a sprite layer's sprite goes on a layout: at an anchor point of the rectangle it hangs
// from (slid along an edge when it has `at`), by its pivot, or on the nearest point of the route
// around the body it follows; then moved by its offset.
//
//   const PlatePoint at = placed_sprite_position(bundle, rects, routes, i, layer, mirrored);
//   const PlateRect box = sprite_box(bundle, i, layer, layout, 0);   // for painting and hashes
//
// The rectangle a layer hangs from is resolved by layer_anchor_rect: the text rectangle, the
// name box, a body's rectangle, or the box of another sprite layer, computed here again; chains
// of sprites end on the text rectangle after kMostAnchorDepth levels, so cycles end too.
#include <cstddef>
#include <cstdint>
#include <span>

#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/place/body_rects.hpp"
#include "nameplate/place/route_cache.hpp"

namespace brisklume {

// Sprites hanging from sprites are resolved this many levels deep.
inline constexpr int kMostAnchorDepth = 32;

// What anchor rectangles are resolved from.
struct AnchorContext {
  const NameplateBundle& bundle;
  const PlateLayout& layout;
  PlateRect text{};
  // The body rectangles, per layer; a body layer past its end has its rectangle computed again.
  std::span<const LayerBody> bodies{};
  RouteCache* routes = nullptr;  // null: routes are built directly
};

// The rectangle a layer bound to (kind, index) hangs from; `depth` is how many sprite boxes
// deep the lookup already is.
PlateRect layer_anchor_rect(const AnchorContext& context, LayerTargetKind kind, std::size_t index,
                            int depth);

// The sprite a sprite layer shows at the layout's name width: that of the first breakpoint the
// width falls in, when it names one, else the layer's own.
std::uint16_t chosen_layer_sprite(const NameplateLayer& layer, const SpriteLayer& sprite,
                                  const PlateLayout& layout);

struct SpriteSize {
  std::int32_t w = 0;
  std::int32_t h = 0;
};
// The frame size of a sheet; 0 x 0 past the sheets.
SpriteSize sprite_frame_size(const NameplateBundle& bundle, std::uint16_t sprite);

// The top-left corner of a sprite layer's sprite hanging from `rects` (its area), building
// routes directly.
PlatePoint sprite_layer_box(const NameplateBundle& bundle, const BodyRects& rects,
                            std::size_t layer_index, const NameplateLayer& layer, bool mirrored);

// The same through the route cache, for the frame step.
PlatePoint placed_sprite_position(const NameplateBundle& bundle, const BodyRects& rects,
                                  RouteCache& routes, std::size_t layer_index,
                                  const NameplateLayer& layer, bool mirrored);

// The sprite's box, unmirrored, with its anchor resolved from the layout alone.
PlateRect sprite_box(const NameplateBundle& bundle, std::size_t layer_index,
                     const NameplateLayer& layer, const PlateLayout& layout, int depth);

// What rides a route around an anchor rectangle: a sprite, or the badge. The route follows the
// shape of `target` when it names a body layer (its rings, and its corners without art).
struct RoutePlacement {
  PlateRect rect{};
  LayerTarget target{};
  SpriteSize size{};
  std::uint8_t owner = 0;
  std::uint8_t follow = kRouteNoFollow;  // not kRouteNoFollow
};

// The point of that route nearest to `anchor`, through the context's cache when it has one.
PlatePoint route_position(const AnchorContext& context, const RoutePlacement& placement,
                          PlatePoint anchor);

}  // namespace brisklume
