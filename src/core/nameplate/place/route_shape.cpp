/*
 * Holds shapes as one span of columns per row and derives from a body the positions where a sprite
 * stands against it or fits inside it. route_key_shape builds the body; outside_rows and
 * inside_rows turn it into spans of top-left positions by sliding a window of rows over it with
 * SpanWindowExtreme. longest_span_run then cuts gaps away, because the outline walk needs a shape
 * without empty rows.
 */
#include "nameplate/place/route_shape.hpp"

#include <algorithm>
#include <span>
#include <utility>

#include "nameplate/place/corner_radii.hpp"
#include "util/fault.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

// The smallest (or largest) of values[lo..hi] over windows whose ends only move forward: each
// value enters and leaves the queue once.
class SpanWindowExtreme {
 public:
  SpanWindowExtreme(std::span<const std::int64_t> values, bool largest)
      : values_(values), largest_(largest) {
    queue_.reserve(values.size());
  }

  // lo <= hi < values.size(), and neither below the previous call's.
  std::int64_t over(std::size_t lo, std::size_t hi) {
    // Queued indices rise while their values get strictly worse, so the front is the window's
    // extreme. For the smallest of 5, 3, 4: over(0, 1) drops 5 when 3 arrives, and over(1, 2)
    // queues 4 behind 3 and returns 3 again.
    for (; next_ <= hi; ++next_) {
      while (queue_.size() > head_ && !better(queue_.back(), next_)) queue_.pop_back();
      queue_.push_back(next_);
    }
    while (queue_[head_] < lo) ++head_;
    return values_[queue_[head_]];
  }

 private:
  // Whether the value at `kept` still beats the newer value at `incoming`.
  bool better(std::size_t kept, std::size_t incoming) const {
    // Strict, so that of two equal values the older goes: it would leave the window first.
    return largest_ ? values_[kept] > values_[incoming] : values_[kept] < values_[incoming];
  }

  // Only a view: the rows it was made from must stay alive and unchanged while windows are taken.
  std::span<const std::int64_t> values_;
  bool largest_;
  std::vector<std::size_t> queue_{};
  std::size_t head_ = 0;
  std::size_t next_ = 0;
};

void widen_span_row(RowSpans& spans, std::int64_t row, std::int64_t first, std::int64_t last) {
  // outside_rows also widens the rows before and after the current one, which may lie off either
  // end.
  if (row < 0 || row >= static_cast<std::int64_t>(spans.rows())) return;
  const auto at = static_cast<std::size_t>(row);
  spans.first[at] = std::min(spans.first[at], first);
  spans.last[at] = std::max(spans.last[at], last);
}

// The reversed limits make the first widen_span_row take its span as it is, and a row never
// widened keeps first above last, which means empty.
RowSpans empty_span_rows(std::int64_t top, std::size_t rows) {
  RowSpans spans;
  spans.top = top;
  spans.first.assign(rows, INT64_MAX);
  spans.last.assign(rows, INT64_MIN);
  return spans;
}

// Rows top .. top + rows - 1 of `shape` with each row's box of `box_h` rows: the columns at which
// a box of `box_w` columns starts and still lies inside every row it covers.
RowSpans fitting_box_rows(const RowSpans& shape, std::int64_t box_w, std::int64_t box_h) {
  // Needs box_h between 1 and the row count, which inside_rows ensures: 10 rows and a box of 4
  // leave 7 starting rows.
  const std::size_t count = shape.rows() - static_cast<std::size_t>(box_h) + 1;
  RowSpans rows = empty_span_rows(shape.top, count);
  SpanWindowExtreme firsts(shape.first, true);
  SpanWindowExtreme lasts(shape.last, false);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t end = i + static_cast<std::size_t>(box_h) - 1;
    rows.first[i] = firsts.over(i, end);
    // The last column is inclusive: where the tightest row ends at 9, a box 3 wide can start at 7
    // at the latest.
    rows.last[i] = saturating_add(lasts.over(i, end), 1 - box_w);
  }
  return rows;
}

}  // namespace

void longest_span_run(RowSpans& spans) {
  std::size_t best_start = 0;
  std::size_t best_length = 0;
  std::size_t start = 0;
  // Goes one past the last row to close a run that reaches the end. Of equally long runs the first
  // stays; without any run the spans end up empty and top is unchanged.
  for (std::size_t row = 0; row <= spans.rows(); ++row) {
    if (row < spans.rows() && !spans.row_empty(row)) continue;
    if (row - start > best_length) {
      best_start = start;
      best_length = row - start;
    }
    start = row + 1;
  }
  const auto from = static_cast<std::ptrdiff_t>(best_start);
  const auto to = static_cast<std::ptrdiff_t>(best_start + best_length);
  spans.first = std::vector<std::int64_t>(spans.first.begin() + from, spans.first.begin() + to);
  spans.last = std::vector<std::int64_t>(spans.last.begin() + from, spans.last.begin() + to);
  spans.top += from;
}

