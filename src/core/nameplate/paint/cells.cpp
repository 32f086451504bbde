/*
 * Stores a rectangle of plate pixels as one row-major array and finds pixels in it. Both accessors
 * rely on one bounds test against the canvas, so the canvas and the array size must change
 * together, as reset_cells does.
 */
#include "nameplate/paint/cells.hpp"

#include <algorithm>

#include "util/fault.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

std::int64_t cells_width(const Cells& cells) {
  // Widened before subtracting, since the span between two 32-bit edges can overflow 32 bits.
  return std::max<std::int64_t>(std::int64_t{cells.canvas.x1} - cells.canvas.x0, 0);
}

// The index of (x, y), or -1 outside.
std::int64_t cell_index(const Cells& cells, std::int64_t x, std::int64_t y) {
  const PlateRect& c = cells.canvas;
  if (x < c.x0 || x >= c.x1 || y < c.y0 || y >= c.y1) return -1;
  // On a canvas from (10, 5) to (14, 8), pixel (12, 6) is 1 * 4 + 2 = 6.
  return (y - c.y0) * cells_width(cells) + (x - c.x0);
}

}  // namespace

Cells make_cells(const WidePlateRect& canvas) {
  Cells cells;
  reset_cells(cells, canvas);
  return cells;
}

void reset_cells(Cells& cells, const WidePlateRect& canvas) {
  cells.cells.clear();
  cells.canvas = {saturate_cast<std::int32_t>(canvas.x0), saturate_cast<std::int32_t>(canvas.y0),
                  saturate_cast<std::int32_t>(canvas.x1), saturate_cast<std::int32_t>(canvas.y1)};
  const std::int64_t w = cells_width(cells);
  const std::int64_t h = std::max<std::int64_t>(std::int64_t{cells.canvas.y1} - cells.canvas.y0, 0);
  if (w == 0 || h == 0) {
    // Collapses an inverted or flat canvas, so neither side is negative and the size agrees with
    // the cleared array.
    cells.canvas.x1 = cells.canvas.x0;
    cells.canvas.y1 = cells.canvas.y0;
    return;
  }
  // Both below 2^32: the product fits.
  const std::uint64_t count = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
  check(count <= kMostPaintCells, "a paint canvas larger than any layout makes");
  cells.cells.assign(static_cast<std::size_t>(count), kEmptyCell);
}

std::uint64_t* cell_at(Cells& cells, std::int64_t x, std::int64_t y) {
  const std::int64_t at = cell_index(cells, x, y);
  // Points into the vector, so it must not be kept across a reset_cells.
  return at < 0 ? nullptr : &cells.cells[static_cast<std::size_t>(at)];
}

std::uint64_t cell_or_empty(const Cells& cells, std::int64_t x, std::int64_t y) {
  const std::int64_t at = cell_index(cells, x, y);
  return at < 0 ? kEmptyCell : cells.cells[static_cast<std::size_t>(at)];
}

}  // namespace brisklume
