#include "model/bsp_order.hpp"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "util/fault.hpp"
#include "util/hash.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using Point = std::array<float, 3>;
using List = std::vector<std::uint32_t>;

// Appends a convex polygon with its plane by Newell's method, as the mesh build makes them.
std::uint32_t add_polygon(BspBuffers& buffers, const std::vector<Point>& points,
                          std::uint32_t tag = 0, bool planar = true) {
  BspPolygon polygon;
  polygon.first = static_cast<std::uint32_t>(buffers.vertices.size());
  polygon.count = static_cast<std::uint32_t>(points.size());
  polygon.tag = tag;
  Point normal{0, 0, 0};
  Point mean{0, 0, 0};
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point& a = points[i];
    const Point& b = points[(i + 1) % points.size()];
    normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
    normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
    normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
    for (int k = 0; k < 3; ++k) mean[k] += a[k] / static_cast<float>(points.size());
    // The texture coordinates follow the position, so interpolation can be checked.
    buffers.vertices.push_back(BspVertex{a[0] + a[2], a[1] - a[2], a[0], a[1], a[2]});
  }
  const float length =
      std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
  polygon.planar = planar && length > 1e-9f;
  if (polygon.planar) {
    for (float& n : normal) n /= length;
    polygon.normal = normal;
    polygon.offset = -(normal[0] * mean[0] + normal[1] * mean[1] + normal[2] * mean[2]);
  }
  buffers.polygons.push_back(polygon);
  return static_cast<std::uint32_t>(buffers.polygons.size() - 1);
}

// A square facing the eye (normal +z) at depth -z, centred on (x, y).
std::uint32_t add_facing_square(BspBuffers& buffers, float z, std::uint32_t tag = 0, float x = 0,
                                float y = 0, bool planar = true) {
  return add_polygon(buffers,
                     {{x - 1, y - 1, z}, {x + 1, y - 1, z}, {x + 1, y + 1, z}, {x - 1, y + 1, z}},
                     tag, planar);
}

List order(BspBuffers& buffers, List list) {
  List out;
  build_bsp(buffers, std::move(list), out);
  return out;
}

std::vector<BspVertex> vertices_of(const BspBuffers& buffers, std::uint32_t polygon) {
  const BspPolygon& p = buffers.polygons.at(polygon);
  return {buffers.vertices.begin() + p.first, buffers.vertices.begin() + p.first + p.count};
}

TEST(BspOrder, ShortListsComeOutAsTheyAre) {
  BspBuffers buffers;
  add_facing_square(buffers, -5);
  EXPECT_EQ(order(buffers, {}), List{});
  EXPECT_EQ(order(buffers, {0}), List{0});
  // Their storage went back to the free lists, and the work stack is empty again.
  EXPECT_EQ(buffers.free_lists.size(), 2u);
  EXPECT_TRUE(buffers.tasks.empty());
}

TEST(BspOrder, DrawsFartherParallelQuadsFirst) {
  for (const bool near_first : {true, false}) {
    BspBuffers buffers;
    const std::uint32_t near = add_facing_square(buffers, near_first ? -10.0f : -20.0f);
    const std::uint32_t far = add_facing_square(buffers, near_first ? -20.0f : -10.0f);
    ASSERT_GT(buffers.polygons[near].offset, 0.0f);
    ASSERT_GT(buffers.polygons[far].offset, 0.0f);
    const List expected = near_first ? List{far, near} : List{near, far};
    EXPECT_EQ(order(buffers, {0, 1}), expected) << near_first;
    EXPECT_EQ(buffers.polygons.size(), 2u);
  }
}

