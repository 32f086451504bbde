#include "nameplate/paint/paint_layers.hpp"

#include <variant>

#include "nameplate/paint/layer_cells.hpp"
#include "nameplate/place/layer_frames.hpp"
#include "nameplate/place/variant_layers.hpp"

namespace brisklume {
namespace {

// The reference mode that keeps a body's own area, and the one the compositor applies.
constexpr std::uint8_t kClipReference = 1;
constexpr std::uint8_t kCompositedReference = 2;

// Empties every cell of `cells` whose plate pixel is empty in `reference`.
void cut_to_reference(Cells& cells, const Cells& reference) {
  const PlateRect& c = cells.canvas;
  std::size_t at = 0;
  for (std::int64_t y = c.y0; y < c.y1; ++y) {
    for (std::int64_t x = c.x0; x < c.x1; ++x, ++at) {
      if (cells.cells[at] != kEmptyCell && cell_or_empty(reference, x, y) == kEmptyCell) {
        cells.cells[at] = kEmptyCell;
      }
    }
  }
}

// The cells of a layer and of its reference, kept per thread and reused.
struct LayerPaintScratch {
  Cells layer;
  Cells reference;
};

}  // namespace

PaintedLayer paint_layers(const NameplateBundle& bundle, std::uint8_t layer, std::uint16_t frame,
                          const PlateLayout& layout, std::uint16_t variant) {
  if (layer >= bundle.layers.size()) return painted_layer_from_cells(Cells{});
  const LayerMask& mask = bundle.layers[layer].mask;
  const std::uint32_t cycle = layer_cycle_frames(bundle, mask.mode, mask.index);
  thread_local LayerPaintScratch scratch;
  Cells& cells = scratch.layer;
  paint_layer_cells(cells, bundle, layer, static_cast<std::uint16_t>(frame / cycle), layout,
                    variant);
  if (mask.mode != kNoMask && mask.mode != kCompositedReference) {
    const std::optional<std::size_t> target = variant_layer_in_place(bundle, variant, mask.index);
    if (!target) return painted_layer_from_cells(Cells{});
    const bool body_clip = mask.mode == kClipReference &&
                           std::holds_alternative<BodyLayer>(bundle.layers[*target].content);
    Cells& reference = scratch.reference;
    if (body_clip) {
      body_area_cells(reference, bundle, *target, layout);
    } else {
      paint_layer_cells(reference, bundle, *target, static_cast<std::uint16_t>(frame % cycle),
                        layout, variant);
    }
    cut_to_reference(cells, reference);
  }
  return painted_layer_from_cells(cells);
}

}  // namespace brisklume
