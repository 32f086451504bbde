/*
 * Checks how copies of one sprite are spread along a rectangle's edge or along the points of a
 * route, and where a sprite's anchor points lie. On a rectangle the extent is split into equal
 * parts and one copy goes at the middle of each, minus the sprite's anchor point. With a route the
 * same midpoints are taken over its travel and select route points instead.
 */
#include "nameplate/raster/repeat_copies.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Edge 0 is the top, 1 the bottom, 2 the left and 3 the right; the top and bottom spread copies
// over the width, the others over the height. For 3 copies on 35 pixels the midpoints are 35 / 6 =
// 5, 105 / 6 = 17 and 175 / 6 = 29, which on x0 = 100 gives 105, 117 and 129.
struct RepeatCase {
  const char* name;
  // Spacing, then the smallest and the largest number of copies.
  RepeatSpec repeat;
  std::uint8_t edge;
  PlateRect rect;
  std::uint8_t anchor;
  std::vector<PlatePoint> expected;
};

TEST(RepeatCopies, SpreadAlongAnEdge) {
  // A 4 x 6 sprite; anchor top (2, 0), left (0, 3), top_left (0, 0).
  const std::vector<RepeatCase> cases = {
      {"spacing 10 on 35 pixels gives 3",
       {10, 1, 8},
       0,
       {100, 7, 135, 20},
       4,
       {{105, 7}, {117, 7}, {129, 7}}},
      {"anchor point subtracted",
       {10, 1, 8},
       0,
       {100, 7, 135, 20},
       0,
       {{103, 7}, {115, 7}, {127, 7}}},
      {"bottom edge", {10, 1, 8}, 1, {100, 7, 135, 20}, 4, {{105, 20}, {117, 20}, {129, 20}}},
      {"spacing 2: the size rule, clamped to max 8",
       {2, 1, 8},
       0,
       {0, 0, 35, 1},
       4,
       {{2}, {6}, {10}, {15}, {19}, {24}, {28}, {32}}},
      {"min 0 on extent 0 still places one", {10, 0, 0}, 0, {5, 5, 5, 9}, 4, {{5, 5}}},
      {"negative extent counts as 0", {10, 2, 2}, 0, {9, 0, 5, 1}, 4, {{9, 0}, {9, 0}}},
      {"left edge measures the height", {4, 1, 8}, 2, {0, 0, 50, 12}, 2, {{0, -1}, {0, 3}, {0, 7}}},
      {"right edge", {12, 1, 8}, 3, {0, 0, 50, 12}, 4, {{50, 6}}},
  };
  // The stray point shows that a call replaces what the vector held instead of adding to it.
  std::vector<PlatePoint> out = {{99, 99}};
  for (const RepeatCase& c : cases) {
    place_repeat_copies(c.repeat, c.edge, c.rect, 4, 6, c.anchor, nullptr, out);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST(RepeatCopies, SpreadAlongARoute) {
  Route open;
  // Both coordinates carry the index, so an expected point names the route point that was picked.
  for (std::int16_t i = 0; i < 10; ++i) open.points.push_back({i, static_cast<std::int16_t>(-i)});
  Route closed = open;
  closed.closed = true;
  std::vector<PlatePoint> out;
  // Open: travel 9, two copies at points 9 / 4 = 2 and 27 / 4 = 6.
  place_repeat_copies({20, 2, 2}, 0, {0, 0, 40, 5}, 4, 4, 4, &open, out);
  EXPECT_EQ(out, (std::vector<PlatePoint>{{2, -2}, {6, -6}}));
  // Closed: travel 10; the count is max(40 / 2, ceil(10 / 4)) = 20, clamped to 4: points
  // 10 / 8 = 1, 30 / 8 = 3, 50 / 8 = 6 and 70 / 8 = 8.
  place_repeat_copies({2, 1, 4}, 0, {0, 0, 40, 5}, 4, 4, 4, &closed, out);
  EXPECT_EQ(out, (std::vector<PlatePoint>{{1, -1}, {3, -3}, {6, -6}, {8, -8}}));
  // An empty route gives (0, 0) per copy.
  Route empty;
  place_repeat_copies({10, 2, 3}, 0, {0, 0, 40, 5}, 4, 4, 4, &empty, out);
  EXPECT_EQ(out, (std::vector<PlatePoint>{{}, {}, {}}));
}

TEST(RepeatCopies, AnchorPointsOfTheTenAnchors) {
  // Halves round down, so a 5 x 7 sprite has its middle at 2 and 3, and the far edges sit at 5 and
  // 7, not at 4 and 6. Anchors 8 and 9 repeat the points of 3 and 2.
  const std::vector<PlatePoint> expected = {{2, 0}, {2, 7}, {0, 3}, {5, 3}, {0, 0},
                                            {5, 0}, {0, 7}, {5, 7}, {5, 3}, {0, 3}};
  for (std::uint8_t a = 0; a < expected.size(); ++a) {
    EXPECT_EQ(sprite_anchor_point(5, 7, a), expected[a]) << int{a};
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
