#pragma once
// The cells of one layer of a nameplate at one frame on one layout, before any mask or clip: a
// body as its rings, fill and art, a sprite layer as its sprite's frame in its box, an emitter as
// the frame of the sprite list that the frame falls in, at (0, 0); anything else paints nothing.
//
//   paint_layer_cells(cells, bundle, layer, frame, layout, variant);
//   body_area_cells(area, bundle, layer, layout);   // what a clip to a body keeps
//
// Both reset the cells they are given and reuse their storage.
//
// A body's canvas is its rectangle grown by its rings; the rings are painted from the outermost
// in, each a one-pixel wider rounded rectangle, so that each inner one leaves the outer one a
// one-pixel outline, and the body over them (without a fill its inside is cleared).
#include <cstddef>
#include <cstdint>

#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/paint/cells.hpp"
#include "nameplate/place/plate_layout.hpp"

namespace brisklume {

// Rings past this many are not painted: routes around a body count its rings up to the same
// number, and each ring grows the canvas by a pixel on every side.
inline constexpr std::size_t kMostPaintedRings = 255;

// `variant` chooses the flag a flag fill draws.
void paint_layer_cells(Cells& cells, const NameplateBundle& bundle, std::size_t layer,
                       std::uint16_t frame, const PlateLayout& layout, std::uint16_t variant);

// The pixels a body layer covers itself, rings left out: its rounded rectangle when it has a
// fill, and its art's opaque pixels; empty cells for any other layer.
void body_area_cells(Cells& cells, const NameplateBundle& bundle, std::size_t layer,
                     const PlateLayout& layout);

}  // namespace brisklume
