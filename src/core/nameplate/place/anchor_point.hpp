#pragma once
// The ten anchor points of a rectangle (Anchor: the edge centres, the corners, and the two ends
// of the player name at the name line's middle), optionally slid along an edge, and mirrored.
//
//   const PlatePoint p = anchor_point(layer.anchor, layer.at.has_value(), layer.at.value_or(0),
//                                     mirrored, rect, layout);
//
// Rectangles are half-open, and their right and bottom edges are x1 and y1: the top-right anchor
// of (0, 0, 10, 8) is (10, 0). Centres are (a + b) >> 1. Anchors past name_right act as right.
#include <cstdint>

#include "nameplate/format/anchor.hpp"
#include "nameplate/place/plate_layout.hpp"
#include "nameplate/place/route.hpp"

namespace brisklume {

// Left and right exchanged: left and right, the corners, the name's ends.
std::uint8_t mirrored_anchor(std::uint8_t anchor);

// A slid edge anchor moves from its rectangle's start (the end when mirrored, for top and
// bottom) by floor(fraction x length); a fraction that is not a number moves nothing.
PlatePoint anchor_point(std::uint8_t anchor, bool slide, double fraction, bool mirrored,
                        const PlateRect& rect, const PlateLayout& layout);

}  // namespace brisklume
