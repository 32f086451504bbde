#pragma once
// Sprite pixels on a paint canvas: a frame of a sprite sheet as a canvas of its own, and a body's
// art sprite laid over the body like a nine-slice frame (caps, a repeated middle segment, a
// centre piece, top and bottom rows, a repeated band of rows between them).
//
//   paint_sprite(cells, sheet, frame, box.x0, box.y0);
//   paint_art(cells, bundle, body.art, body_rect);
//
// A cell of index 255 or past the sheet's colours is transparent; a frame shorter than its size
// leaves the missing cells transparent; columns and rows that map outside the sprite draw
// nothing.
#include <cstdint>

#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/paint/cells.hpp"

namespace brisklume {

// `cells` become the frame (taken modulo the sheet's frame count) over (x, y, x + w, y + h); all
// empty when the sheet has no frames, empty when either side is 0.
void paint_sprite(Cells& cells, const SpriteSheet& sheet, std::uint64_t frame, std::int64_t x,
                  std::int64_t y);

// The art's first frame over `body`, where `cells` has room. Each row of the body: the middle
// segment, then the centre piece, the left cap and the right cap (the left one flipped when
// mirrored), each over the ones before. A segment or centre that runs backwards draws nothing.
void paint_art(Cells& cells, const NameplateBundle& bundle, const BodyArt& art,
               const PlateRect& body);

}  // namespace brisklume
