/*
 * Checks the pixel routes built from a RouteKey, the corner rounding they rest on, the cache that
 * shares them and the search for the nearest point. Small shapes are compared with routes written
 * out in full, while 10000 random rounded shapes are compared with a plain scan of the filled
 * pixels. The key helpers take a key by value and return a changed one, so they can be nested
 * around rect_key.
 */
#include "nameplate/place/route.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "nameplate/place/corner_radii.hpp"
#include "nameplate/place/route_cache.hpp"
#include "nameplate/place/route_shape.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Short names keep the heading lists below readable. y grows downwards, so D means a rising y.
constexpr std::uint8_t R = kHeadingRight;
constexpr std::uint8_t L = kHeadingLeft;
constexpr std::uint8_t U = kHeadingUp;
constexpr std::uint8_t D = kHeadingDown;

// By default the key stands for a closed walk of a 1 x 1 sprite, where route points are the same
// as shape pixels.
RouteKey rect_key(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                  std::uint8_t follow, std::uint8_t edge = kRouteEdgePerimeter,
                  std::uint16_t sprite_w = 1, std::uint16_t sprite_h = 1) {
  return RouteKey{.x0 = x0,
                  .y0 = y0,
                  .x1 = x1,
                  .y1 = y1,
                  .sprite_w = sprite_w,
                  .sprite_h = sprite_h,
                  .follow = follow,
                  .edge = edge};
}

RouteKey with_rings(RouteKey key, std::uint8_t rings) {
  key.rings = rings;
  return key;
}

RouteKey with_corners(RouteKey key, std::uint32_t corners) {
  key.corners = corners;
  return key;
}