TEST(BspOrder, SplitsPolygonsThatStraddleTheSplitter) {
  BspBuffers buffers;
  add_facing_square(buffers, -10);
  // A strip from depth 5 to 15 that is never a splitter itself; one corner lies within the
  // tolerance of the splitter's plane.
  add_polygon(buffers, {{-1, 0, -5}, {1, 0, -5}, {1, 0, -15}, {-1, 0, -15}, {-2, 0, -10.0005f}}, 0,
              false);
  EXPECT_EQ(order(buffers, {0, 1}), (List{3, 0, 2}));  // back piece, splitter, front piece
  ASSERT_EQ(buffers.polygons.size(), 4u);
  const std::vector<BspVertex> front = vertices_of(buffers, 2);
  const std::vector<BspVertex> back = vertices_of(buffers, 3);
  // The crossing of the edge from (1, 0, -5) to (1, 0, -15), with its texture coordinates
  // interpolated like its position.
  const BspVertex crossing{1 - 10, 0 + 10, 1, 0, -10};
  const BspVertex near_corner{-2 - 10.0005f, 10.0005f, -2, 0, -10.0005f};
  const std::vector<BspVertex> expected_front = {
      {-1 - 5, 5, -1, 0, -5}, {1 - 5, 5, 1, 0, -5}, crossing, near_corner};
  const std::vector<BspVertex> expected_back = {
      crossing, {1 - 15, 15, 1, 0, -15}, {-1 - 15, 15, -1, 0, -15}, near_corner};
  EXPECT_EQ(front, expected_front);
  EXPECT_EQ(back, expected_back);
  for (const std::uint32_t piece : {2u, 3u}) {
    EXPECT_EQ(buffers.polygons[piece].planar, false);
    EXPECT_EQ(buffers.polygons[piece].tag, 0u);
  }
  EXPECT_TRUE(buffers.scratch.empty());
}

