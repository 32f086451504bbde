#pragma once
// The BodyRects of one layout of a bundle: every body layer's rectangle, what every other layer
// hangs from, the text rectangle, the name box, the canvas and the badge, whose placement comes
// from the layout's variant (the bundle's own past the variants).
//
//   const BodyRects rects = body_layer_rects(bundle, layout, variant, slot.route_cache);
//
// The badge hangs like a sprite: from the body layer its `of` names, else from the text
// rectangle, at its anchor, or on the route around that body; reserved and carried badges stay
// in the layout's own badge box, shown when the layout shows a badge.
#include <cstdint>

#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/place/body_rects.hpp"
#include "nameplate/place/route_cache.hpp"
#include "nameplate/place/sprite_placement.hpp"

namespace brisklume {

struct BadgeBox {
  bool shown = false;
  PlateRect box{};
};

// The badge of `style` on the context's layout.
BadgeBox place_badge(const AnchorContext& context, const BadgeStyle& style);

// The variant's badge style, or the bundle's past the variants.
const BadgeStyle& layout_badge_style(const NameplateBundle& bundle, std::uint16_t variant);

BodyRects body_layer_rects(const NameplateBundle& bundle, const PlateLayout& layout,
                           std::uint16_t variant, RouteCache& routes);

}  // namespace brisklume