RowSpans route_key_shape(const RouteKey& key) {
  const WidePlateRect rect{key.x0, key.y0, key.x1, key.y1};
  const std::uint32_t fitted = fit_corner_radii(key.corners, rect);
  std::uint32_t ringed = 0;
  for (int corner = 0; corner < 4; ++corner) {
    // Rings add to the fitted radius, so a corner of 4 with 2 rings becomes 6 and a square one 2;
    // the cap keeps each radius within its 8 bits.
    const unsigned radius = std::min(corner_radius(fitted, corner) + unsigned{key.rings}, 255u);
    ringed |= radius << (8 * corner);
  }
  const WidePlateRect grown{rect.x0 - key.rings, rect.y0 - key.rings, rect.x1 + key.rings,
                            rect.y1 + key.rings};
  const std::uint32_t radii = fit_corner_radii(ringed, grown);
  RowSpans shape;
  shape.top = grown.y0;
  for (std::int64_t row = grown.y0; row < grown.y1; ++row) {
    const CornerInsets insets = corner_insets(radii, grown, row);
    shape.first.push_back(grown.x0 + insets.left);
    // x1 is half-open but `last` is inclusive, hence the 1.
    shape.last.push_back(grown.x1 - 1 - insets.right);
  }
  longest_span_run(shape);
  return shape;
}

RowSpans outside_rows(const RowSpans& shape, std::int64_t sprite_w, std::int64_t sprite_h) {
  const auto rows = static_cast<std::int64_t>(shape.rows());
  RowSpans around =
      empty_span_rows(shape.top - sprite_h, static_cast<std::size_t>(rows + sprite_h + 1));
  SpanWindowExtreme firsts(shape.first, false);
  SpanWindowExtreme lasts(shape.last, true);
  // At both ends of this range the sprite covers no shape row; those rows are filled only by the
  // widening from their neighbours.
  for (std::int64_t j = 0; j <= rows + sprite_h; ++j) {
    // The shape rows that a sprite whose top edge is on row j covers.
    const std::int64_t lo = std::max<std::int64_t>(j - sprite_h, 0);
    const std::int64_t hi = std::min(rows - 1, j - 1);
    if (lo > hi) continue;
    const auto from = static_cast<std::size_t>(lo);
    const auto to = static_cast<std::size_t>(hi);
    const std::int64_t left = saturating_sub(firsts.over(from, to), sprite_w - 1);
    const std::int64_t right = lasts.over(from, to);
    // Beside the shape the sprite touches without overlapping; one row up or down only the
    // overlapping columns count, which leaves out contact by a corner alone. For columns 0..39 and
    // a sprite 5 wide, row j gets -5..40 and its neighbours at least -4..39.
    widen_span_row(around, j, saturating_sub(left, 1), saturating_add(right, 1));
    widen_span_row(around, j - 1, left, right);
    widen_span_row(around, j + 1, left, right);
  }
  longest_span_run(around);
  return around;
}

InsideRows inside_rows(const RowSpans& shape, std::int64_t sprite_w, std::int64_t sprite_h) {
  check(shape.rows() > 0, "inside rows of an empty shape");
  const std::int64_t left = *std::min_element(shape.first.begin(), shape.first.end());
  const std::int64_t right = *std::max_element(shape.last.begin(), shape.last.end());
  std::int64_t box_h = std::min(static_cast<std::int64_t>(shape.rows()), sprite_h);
  std::int64_t box_w = std::min(right - left + 1, sprite_w);
  // Shrinks the box by a pixel each way until it fits somewhere. Rows spanning 1..1, 0..2 and 1..1
  // take a 3 x 3 sprite down through 2 x 2 to 1 x 1.
  while (true) {
    RowSpans rows = fitting_box_rows(shape, box_w, box_h);
    longest_span_run(rows);
    if (rows.rows() > 0) return {std::move(rows), box_w, box_h};
    if (box_w == 1 && box_h == 1) return {shape, 1, 1};
    box_w = std::max<std::int64_t>(box_w - 1, 1);
    box_h = std::max<std::int64_t>(box_h - 1, 1);
  }
}

}  // namespace brisklume
