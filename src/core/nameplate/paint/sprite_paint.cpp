#include "nameplate/paint/sprite_paint.hpp"

#include <algorithm>
#include <optional>

namespace brisklume {
namespace {

// The colour word of sprite cell (column, row) of `frame`, or none when transparent.
std::optional<ColorRef> sprite_cell_word(const SpriteSheet& sheet,
                                         const std::vector<std::uint8_t>& frame,
                                         std::int64_t column, std::int64_t row) {
  const std::int64_t w = sheet.frame_width;
  if (column < 0 || column >= w || row < 0 || row >= sheet.frame_height) return std::nullopt;
  const std::uint64_t at = static_cast<std::uint64_t>(row * w + column);
  if (at >= frame.size()) return std::nullopt;
  const std::uint8_t index = frame[at];
  if (index == kSpriteCellTransparent || index >= sheet.colors.size()) return std::nullopt;
  return sheet.colors[index];
}

// The sprite row that body row i of n shows, or none.
std::optional<std::int64_t> art_source_row(const BodyArt& art, std::int64_t sprite_height,
                                           std::int64_t i, std::int64_t n) {
  const std::int64_t top = art.top;
  const std::int64_t bottom = art.bottom;
  std::int64_t row = 0;
  if (i < top) {
    row = i;
  } else if (i < n - bottom) {
    row = top + (i - top) % std::max<std::int64_t>(sprite_height - top - bottom, 1);
  } else {
    row = sprite_height - n + i;
  }
  if (row < 0 || row >= sprite_height) return std::nullopt;
  return row;
}

struct ArtRowPainter {
  Cells& cells;
  const SpriteSheet& sheet;
  const std::vector<std::uint8_t>& frame;
  std::int64_t x0 = 0;
  std::int64_t y = 0;
  std::int64_t row = 0;

  void put(std::int64_t column, std::int64_t sprite_column) const {
    const std::optional<ColorRef> word = sprite_cell_word(sheet, frame, sprite_column, row);
    if (!word) return;
    if (std::uint64_t* cell = cell_at(cells, x0 + column, y)) *cell = solid_cell(*word);
  }
};

void paint_art_row(const ArtRowPainter& painter, const BodyArt& art, std::int64_t width) {
  const std::int64_t left = art.left;
  const bool mirrored = art.mode == BodyArtMode::mirrored;
  const std::int64_t right = mirrored ? left : art.right;
  if (art.segment) {
    const std::int64_t s0 = art.segment->start;
    const std::int64_t g = std::int64_t{art.segment->end} - s0;
    if (g >= 1 && left < width - right) {
      for (std::int64_t x = left; x < width - right; ++x) painter.put(x, s0 + (x - left) % g);
    }
  }
  if (art.center) {
    const std::int64_t c0 = art.center->start;
    const std::int64_t o = std::int64_t{art.center->end} - c0;
    const std::int64_t at = left + ((width - right - o - left) >> 1);
    for (std::int64_t k = 0; k < o; ++k) painter.put(at + k, c0 + k);
  }
  for (std::int64_t x = 0; x < std::min(width, left); ++x) painter.put(x, x);
  const std::int64_t sprite_width = painter.sheet.frame_width;
  for (std::int64_t j = 0; j < right; ++j) {
    painter.put(width - right + j, mirrored ? left - 1 - j : sprite_width - art.right + j);
  }
}

}  // namespace

Cells paint_sprite(const SpriteSheet& sheet, std::uint64_t frame, std::int64_t x, std::int64_t y) {
  const std::int64_t w = sheet.frame_width;
  const std::int64_t h = sheet.frame_height;
  Cells cells = make_cells({x, y, x + w, y + h});
  const std::uint64_t count = sheet.frames.size();
  const std::uint64_t index = frame % std::max<std::uint64_t>(count, 1);
  if (index >= count) return cells;
  const std::vector<std::uint8_t>& pixels = sheet.frames[static_cast<std::size_t>(index)];
  for (std::int64_t row = 0; row < h; ++row) {
    for (std::int64_t column = 0; column < w; ++column) {
      const std::optional<ColorRef> word = sprite_cell_word(sheet, pixels, column, row);
      if (!word) continue;
      if (std::uint64_t* cell = cell_at(cells, x + column, y + row)) *cell = solid_cell(*word);
    }
  }
  return cells;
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
    paint_art_row({cells, sheet, sheet.frames.front(), body.x0, body.y0 + i, *row}, art, width);
  }
}

}  // namespace brisklume
