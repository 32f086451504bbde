#pragma once
// A painted layer as the tag block and the compositor take it: solid rectangles and colour-cycling
// strips in plate pixels, their bounds, and what the layer costs a cache.
//
//   const PaintedLayer layer = painted_layer_from_cells(cells);
//
// Cells become rectangles row by row from the top: a run of equal solid cells extends the run
// with the same columns and colour from the row above, so a plain rectangle is one record
// whatever its height; a run that cannot continue is emitted when its row ends, the runs of one
// row from left to right. Strips are merged the same way from sweep cells whose phase runs along
// the row (or stays, when it runs down the rows) and keep the phase of their top-left cell.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "nameplate/material/uniforms/material_uniforms.hpp"
#include "nameplate/paint/cells.hpp"
#include "palette/tone_table.hpp"

namespace brisklume {

struct PaintedRect {
  ColorRef color = 0;
  std::int16_t x0 = 0;
  std::int16_t y0 = 0;
  std::int16_t x1 = 0;
  std::int16_t y1 = 0;
  bool operator==(const PaintedRect&) const = default;
};

struct PaintedStrip {
  std::int16_t y0 = 0;
  std::int16_t y1 = 0;
  std::int16_t x0 = 0;
  std::int16_t x1 = 0;
  std::uint16_t phase = 0;  // of the top-left cell; the block writer wraps it by the tone count
  std::uint8_t slot = 0;
  std::uint8_t down_rows = 0;  // 1: the phase grows down the rows, else along them
  bool operator==(const PaintedStrip&) const = default;
};

struct PaintedLayer {
  std::vector<PaintedRect> rects{};
  std::vector<PaintedStrip> strips{};
  PlateRect bounds{};  // the union of the non-empty rects and strips; all 0 without
  std::uint32_t cost = 0;
  bool operator==(const PaintedLayer&) const = default;
};

// nameplate_image_overhead_bytes + nameplate_rect_bytes per rect + nameplate_strip_bytes per
// strip, saturating at 2^32 - 1.
std::uint32_t painted_layer_cost(std::size_t rects, std::size_t strips);

PaintedLayer painted_layer_from_cells(const Cells& cells);

}  // namespace brisklume
