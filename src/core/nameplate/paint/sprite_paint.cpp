/*
 * Turns palette-indexed sprite pixels into solid canvas cells by two separate routes. paint_sprite
 * resets the canvas to one frame's box and fills it from a lookup table. paint_art draws on a
 * canvas the caller has already set up, so transparent pixels keep what lies below: it maps each
 * body row to a sprite row, then binds both rows to a painter that places the columns and drops
 * those outside either row.
 */
#include "nameplate/paint/sprite_paint.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

namespace brisklume {
namespace {

// The sprite row that body row i of n shows, or none.
std::optional<std::int64_t> art_source_row(const BodyArt& art, std::int64_t sprite_height,
                                           std::int64_t i, std::int64_t n) {
  const std::int64_t top = art.top;
  const std::int64_t bottom = art.bottom;
  std::int64_t row = 0;
  // The top rows are tested first, so they win when the body is too short for both caps. With a
  // sprite 10 high, top 2, bottom 3 and a body of 20 rows, rows 0 and 1 map to themselves, rows 2
  // to 16 cycle through sprite rows 2 to 6, and row 17 shows row 10 - 20 + 17 = 7.
  if (i < top) {
    row = i;
  } else if (i < n - bottom) {
    // The floor of 1 prevents a modulo by zero when the caps use up the sprite's height.
    row = top + (i - top) % std::max<std::int64_t>(sprite_height - top - bottom, 1);
  } else {
    row = sprite_height - n + i;
  }
  if (row < 0 || row >= sprite_height) return std::nullopt;
  return row;
}

// Puts sprite columns of one sprite row into one row of the canvas.
struct ArtRowPainter {
  std::uint64_t* row = nullptr;  // the canvas row at column canvas_x0; null outside the canvas
  std::int64_t canvas_x0 = 0;
  std::int64_t canvas_x1 = 0;  // canvas_x0 when the row is outside the canvas
  std::int64_t x0 = 0;         // the body's left edge
  const std::uint8_t* sprite_row = nullptr;
  std::int64_t sprite_columns = 0;  // the columns of the sprite row the frame holds
  std::span<const std::uint32_t> colors{};

