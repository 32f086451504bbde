#pragma once
// Back-to-front order of posed polygons for a viewer at the eye-space origin looking along -z:
// a binary space partition that emits the drawing order directly (no tree is kept), splitting
// polygons that straddle a partition plane, and a depth pass that cuts polygons whose depth
// range is too wide for affine texturing.
//
//   buffers.vertices.clear(); buffers.polygons.clear();   // keep the free lists
//   ... append one BspPolygon (and its vertices) per face, all depths above 0 ...
//   build_bsp(buffers, std::move(all_indices), ordered);
//   for (std::uint32_t p : ordered) bsp_depth_bounds(buffers, p, final_order);
//
// The partition nests as deep as the input makes it (a convex shell adds a level per polygon),
// so its work lives on an explicit stack in the buffers, never on the call stack. Hostile soups
// could split without end: past kBspMaxPolygons pieces or kBspMaxClassifications polygon
// classifications in one build, the lists still waiting are drawn as they stand, unsplit.
// Both bounds are far above what any model within the bundle budgets needs.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace brisklume {

struct BspVertex {
  float u = 0.0f;
  float v = 0.0f;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  bool operator==(const BspVertex&) const = default;
};

struct BspPolygon {
  bool planar = false;            // a polygon without a usable plane is never a splitter
  std::array<float, 3> normal{};  // unit length
  // Plane offset: the signed distance of p is normal . p + offset, so the eye lies at offset.
  float offset = 0.0f;
  std::uint32_t first = 0;  // first vertex; the vertices go round the convex polygon in order
  std::uint32_t count = 0;
  float shade = 0.0f;
  std::uint32_t tag = 0;  // the asset slot; orders coplanar polygons
};

// A task of the explicit work stack: a list to order, or a list to draw as it stands.
struct BspTask {
  std::vector<std::uint32_t> list;
  std::size_t begin = 0;  // entries before it are already drawn
  bool draw_as_is = false;
};

// Owned by the mesh build, which empties vertices and polygons before each build; the other
// lists keep their capacity from build to build.
struct BspBuffers {
  std::vector<BspVertex> vertices;   // splits append here
  std::vector<BspPolygon> polygons;  // splits append here; a split polygon stays, unused
  std::vector<std::vector<std::uint32_t>> free_lists;
  std::vector<BspVertex> scratch;        // back piece of a split in progress; empty between calls
  std::vector<BspTask> tasks;            // the partition's work stack; empty between calls
  std::vector<std::uint64_t> sort_keys;  // tag and position of coplanar polygons
  std::vector<std::uint32_t> depth_pending;  // pieces of bsp_depth_bounds still to look at
  std::uint64_t classifications = 0;         // of the build in progress
};

// Vertices within this distance of a plane lie on it.
inline constexpr float kBspPlaneTolerance = 0.001f;
inline constexpr std::size_t kBspMaxCandidates = 4;
inline constexpr std::int64_t kBspSplitWeight = 4;
// A polygon is cut by depth until its deepest vertex is at most this many times its nearest.
inline constexpr float kBspDepthRatio = 1.08f;

// Bounds for hostile soups. A model within the bundle budgets has at most 2,000 quads; even as a
// convex shell, its worst case, it costs about 5/2 n^2 = 10^7 classifications and makes no
// pieces. A whole scene of such models stays below both bounds by orders of magnitude in
// practice; a build that reaches one has stopped being a picture anyone can read.
inline constexpr std::size_t kBspMaxPolygons = std::size_t{1} << 20;
inline constexpr std::size_t kBspMaxVertices = std::size_t{1} << 22;
inline constexpr std::uint64_t kBspMaxClassifications = std::uint64_t{1} << 30;
// Depth cuts of one polygon. Depths above 0.1 and within the float range need at most 2,047.
inline constexpr std::size_t kBspMaxDepthCuts = 4096;

// An empty list, with the storage of one from the free lists when there is one.
std::vector<std::uint32_t> take_bsp_list(BspBuffers& buffers);

// Appends every polygon of `list`, or the pieces it is split into, to `out` in drawing order.
// The list's storage goes back to the free lists.
void build_bsp(BspBuffers& buffers, std::vector<std::uint32_t>&& list,
               std::vector<std::uint32_t>& out);

// Splits a polygon by the plane (normal, offset) into a front and a back piece, appended to the
// polygon list in that order; vertices within the tolerance of the plane go to both pieces.
std::pair<std::uint32_t, std::uint32_t> split_polygon(BspBuffers& buffers, std::uint32_t polygon,
                                                      const std::array<float, 3>& normal,
                                                      float offset);

// Appends the polygon to `out`, or, when its depth range is wider than kBspDepthRatio, the
// pieces it is cut into at the geometric mean of its depths, nearer pieces first.
void bsp_depth_bounds(BspBuffers& buffers, std::uint32_t polygon, std::vector<std::uint32_t>& out);

}  // namespace brisklume
