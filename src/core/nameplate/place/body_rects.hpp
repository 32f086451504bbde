#pragma once
// Where the layers of a nameplate hang on one layout: each body layer's rectangle (around the
// name or the plate's background, grown by its padding and widened to its minimum width), the
// rectangle every other layer hangs from, the text rectangle, the canvas and the badge.
//
//   const PlateRect body = body_layer_rect(layer, body_layer, layout);
//   const PlateRect text = plate_text_rect(layout);
//   BodyRects rects = body_layer_rects(bundle, layout, variant, routes);   // layer_rects.hpp
//
// Sums that grow a rectangle are taken in 64 bits and saturated to 32 bits; layouts lie inside
// the plate canvas, so they never come near the ends.
#include <cstdint>
#include <vector>

#include "nameplate/format/nameplate_layer.hpp"
#include "nameplate/place/plate_layout.hpp"

namespace brisklume {

// How far decorations may reach past the plate's background: the canvas of a layout.
inline constexpr std::int32_t kDecorationMargin = 32;

struct LayerBody {
  bool present = false;  // only body layers have one
  PlateRect rect{};
  bool operator==(const LayerBody&) const = default;
};

struct BodyRects {
  std::vector<LayerBody> body{};  // per layer
  std::vector<PlateRect> area{};  // per layer: what it hangs from; past the end stands for text
  PlateRect text{};               // the laid-out lines, and the badge box when it is on
  PlateRect name{};
  PlateRect canvas{};  // the background grown by kDecorationMargin
  PlateLayout layout{};
  bool badge_shown = false;
  PlateRect badge{};
  bool operator==(const BodyRects&) const = default;
};

// `layer` holds `body`. Around the name box for "$name", else inside the background's left, top
// and bottom edge; an odd widening to the minimum width puts its extra pixel on the right.
PlateRect body_layer_rect(const NameplateLayer& layer, const BodyLayer& body,
                          const PlateLayout& layout);

// The union of the laid-out lines and, when the badge is on, the badge box; all zero without.
PlateRect plate_text_rect(const PlateLayout& layout);

// The area a layer hangs from: the text rectangle past the end of `area`.
const PlateRect& layer_area(const BodyRects& rects, std::size_t layer);

}  // namespace brisklume