TEST(PixelRoutes, BuildTheirPointsHeadingsAndEnds) {
  struct Case {
    const char* what;
    RouteKey key;
    // The fields are points, headings, segment ends, sprite width and height, and closed. A closed
    // route has one heading per point, because the last point leads back to the first; an open one
    // has one fewer, and a single point has none.
    Route expected;
  };
  // Points are the sprite's top-left corner: a 3 x 3 sprite centred on pixel (3, 4) stands at (2,
  // 3). A followed shape is walked on its pixels, so 4 wide ends at x 3, while the plain rectangle
  // includes its far edge, so 3 wide ends at x 3 too. The outside route skips (-2, -2), where a 2
  // x 2 sprite would meet the shape only at a corner.
  const Case cases[] = {
      {"no area and no rings: the key's corner", rect_key(5, 3, 5, 7, kRouteLine),
       Route{{{5, 3}}, {}, {0}, 0, 0, false}},
      {"no area and one ring: two columns", with_rings(rect_key(5, 3, 5, 7, kRouteLine), 1),
       Route{{{4, 2},
              {5, 2},
              {5, 3},
              {5, 4},
              {5, 5},
              {5, 6},
              {5, 7},
              {4, 7},
              {4, 6},
              {4, 5},
              {4, 4},
              {4, 3}},
             {R, D, D, D, D, D, L, U, U, U, U, U},
             {0},
             1,
             1,
             true}},
      {"line around 4 x 3: the corners head along the side that follows them",
       rect_key(0, 0, 4, 3, kRouteLine),
       Route{{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {2, 2}, {1, 2}, {0, 2}, {0, 1}},
             {R, R, R, D, D, L, L, L, U, U},
             {0},
             1,
             1,
             true}},
      {"line, top edge", rect_key(0, 0, 4, 3, kRouteLine, kRouteEdgeTop),
       Route{{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {R, R, R}, {0, 3}, 1, 1, false}},
      {"line, bottom edge left to right", rect_key(0, 0, 4, 3, kRouteLine, kRouteEdgeBottom),
       Route{{{0, 2}, {1, 2}, {2, 2}, {3, 2}}, {R, R, R}, {0, 3}, 1, 1, false}},
      {"line centres a 3 x 3 sprite on a one-pixel shape",
       rect_key(3, 4, 4, 5, kRouteLine, kRouteEdgePerimeter, 3, 3),
       Route{{{2, 3}}, {}, {0}, 3, 3, false}},
      {"a one-row shape is walked there and back", rect_key(0, 0, 3, 1, kRouteLine),
       Route{{{0, 0}, {1, 0}, {2, 0}, {1, 0}}, {R, R, L, L}, {0}, 1, 1, true}},
      {"inside with a 10 x 10 sprite: the box is capped to the shape",
       rect_key(10, 5, 14, 8, kRouteInside, kRouteEdgePerimeter, 10, 10),
       Route{{{7, 2}}, {}, {0}, 10, 10, false}},
      {"inside a rounded 6 x 6 the box shrinks to 4 x 4",
       with_corners(rect_key(0, 0, 6, 6, kRouteInside, kRouteEdgePerimeter, 6, 6), 0x03030303),
       Route{{{-1, 0}, {0, -1}, {1, 0}, {0, 1}}, {U, R, D, L}, {0}, 6, 6, true}},
      {"outside 4 x 3 with a 2 x 2 sprite: touching, never covering",
       rect_key(0, 0, 4, 3, kRouteOutside, kRouteEdgePerimeter, 2, 2),
       Route{{{-2, -1},
              {-1, -2},
              {0, -2},
              {1, -2},
              {2, -2},
              {3, -2},
              {4, -1},
              {4, 0},
              {4, 1},
              {4, 2},
              {3, 3},
              {2, 3},
              {1, 3},
              {0, 3},
              {-1, 3},
              {-2, 2},
              {-2, 1},
              {-2, 0}},
             {U, R, R, R, R, R, D, D, D, D, L, L, L, L, L, U, U, U},
             {0},
             2,
             2,
             true}},
      {"plain rectangle, top edge: both ends on the route",
       rect_key(0, 0, 3, 2, kRouteNoFollow, kRouteEdgeTop),
       Route{{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {R, R, R}, {0, 3}, 0, 0, false}},
      {"plain rectangle, bottom edge", rect_key(0, 0, 3, 2, kRouteNoFollow, kRouteEdgeBottom),
       Route{{{0, 2}, {1, 2}, {2, 2}, {3, 2}}, {R, R, R}, {0, 3}, 0, 0, false}},
      {"plain rectangle, an unknown edge acts as the top", rect_key(0, 0, 3, 2, kRouteNoFollow, 7),
       Route{{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {R, R, R}, {0, 3}, 0, 0, false}},
      {"plain rectangle, perimeter: closed, one heading per point",
       rect_key(0, 0, 3, 2, kRouteNoFollow, kRouteEdgePerimeter),
       Route{{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {2, 2}, {1, 2}, {0, 2}, {0, 1}},
             {R, R, R, D, D, L, L, L, U, U},
             {0, 3, 5, 8},
             0,
             0,
             true}},
      {"points saturate to 16 bits", rect_key(40000, -40000, 40000, -40000, kRouteLine),
       Route{{{32767, -32768}}, {}, {0}, 0, 0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Route route = compute_route(c.key);
    // The fields are compared one by one, so a failure names the part that is wrong.
    EXPECT_EQ(route.points, c.expected.points);
    EXPECT_EQ(route.headings, c.expected.headings);
    EXPECT_EQ(route.segment_ends, c.expected.segment_ends);
    EXPECT_EQ(route.closed, c.expected.closed);
    EXPECT_EQ(route.sprite_w, c.expected.sprite_w);
    EXPECT_EQ(route.sprite_h, c.expected.sprite_h);
  }
}

// Radii are packed one to a byte, with the top left in the lowest. If two radii do not fit on
// their shared side, all of them shrink by the same ratio.
TEST(PixelRoutes, FitAndCutRoundedCorners) {
  struct FitCase {
    std::uint32_t corners;
    WidePlateRect rect;
    std::uint32_t fitted;
  };
  // In the first case two radii of 8 need 16 on a side of 4, so each becomes 8 x 4 / 16 = 2. In
  // the third only the top side is too short: 10 x 10 / 20 = 5.
  const FitCase fits[] = {
      {0x08080808, {0, 0, 10, 4}, 0x02020202},   // ratio 4 / 16
      {0x02020202, {0, 0, 10, 4}, 0x02020202},   // fits: unchanged
      {0x00000A0A, {0, 0, 10, 40}, 0x00000505},  // the top side alone: 10 / 20
      {0x01010101, {3, 3, 3, 9}, 0},             // no width
  };
  for (const FitCase& fit : fits) {
    EXPECT_EQ(fit_corner_radii(fit.corners, fit.rect), fit.fitted) << std::hex << fit.corners;
  }
  // r = 4 on 8 x 8: 4 - round(sqrt(16 - (3.5 - d)^2)) for the rows within 4 of an edge.
  const std::int64_t cuts[] = {2, 1, 0, 0, 0, 0, 1, 2};
  for (std::int64_t row = 0; row < 8; ++row) {
    EXPECT_EQ(corner_insets(0x04040404, {0, 0, 8, 8}, row), (CornerInsets{cuts[row], cuts[row]}))
        << "row " << row;
  }
  // Rows just above and just below the rectangle have no insets.
  EXPECT_EQ(corner_insets(0x04040404, {0, 0, 8, 8}, -1), CornerInsets{});
  EXPECT_EQ(corner_insets(0x04040404, {0, 0, 8, 8}, 8), CornerInsets{});
  // Only the top-left corner: the right end and the bottom rows keep every column.
  EXPECT_EQ(corner_insets(0x00000004, {0, 0, 8, 8}, 0), (CornerInsets{2, 0}));
  EXPECT_EQ(corner_insets(0x00000004, {0, 0, 8, 8}, 7), CornerInsets{});
}

// The shape pixels with a 4-neighbour outside the shape, found by scanning the filled mask.
struct ShapeMask {
  std::int64_t x0 = 0;
  std::int64_t y0 = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::vector<bool> filled{};

  // Pixels outside the bounds count as empty, so a filled pixel on the border of the mask has an
  // outside neighbour. The test must come before the index, as a negative difference would turn
  // into a huge size_t.
  bool at(std::int64_t x, std::int64_t y) const {
    if (x < x0 || y < y0 || x >= x0 + width || y >= y0 + height) return false;
    return filled[static_cast<std::size_t>((y - y0) * width + (x - x0))];
  }
};

// Needs a shape with at least one row, since min_element over an empty range has nothing to point
// at; the caller's rectangles are at least 1 x 1.
ShapeMask mask_of(const RowSpans& shape) {
  ShapeMask mask;
  mask.x0 = *std::min_element(shape.first.begin(), shape.first.end());
  // The last column of a row belongs to it, hence the + 1 for an exclusive right edge and the <=
  // in the loop below.
  const std::int64_t x1 = *std::max_element(shape.last.begin(), shape.last.end()) + 1;
  mask.y0 = shape.top;
  mask.width = x1 - mask.x0;
  mask.height = static_cast<std::int64_t>(shape.rows());
  mask.filled.assign(static_cast<std::size_t>(mask.width * mask.height), false);
  for (std::size_t row = 0; row < shape.rows(); ++row) {
    for (std::int64_t x = shape.first[row]; x <= shape.last[row]; ++x) {
      mask.filled[row * static_cast<std::size_t>(mask.width) +
                  static_cast<std::size_t>(x - mask.x0)] = true;
    }
  }
  return mask;
}

TEST(PixelRoutes, OutlinesWalkEveryBoundaryPixelClockwise) {
  // A fixed seed repeats the same shapes from run to run with one standard library. The
  // distribution's results may differ in another, so the trace below prints the whole key.
  std::mt19937 random(68);
  const auto pick = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  for (int round = 0; round < 10000; ++round) {
    const std::int32_t x0 = pick(-50, 50);
    const std::int32_t y0 = pick(-50, 50);
    RouteKey key = rect_key(x0, y0, x0 + pick(1, 40), y0 + pick(1, 40), kRouteLine);
    for (int corner = 0; corner < 4; ++corner) {
      // Radii up to 20 are often too large for sides of 1 to 40, so the fitting of corners gets
      // exercised as well.
      key.corners |= static_cast<std::uint32_t>(pick(0, 20)) << (8 * corner);
    }
    key.rings = static_cast<std::uint8_t>(pick(0, 4));
    SCOPED_TRACE(::testing::Message() << "key " << key.x0 << " " << key.y0 << " " << key.x1 << " "
                                      << key.y1 << " corners " << std::hex << key.corners
                                      << std::dec << " rings " << int{key.rings});
    const ShapeMask mask = mask_of(route_key_shape(key));
    const Route route = compute_route(key);

    // The copy takes over the bounds, so both masks use the same index; only the pixels are
    // cleared.
    ShapeMask walked = mask;
    std::fill(walked.filled.begin(), walked.filled.end(), false);
    for (const RoutePoint& p : route.points) {
      // This must stop the test before the write below, which would otherwise use an index outside
      // the mask.
      ASSERT_TRUE(mask.at(p.x, p.y)) << "off the shape at " << p.x << ", " << p.y;
      walked.filled[static_cast<std::size_t>((p.y - mask.y0) * mask.width + (p.x - mask.x0))] =
          true;
    }
    for (std::int64_t y = mask.y0; y < mask.y0 + mask.height; ++y) {
      for (std::int64_t x = mask.x0; x < mask.x0 + mask.width; ++x) {
        const bool boundary = mask.at(x, y) && (!mask.at(x - 1, y) || !mask.at(x + 1, y) ||
                                                !mask.at(x, y - 1) || !mask.at(x, y + 1));
        // Comparing each pixel works both ways: a boundary pixel the route missed fails, and so
        // does an inner pixel it stepped on.
        ASSERT_EQ(walked.at(x, y), boundary) << "at " << x << ", " << y;
      }
    }
    const std::size_t n = route.points.size();
    // A single pixel makes an open route without headings, so the checks on steps and direction do
    // not apply.
    if (n == 1) continue;
    ASSERT_TRUE(route.closed);
    ASSERT_EQ(route.headings.size(), n);
    std::int64_t twice_area = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const RoutePoint a = route.points[i];
      // The modulo joins the last point to the first, so the closing step is checked too.
      const RoutePoint b = route.points[(i + 1) % n];
      // A distance of exactly 1 rules out both jumps and a point repeated twice in a row.
      ASSERT_EQ(std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)), 1)
          << "step " << i << " is no 8-neighbour step";
      // The shoelace sum. With y growing downwards it is positive for a clockwise walk: (0, 0),
      // (1, 0), (1, 1), (0, 1) gives 0 + 1 + 1 + 0 = 2, twice the area of 1.
      twice_area += std::int64_t{a.x} * b.y - std::int64_t{b.x} * a.y;
    }
    if (mask.width >= 2 && mask.height >= 2) {
      EXPECT_GT(twice_area, 0) << "not clockwise";
    } else {
      // In a shape one pixel wide or high, the way back cancels the way there.
      EXPECT_EQ(twice_area, 0) << "a line is walked there and back";
    }
  }
}

TEST(PixelRoutes, TheCacheKeepsTheSixtyFourLatestAndSharesItsRoutes) {
  const auto key_of = [](int i) { return rect_key(0, 0, 2 + i, 3, kRouteLine); };
  RouteCache cache;
  const std::shared_ptr<const Route> first = route_from_cache(cache, key_of(0));
  // Together with key 0 these fill all 64 entries, so nothing has been evicted yet.
  for (int i = 1; i < 64; ++i) route_from_cache(cache, key_of(i));
  // Besides comparing the pointers, this lookup makes key 0 the latest one used, which leaves key
  // 1 as the next to go.
  EXPECT_EQ(route_from_cache(cache, key_of(0)), first) << "a hit returns the cached route";
  route_from_cache(cache, key_of(64));  // the 65th key evicts the least recently used: key 1
  ASSERT_EQ(cache.entries.size(), kRouteCacheEntries);
  const auto cached = [&](const RouteKey& key) {
    return std::any_of(cache.entries.begin(), cache.entries.end(),
                       [&](const RouteCacheEntry& entry) { return entry.key == key; });
  };
  EXPECT_TRUE(cached(key_of(0))) << "the lookup refreshed it";
  EXPECT_FALSE(cached(key_of(1)));
  EXPECT_TRUE(cached(key_of(2)));

  // A route held across 64 further lookups outlives its eviction.
  for (int i = 100; i < 164; ++i) route_from_cache(cache, key_of(i));
  EXPECT_FALSE(cached(key_of(0)));
  // The shared pointer keeps the route alive after the cache has dropped its own.
  EXPECT_EQ(*first, compute_route(key_of(0)));

  // The owner only separates entries: the same route is built twice.
  RouteKey owned = key_of(0);
  owned.owner = 7;
  // Key 0 was evicted above, so this lookup builds a new route and does not return the first one.
  const std::shared_ptr<const Route> again = route_from_cache(cache, key_of(0));
  const std::shared_ptr<const Route> other = route_from_cache(cache, owned);
  // Different pointers but equal contents: the owner is part of the key and has no effect on the
  // points.
  EXPECT_NE(again, other);
  EXPECT_EQ(*again, *other);
}

TEST(PixelRoutes, NearestPointMeasuresFromTheSpriteCentre) {
  const Route corner = polyline_route(std::vector<PlatePoint>{{0, 0}, {4, 0}, {4, 4}}, false);
  Route square;
  // Set by hand so that all four points are equally far from (1, 1). The smaller y leaves (2, 0)
  // and (0, 0), and the earlier of these is index 2.
  square.points = {{0, 2}, {2, 2}, {2, 0}, {0, 0}};
  struct Case {
    const char* what;
    const Route& route;
    PlatePoint anchor;
    std::uint16_t size;
    NearestRoutePoint nearest;
  };
  // Size 2 moves the measured centre by 1: for the anchor (2, -5) the point (1, 0) has its centre
  // at x 2, so index 1 wins over index 2. On the right side, (4, 2) is index 6, as indices 0 to 4
  // lie on the top.
  const Case cases[] = {
      {"above the top", corner, {2, -5}, 0, {{2, 0}, 2}},
      {"a 2 x 2 sprite is centred right of its corner", corner, {2, -5}, 2, {{1, 0}, 1}},
      {"beside the right side", corner, {6, 2}, 0, {{4, 2}, 6}},
      {"equally far: the smaller y, then the earlier point", square, {1, 1}, 0, {{2, 0}, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy, because the cases share their routes and each one sets its own sprite size.
    Route route = c.route;
    route.sprite_w = route.sprite_h = c.size;
    const NearestRoutePoint nearest = nearest_route_point(route, c.anchor);
    EXPECT_EQ(nearest.point, c.nearest.point);
    EXPECT_EQ(nearest.index, c.nearest.index);
  }
  // A route without points gives (0, 0), however far away the anchor is.
  EXPECT_EQ(nearest_route_point(Route{}, {9, 9}).point, (PlatePoint{0, 0}));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
