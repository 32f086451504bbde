#pragma once
// A paint canvas: one 64-bit cell per plate pixel of a rectangle, row by row, all empty at first.
// A cell is empty, solid with a colour word, or a sweep cell of a colour cycle:
//
//   byte 0      form: 0 empty, 1 solid, 2 sweep
//   solid       the colour word in bits 32-63
//   sweep       byte 1 the palette slot, byte 2 the phase, byte 3 the cycle length, byte 4 bit 0
//               set when the phase runs down the rows instead of along them
//
//   reset_cells(cells, canvas);   // or Cells cells = make_cells(canvas);
//   if (std::uint64_t* cell = cell_at(cells, x, y)) *cell = solid_cell(word);   // null outside
//
// Colour words are never resolved here; the compositor resolves them against a frame's palette.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "nameplate/material/uniforms/material_uniforms.hpp"
#include "nameplate/place/corner_radii.hpp"
#include "palette/tone_table.hpp"

namespace brisklume {

// The most cells a canvas may hold. Canvases come from layouts inside the plate canvas grown by
// padding, minimum widths, art and rings, all bounded, and stay far below it.
inline constexpr std::uint64_t kMostPaintCells = std::uint64_t{1} << 23;

enum class CellForm : std::uint8_t { empty = 0, solid = 1, sweep = 2 };

inline constexpr std::uint64_t kEmptyCell = 0;

constexpr std::uint64_t solid_cell(ColorRef color) {
  return static_cast<std::uint64_t>(CellForm::solid) | std::uint64_t{color} << 32;
}
constexpr std::uint64_t sweep_cell(std::uint8_t slot, std::uint8_t phase, std::uint8_t length,
                                   bool down_rows) {
  return static_cast<std::uint64_t>(CellForm::sweep) | std::uint64_t{slot} << 8 |
         std::uint64_t{phase} << 16 | std::uint64_t{length} << 24 |
         std::uint64_t{down_rows ? 1u : 0u} << 32;
}
constexpr CellForm cell_form(std::uint64_t cell) {
  return static_cast<CellForm>(cell & 0xFFu);
}
constexpr std::uint8_t cell_byte(std::uint64_t cell, int byte) {
  return static_cast<std::uint8_t>(cell >> (8 * byte));
}

struct Cells {
  PlateRect canvas{};                  // half-open
  std::vector<std::uint64_t> cells{};  // (canvas width) x (canvas height), row by row
};

// All empty over `canvas` (saturated to 32 bits; an inverted one is empty), reusing the storage
// of `cells`. Faults above kMostPaintCells.
void reset_cells(Cells& cells, const WidePlateRect& canvas);
Cells make_cells(const WidePlateRect& canvas);

// The cell of plate pixel (x, y), or null outside the canvas.
std::uint64_t* cell_at(Cells& cells, std::int64_t x, std::int64_t y);
std::uint64_t cell_or_empty(const Cells& cells, std::int64_t x, std::int64_t y);

}  // namespace brisklume