  void put(std::int64_t column, std::int64_t sprite_column) const {
    const std::int64_t x = x0 + column;
    // These bounds also guard the pointers: a null canvas row comes with canvas_x1 equal to
    // canvas_x0, and a null sprite row with 0 columns.
    if (x < canvas_x0 || x >= canvas_x1 || sprite_column < 0 || sprite_column >= sprite_columns) {
      return;
    }
    const std::uint8_t index = sprite_row[sprite_column];
    if (index != kSpriteCellTransparent && index < colors.size()) {
      row[x - canvas_x0] = solid_cell(colors[index]);
    }
  }
};

void paint_art_row(const ArtRowPainter& painter, const BodyArt& art, std::int64_t width,
                   std::int64_t sprite_width) {
  const std::int64_t left = art.left;
  const bool mirrored = art.mode == BodyArtMode::mirrored;
  const std::int64_t right = mirrored ? left : art.right;
  if (art.segment) {
    const std::int64_t s0 = art.segment->start;
    const std::int64_t g = std::int64_t{art.segment->end} - s0;
    if (g >= 1 && left < width - right) {
      std::int64_t k = 0;
      // The segment restarts at its first column after g columns: with left 2 and a segment of 4
      // to 7, body columns 2, 3, 4, 5 show sprite columns 4, 5, 6, 4.
      for (std::int64_t x = left; x < width - right; ++x) {
        painter.put(x, s0 + k);
        if (++k == g) k = 0;
      }
    }
  }
  if (art.center) {
    const std::int64_t c0 = art.center->start;
    const std::int64_t o = std::int64_t{art.center->end} - c0;
    // Centred between the caps, not on the body: width 20, left 3, right 5 and a piece of 4 give 3
    // + (8 >> 1) = 7, with 4 free columns on each side. A piece wider than the gap spills into the
    // cap columns, which are painted afterwards.
    const std::int64_t at = left + ((width - right - o - left) >> 1);
    for (std::int64_t k = 0; k < o; ++k) painter.put(at + k, c0 + k);
  }
  for (std::int64_t x = 0; x < std::min(width, left); ++x) painter.put(x, x);
  for (std::int64_t j = 0; j < right; ++j) {
    // Mirroring puts sprite column 0 at the body's right edge: a left cap of 3 appears there as
    // columns 2, 1, 0.
    painter.put(width - right + j, mirrored ? left - 1 - j : sprite_width - art.right + j);
  }
}

}  // namespace

void paint_sprite(Cells& cells, const SpriteSheet& sheet, std::uint64_t frame, std::int64_t x,
                  std::int64_t y) {
  const std::size_t w = sheet.frame_width;
  const std::size_t h = sheet.frame_height;
  reset_cells(cells, {x, y, x + static_cast<std::int64_t>(w), y + static_cast<std::int64_t>(h)});
  const std::uint64_t count = sheet.frames.size();
  // With no frames the modulo is by 1, and index 0 then fails the check against count.
  const std::uint64_t index = frame % std::max<std::uint64_t>(count, 1);
  if (index >= count || cells.cells.size() != w * h) return;
  const std::vector<std::uint8_t>& pixels = sheet.frames[static_cast<std::size_t>(index)];
  // The cell of every palette index, transparent ones empty: one lookup a pixel.
  std::array<std::uint64_t, 256> cell_of_index{};
  // Stopping before the transparent index keeps its cell empty even when the sheet lists a colour
  // there.
  const std::size_t colors = std::min<std::size_t>(sheet.colors.size(), kSpriteCellTransparent);
  for (std::size_t i = 0; i < colors; ++i) cell_of_index[i] = solid_cell(sheet.colors[i]);
  // The canvas is the frame: cell i is byte i, as far as the frame has bytes.
  const std::size_t painted = std::min(pixels.size(), cells.cells.size());
  for (std::size_t at = 0; at < painted; ++at) cells.cells[at] = cell_of_index[pixels[at]];
}

void paint_art(Cells& cells, const NameplateBundle& bundle, const BodyArt& art,
               const PlateRect& body) {
  if (art.mode == BodyArtMode::none || art.sprite >= bundle.sprites.size()) return;
  const SpriteSheet& sheet = bundle.sprites[art.sprite];
  if (sheet.frames.empty()) return;
  const std::int64_t width = std::int64_t{body.x1} - body.x0;
  const std::int64_t height = std::int64_t{body.y1} - body.y0;
  for (std::int64_t i = 0; i < height; ++i) {
    const std::optional<std::int64_t> row = art_source_row(art, sheet.frame_height, i, height);
    if (!row) continue;
    const std::int64_t y = std::int64_t{body.y0} + i;
    std::uint64_t* canvas_row = cell_at(cells, cells.canvas.x0, y);
    const std::vector<std::uint8_t>& frame = sheet.frames.front();
    const std::uint64_t row_start = static_cast<std::uint64_t>(*row) * sheet.frame_width;
    // The inner min stops the unsigned subtraction from wrapping when the row starts past the
    // frame's bytes. A frame of width 8 with 20 bytes holds 4 columns of row 2 and none of row 3.
    const std::int64_t held = static_cast<std::int64_t>(std::min<std::uint64_t>(
        frame.size() - std::min<std::uint64_t>(row_start, frame.size()), sheet.frame_width));
    const ArtRowPainter painter{canvas_row,
                                cells.canvas.x0,
                                canvas_row != nullptr ? cells.canvas.x1 : cells.canvas.x0,
                                body.x0,
                                held > 0 ? frame.data() + row_start : nullptr,
                                held,
                                sheet.colors};
    paint_art_row(painter, art, width, sheet.frame_width);
  }
}

}  // namespace brisklume