TEST(BspOrder, SortsCoplanarPolygonsByTagStably) {
  const struct {
    std::vector<std::uint32_t> tags;
    List order;
  } cases[] = {
      {{3, 1, 2}, {1, 2, 0}},
      {{2, 1, 2}, {1, 0, 2}},  // the splitter stays ahead of its tag
      {{5, 5, 1, 5}, {2, 0, 1, 3}},
      {{0, 0, 0}, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    BspBuffers buffers;
    List list;
    for (std::size_t i = 0; i < c.tags.size(); ++i) {
      // Side by side in one plane.
      list.push_back(add_facing_square(buffers, -10, c.tags[i], 3.0f * static_cast<float>(i)));
    }
    EXPECT_EQ(order(buffers, list), c.order);
  }
}

TEST(BspOrder, ChoosesTheSplitterByScore) {
  // Two walls that do not overlap on screen: either order is right, and only the splitter
  // decides. On equal scores the candidate at position 0 wins.
  {
    BspBuffers buffers;
    add_polygon(buffers, {{-2, -1, -12}, {-2, 1, -12}, {-2, 1, -8}, {-2, -1, -8}});  // x = -2
    add_polygon(buffers, {{2, -1, -12}, {2, 1, -12}, {2, 1, -8}, {2, -1, -8}});      // x = 2
    ASSERT_EQ(buffers.polygons[0].normal, (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(order(buffers, {0, 1}), (List{0, 1}));
    EXPECT_EQ(order(buffers, {1, 0}), (List{1, 0}));
  }
  // A wall that would split the floor scores 4 + 0; the floor, with the wall on one side,
  // scores 1 and wins, so nothing is split.
  {
    BspBuffers buffers;
    add_polygon(buffers, {{0, -1, -12}, {0, 1, -12}, {0, 1, -8}, {0, -1, -8}});
    add_polygon(buffers, {{-3, -5, -8}, {3, -5, -8}, {3, -5, -12}, {-3, -5, -12}});
    ASSERT_EQ(buffers.polygons[1].normal, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(order(buffers, {0, 1}), (List{1, 0}));
    EXPECT_EQ(buffers.polygons.size(), 2u);
  }
}

TEST(BspOrder, PeelsSplittersWithoutAPlane) {
  // Positions 0, 2, 4 and 6 (the candidates of a list of 8) have no plane; they sit far back.
  BspBuffers buffers;
  for (int i = 0; i < 8; ++i) {
    if (i % 2 == 0) {
      add_facing_square(buffers, -50, 0, 0, 0, false);
    } else {
      add_facing_square(buffers, -10.0f * static_cast<float>((i + 1) / 2));
    }
  }
  EXPECT_EQ(order(buffers, {0, 1, 2, 3, 4, 5, 6, 7}), (List{0, 2, 6, 4, 7, 5, 3, 1}));
}

TEST(BspOrder, PlaneThroughTheEyeDrawsItsFrontFirst) {
  for (const float offset : {0.0f, -0.0f}) {
    BspBuffers buffers;
    add_polygon(buffers, {{0, -1, -12}, {0, 1, -12}, {0, 1, -8}, {0, -1, -8}});  // x = 0
    buffers.polygons[0].offset = offset;
    add_polygon(buffers, {{2, -1, -12}, {2, 1, -12}, {2, 1, -8}, {2, -1, -8}});      // in front
    add_polygon(buffers, {{-2, -1, -12}, {-2, 1, -12}, {-2, 1, -8}, {-2, -1, -8}});  // behind
    EXPECT_EQ(order(buffers, {0, 1, 2}), (List{1, 0, 2})) << offset;
  }
}

// A strip in the plane x = 0 running from depth `near` to depth `far`.
std::uint32_t add_depth_strip(BspBuffers& buffers, float near, float far) {
  return add_polygon(buffers, {{0, -1, -near}, {0, 1, -near}, {0, 1, -far}, {0, -1, -far}});
}

std::pair<float, float> depth_range(const BspBuffers& buffers, std::uint32_t polygon) {
  float smallest = std::numeric_limits<float>::max();
  float largest = 0.0f;
  for (const BspVertex& vertex : vertices_of(buffers, polygon)) {
    smallest = std::fmin(smallest, -vertex.z);
    largest = std::fmax(largest, -vertex.z);
  }
  return {smallest, largest};
}

TEST(BspOrder, CutsPolygonsByDepthNearestFirst) {
  const struct {
    float near;
    float far;
    std::size_t pieces;
  } cases[] = {{1.0f, 1.08f, 1}, {1.0f, 1.1f, 2}, {1.0f, 1.2f, 4}, {40.0f, 80.0f, 16}};
  for (const auto& c : cases) {
    BspBuffers buffers;
    const std::uint32_t strip = add_depth_strip(buffers, c.near, c.far);
    List out;
    bsp_depth_bounds(buffers, strip, out);
    ASSERT_EQ(out.size(), c.pieces) << c.far;
    float previous_near = 0.0f;
    for (const std::uint32_t piece : out) {
      const auto [smallest, largest] = depth_range(buffers, piece);
      EXPECT_LE(largest, smallest * kBspDepthRatio) << c.far;
      EXPECT_GT(smallest, previous_near) << c.far;
      previous_near = smallest;
    }
    EXPECT_EQ(depth_range(buffers, out.front()).first, c.near);
    EXPECT_EQ(depth_range(buffers, out.back()).second, c.far);
  }
  // One cut, at the geometric mean of the depths.
  BspBuffers buffers;
  add_depth_strip(buffers, 1.0f, 1.1f);
  List out;
  bsp_depth_bounds(buffers, 0, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_FLOAT_EQ(depth_range(buffers, out[0]).second, std::sqrt(1.1f));
  EXPECT_FLOAT_EQ(depth_range(buffers, out[1]).first, std::sqrt(1.1f));
}

TEST(BspOrder, DepthCutsEndOnDepthsWithoutASoundCut) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float near;
    float far;
    std::size_t max_pieces;
  } cases[] = {
      {0.0f, 5.0f, 1},        // through the eye
      {-3.0f, 5.0f, 1},       // behind the eye
      {0.0001f, 0.0002f, 1},  // thinner than the plane tolerance
      {1.0f, inf, 1},
      {nan, 5.0f, 1},
      {0.1f, 3e38f, 2048},  // the widest sound range
      {1e-30f, 1e30f, kBspMaxDepthCuts + 1},
  };
  for (const auto& c : cases) {
    BspBuffers buffers;
    add_depth_strip(buffers, c.near, c.far);
    List out;
    bsp_depth_bounds(buffers, 0, out);
    EXPECT_GE(out.size(), 1u) << c.near << " " << c.far;
    EXPECT_LE(out.size(), c.max_pieces) << c.near << " " << c.far;
    EXPECT_TRUE(buffers.depth_pending.empty());
  }
  // Every piece of a wide range keeps to the ratio. (Far wider ranges lose their crossings to
  // float rounding and stop early with some pieces wider than the ratio.)
  BspBuffers buffers;
  add_depth_strip(buffers, 0.1f, 1e9f);
  List out;
  bsp_depth_bounds(buffers, 0, out);
  EXPECT_EQ(out.size(), 512u);
  for (const std::uint32_t piece : out) {
    const auto [smallest, largest] = depth_range(buffers, piece);
    EXPECT_LE(largest, smallest * kBspDepthRatio);
  }
}

// A closed convex shell of `rings` x `segments` faces (triangles at the poles) in front of the
// eye, its faces outward.
void add_sphere(BspBuffers& buffers, int rings, int segments) {
  const float radius = 10.0f;
  const Point centre{0, 0, -40};
  auto point = [&](int ring, int segment) -> Point {
    const double theta = std::numbers::pi * ring / rings;
    const double phi = 2 * std::numbers::pi * segment / segments;
    return {centre[0] + radius * static_cast<float>(std::sin(theta) * std::cos(phi)),
            centre[1] + radius * static_cast<float>(std::cos(theta)),
            centre[2] + radius * static_cast<float>(std::sin(theta) * std::sin(phi))};
  };
  for (int ring = 0; ring < rings; ++ring) {
    for (int segment = 0; segment < segments; ++segment) {
      const Point a = point(ring, segment);
      const Point b = point(ring, segment + 1);
      const Point c = point(ring + 1, segment + 1);
      const Point d = point(ring + 1, segment);
      if (ring == 0) {
        add_polygon(buffers, {a, c, d});
      } else if (ring == rings - 1) {
        add_polygon(buffers, {a, b, d});
      } else {
        add_polygon(buffers, {a, b, c, d});
      }
    }
  }
}

struct ShellRun {
  BspBuffers* buffers;
  List out;
};

void* order_shell(void* argument) {
  auto* run = static_cast<ShellRun*>(argument);
  List all(run->buffers->polygons.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint32_t>(i);
  build_bsp(*run->buffers, std::move(all), run->out);
  return nullptr;
}

TEST(BspOrder, OrdersALargeClosedShellOnASmallStack) {
  BspBuffers buffers;
  add_sphere(buffers, 100, 100);
  const std::size_t faces = buffers.polygons.size();
  ASSERT_EQ(faces, 10000u);
  // Each face sees all the others behind it, so the partition nests once per face: a call
  // stack that grew with it would overflow this thread's stack.
  ShellRun run{&buffers, {}};
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 512 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, order_shell, &run), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attributes);
  ASSERT_EQ(buffers.polygons.size(), faces);  // nothing split
  ASSERT_EQ(run.out.size(), faces);
  List sorted = run.out;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 0; i < faces; ++i) ASSERT_EQ(sorted[i], i);
  // Faces turned away from the eye come before every face turned towards it.
  std::size_t turned_towards = 0;
  for (const std::uint32_t face : run.out) {
    if (buffers.polygons[face].offset > 0.0f) {
      ++turned_towards;
    } else {
      EXPECT_EQ(turned_towards, 0u) << face;
    }
  }
  EXPECT_GT(turned_towards, 0u);
  EXPECT_LT(turned_towards, faces);
}

TEST(BspOrder, SoupsOfCrossingPolygonsStayBounded) {
  std::uint64_t seed = 0x50u;
  auto coordinate = [&seed](float range) {
    return (static_cast<float>(splitmix64_next(seed) % 10000) / 10000.0f - 0.5f) * range;
  };
  BspBuffers buffers;
  const std::uint32_t count = 200;
  for (std::uint32_t i = 0; i < count; ++i) {
    const Point centre{coordinate(20), coordinate(20), -30 + coordinate(20)};
    std::vector<Point> triangle;
    for (int k = 0; k < 3; ++k) {
      triangle.push_back(
          {centre[0] + coordinate(30), centre[1] + coordinate(30), centre[2] + coordinate(30)});
    }
    add_polygon(buffers, triangle, i % 3);
  }
  List all(count);
  for (std::uint32_t i = 0; i < count; ++i) all[i] = i;
  const List out = order(buffers, all);
  // Each split replaces one polygon in the order by two pieces.
  const std::size_t splits = (buffers.polygons.size() - count) / 2;
  EXPECT_GT(splits, 0u);
  EXPECT_EQ(out.size(), count + splits);
  List sorted = out;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_LE(buffers.classifications, kBspMaxClassifications);
}

TEST(BspOrder, DrawsListsUnsplitOncePastThePolygonBound) {
  BspBuffers buffers;
  const std::uint32_t near = add_facing_square(buffers, -10);
  const std::uint32_t far = add_facing_square(buffers, -20);
  buffers.polygons.resize(kBspMaxPolygons);
  EXPECT_EQ(order(buffers, {near, far}), (List{near, far}));
  // Depth cuts stop as well.
  const std::uint32_t strip = add_depth_strip(buffers, 1.0f, 2.0f);
  List out;
  bsp_depth_bounds(buffers, strip, out);
  EXPECT_EQ(out, List{strip});
}

TEST(BspOrder, RefusesPolygonsWhoseVerticesAreOutOfRange) {
  BspBuffers buffers;
  add_facing_square(buffers, -10);
  add_facing_square(buffers, -20);
  buffers.polygons[1].count = 9;
  List out;
  EXPECT_THROW(build_bsp(buffers, {0, 1}, out), Fault);
  EXPECT_THROW(bsp_depth_bounds(buffers, 1, out), Fault);
  EXPECT_THROW(bsp_depth_bounds(buffers, 7, out), Fault);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
