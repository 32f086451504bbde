#pragma once
// The pixel shapes routes are traced around: rows of covered columns. A key's shape is its
// rectangle with rounded corners grown by its rings; from it come the rows of the positions a
// sprite can take touching it from outside, or fitting inside it.
//
//   RowSpans shape = route_key_shape(key);             // no rows when the rectangle has no area
//   RowSpans around = outside_rows(shape, w, h);
//   InsideRows within = inside_rows(shape, w, h);
//
// Columns and rows are 64-bit: a shape grown by its rings or by a sprite may reach past the
// 32-bit range of its key.
#include <cstdint>
#include <vector>

#include "nameplate/place/route.hpp"

namespace brisklume {

// Rows top, top + 1, ...: the first and last covered column of each; a row whose last column is
// below its first is empty.
struct RowSpans {
  std::int64_t top = 0;
  std::vector<std::int64_t> first{};
  std::vector<std::int64_t> last{};

  std::size_t rows() const { return first.size(); }
  bool row_empty(std::size_t row) const { return last[row] < first[row]; }
};

// Keeps the longest run of consecutive non-empty rows (the first of equally long runs); no rows
// when every row is empty.
void longest_span_run(RowSpans& spans);

// The key's rectangle with its corners rounded and grown by its rings, as its longest run of
// non-empty rows.
RowSpans route_key_shape(const RouteKey& key);

// The rows of top-left corners of a w x h sprite touching `shape` from outside without covering
// it, with their neighbours, as the outline of what the sprite may not enter.
RowSpans outside_rows(const RowSpans& shape, std::int64_t sprite_w, std::int64_t sprite_h);

// The positions at which a box of `box_w` x `box_h` pixels lies inside the shape, by its
// top-left corner, and the box that fitted: the sprite's size capped to the shape, shrunk one
// pixel at a time in both directions until some position fits.
struct InsideRows {
  RowSpans rows{};
  std::int64_t box_w = 1;
  std::int64_t box_h = 1;
};
InsideRows inside_rows(const RowSpans& shape, std::int64_t sprite_w, std::int64_t sprite_h);

}  // namespace brisklume
