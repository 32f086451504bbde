#pragma once
// One layer of a nameplate at one frame on one layout as a PaintedLayer: its cells, cut to the
// pixels of the layer that masks or clips it, merged into rectangles and strips.
//
//   const PaintedLayer painted = paint_layers(bundle, layer, frame, layout, variant);
//
// A masked layer shows frame / c of itself and frame mod c of its mask, c the frames of the
// mask's cycle, so that an animated mask runs through its frames over one frame of the layer.
// A reference the variant hides, or one past the layers, empties the layer; a clip to a body
// keeps the body's own area (its fill and art, not its rings); references the compositor applies
// leave the cells alone. Allocates the cells of the layer and its reference and the run lists.
#include <cstdint>

#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/paint/painted_layer.hpp"
#include "nameplate/place/plate_layout.hpp"

namespace brisklume {

// An index past the layers gives an empty layer.
PaintedLayer paint_layers(const NameplateBundle& bundle, std::uint8_t layer, std::uint16_t frame,
                          const PlateLayout& layout, std::uint16_t variant);

}  // namespace brisklume
