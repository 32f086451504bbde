#include "nameplate/place/route_outline.hpp"

#include <algorithm>

#include "util/fault.hpp"

namespace brisklume {
namespace {

void walk_outline_to(Outline& outline, std::int64_t x, std::int64_t y) {
  const OutlinePoint point{x, y};
  if (outline.points.empty() || outline.points.back() != point) outline.points.push_back(point);
}

std::uint8_t reversed_heading(std::uint8_t heading) {
  return heading ^ 1;  // right and left, up and down
}

// Where the walk turns: see outline_route.
struct OutlineLandmarks {
  std::size_t start = 0;       // S: the top end of the leftmost column
  std::size_t right_top = 0;   // I: the top end of the rightmost column
  std::size_t right_foot = 0;  // J: its bottom end
  std::size_t left_foot = 0;   // K: the bottom end of the leftmost column
};

OutlineLandmarks outline_landmarks(const Outline& outline, std::size_t n) {
  const auto x_at = [&](std::size_t i) { return outline.points[i].x; };
  OutlineLandmarks marks{outline.bottom_end, outline.top_end, outline.right_end,
                         outline.bottom_end};
  for (std::size_t i = outline.bottom_end + 1; i <= n; ++i) {
    if (x_at(i) == outline.min_x) marks.start = i;
  }
  bool found = false;
  for (std::size_t i = outline.top_end; i <= outline.right_end; ++i) {
    if (x_at(i) != outline.max_x) continue;
    if (!found) marks.right_top = i;
    marks.right_foot = i;
    found = true;
  }
  for (std::size_t i = outline.bottom_end; i <= n; ++i) {
    if (x_at(i) == outline.min_x) {
      marks.left_foot = i;
      break;
    }
  }
  return marks;
}

// The heading of every distinct point: each side heads along itself; in the arc between two
// sides the first half takes the heading of the side before it, the rest that of the side after.
std::vector<std::uint8_t> outline_headings(const Outline& outline, std::size_t n,
                                           const OutlineLandmarks& marks) {
  struct Stretch {
    std::size_t end;
    std::uint8_t before;
    std::uint8_t after;  // the same as before for a side
  };
  const Stretch stretches[] = {
      {outline.top_end, kHeadingRight, kHeadingRight},
      {marks.right_top, kHeadingRight, kHeadingDown},
      {marks.right_foot, kHeadingDown, kHeadingDown},
      {outline.right_end, kHeadingDown, kHeadingLeft},
      {outline.bottom_end, kHeadingLeft, kHeadingLeft},
      {marks.left_foot, kHeadingLeft, kHeadingUp},
      {marks.start, kHeadingUp, kHeadingUp},
      {n, kHeadingUp, kHeadingRight},
  };
  std::vector<std::uint8_t> headings(n, kHeadingRight);
  std::size_t begin = 0;
  for (const Stretch& stretch : stretches) {
    const std::size_t end = std::min(stretch.end, n);
    for (std::size_t i = begin; i < end; ++i) {
      headings[i] = 2 * (i - begin) >= end - begin ? stretch.after : stretch.before;
    }
    begin = std::max(begin, end);
  }
  return headings;
}

}  // namespace

Outline trace_outline(const RowSpans& shape) {
  check(shape.rows() > 0, "outline of an empty shape");
  Outline outline;
  outline.min_x = *std::min_element(shape.first.begin(), shape.first.end());
  outline.max_x = *std::max_element(shape.last.begin(), shape.last.end());
  const std::size_t rows = shape.rows();
  const std::int64_t top = shape.top;
  // A convex shape's boundary: twice its width and its height, and the return to the start.
  outline.points.reserve(static_cast<std::size_t>(2 * (outline.max_x - outline.min_x + 1)) +
                         2 * rows + 1);
  std::int64_t x = shape.first[0];
  walk_outline_to(outline, x, top);
  while (x < shape.last[0]) walk_outline_to(outline, ++x, top);
  outline.top_end = outline.points.size() - 1;
  // Down the right side: back along the row above until the next row's end is in reach.
  for (std::size_t row = 1; row < rows; ++row) {
    const std::int64_t y = top + static_cast<std::int64_t>(row);
    const std::int64_t end = shape.last[row];
    while (end < x - 1) walk_outline_to(outline, --x, y - 1);
    x = x < end ? x + 1 : end;
    walk_outline_to(outline, x, y);
    while (x < end) walk_outline_to(outline, ++x, y);
  }
  outline.right_end = outline.points.size() - 1;
  const std::int64_t bottom = top + static_cast<std::int64_t>(rows) - 1;
  while (x > shape.first[rows - 1]) walk_outline_to(outline, --x, bottom);
  outline.bottom_end = outline.points.size() - 1;
  // Up the left side: on along the current row until the next row's start is in reach.
  for (std::size_t row = rows - 1; row > 0; --row) {
    const std::int64_t y = top + static_cast<std::int64_t>(row);
    const std::int64_t start = shape.first[row - 1];
    while (start > x + 1) walk_outline_to(outline, ++x, y);
    x = start < x ? x - 1 : start;
    walk_outline_to(outline, x, y - 1);
    while (x > start) walk_outline_to(outline, --x, y - 1);
  }
  return outline;
}

Route outline_route(const Outline& outline, std::uint8_t edge, std::int64_t dx, std::int64_t dy) {
  Route route;
  if (outline.points.empty()) return route;
  const auto moved = [&](std::size_t i) {
    const OutlinePoint& p = outline.points[i];
    return saturated_route_point(p.x + dx, p.y + dy);
  };
  if (outline.points.size() == 1) {
    route.points.push_back(moved(0));
    route.segment_ends.push_back(0);
    return route;
  }
  const std::size_t n = outline.points.size() - 1;
  const OutlineLandmarks marks = outline_landmarks(outline, n);
  const std::vector<std::uint8_t> headings = outline_headings(outline, n, marks);
  route.points.reserve(n);
  route.headings.reserve(n);
  if (edge == kRouteEdgeTop) {
    // From the top of the leftmost column over the top to the top of the rightmost.
    const std::size_t first = marks.start % n;
    const std::size_t count = (marks.right_top + n - first) % n + 1;
    for (std::size_t m = 0; m < count; ++m) {
      const std::size_t i = (first + m) % n;
      route.points.push_back(moved(i));
      if (m + 1 < count) route.headings.push_back(headings[i]);
    }
  } else if (edge == kRouteEdgeBottom) {
    // Under the bottom, left to right: the outline walked backwards.
    const std::size_t first = marks.left_foot % n;
    const std::size_t count = (first + n - marks.right_foot % n) % n + 1;
    for (std::size_t m = 0; m < count; ++m) {
      const std::size_t i = (first + n - m) % n;
      route.points.push_back(moved(i));
      if (m + 1 < count) route.headings.push_back(reversed_heading(headings[(i + n - 1) % n]));
    }
  } else {
    for (std::size_t m = 0; m < n; ++m) {
      const std::size_t i = (marks.start + m) % n;
      route.points.push_back(moved(i));
      route.headings.push_back(headings[i]);
    }
    route.closed = true;
    route.segment_ends.push_back(0);
    return route;
  }
  route.segment_ends = {0, static_cast<std::uint32_t>(route.points.size() - 1)};
  return route;
}

}  // namespace brisklume
