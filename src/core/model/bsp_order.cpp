/*
 * Orders polygons for drawing from far to near, as seen by an eye at the origin, by partitioning
 * them with planes taken from the polygons themselves. build_bsp works through a stack of tasks;
 * order_list picks a splitter, sorts the rest into front, back and coplanar lists and pushes these
 * as new tasks, while finished indices are appended to the output. Lists hold indices into
 * BspBuffers::polygons, and a split appends new polygons and vertices there, so references into
 * those vectors must not be held across one. Emptied lists return to a pool in the same buffers.
 * bsp_depth_bounds is a separate entry that uses split_polygon to cut one polygon into pieces of
 * limited depth range.
 */
#include "model/bsp_order.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "util/fault.hpp"

namespace brisklume {

namespace {

using List = std::vector<std::uint32_t>;
using Plane = std::array<float, 3>;

// The values are bits: a polygon with vertices on both sides collects kFront | kBack, which is 3,
// kSpanning.
enum Side : std::uint8_t { kCoplanar = 0, kFront = 1, kBack = 2, kSpanning = 3 };

// At the origin this yields just `offset`, which is how order_list learns the eye's side of a
// plane.
float plane_distance(const BspVertex& vertex, const Plane& normal, float offset) {
  return normal[0] * vertex.x + normal[1] * vertex.y + normal[2] * vertex.z + offset;
}

void check_vertices(const BspBuffers& buffers, const BspPolygon& polygon) {
  // The sum is taken in 64 bits because `first` + `count` could wrap in 32 and pass the test.
  if (std::uint64_t{polygon.first} + polygon.count > buffers.vertices.size()) {
    raise_fault("polygon vertices out of range");
  }
}

Side classify(const BspBuffers& buffers, const BspPolygon& polygon, const Plane& normal,
              float offset) {
  check_vertices(buffers, polygon);
  std::uint8_t side = kCoplanar;
  // Once both bits are set no further vertex can change the result, so the walk stops. Vertices
  // within the tolerance set no bit, so a polygon touching the plane at an edge still counts as
  // lying on one side.
  for (std::uint32_t k = 0; k < polygon.count && side != kSpanning; ++k) {
    const float distance = plane_distance(buffers.vertices[polygon.first + k], normal, offset);
    if (distance > kBspPlaneTolerance) side |= kFront;
    if (distance < -kBspPlaneTolerance) side |= kBack;
  }
  return static_cast<Side>(side);
}

// Clearing keeps the capacity, so a later take_bsp_list can hand out the storage without
// allocating.
void recycle(BspBuffers& buffers, List&& list) {
  list.clear();
  buffers.free_lists.push_back(std::move(list));
}

// Tested between partition steps, not inside them, so one step may run past a limit before
// order_list sees it. What is left of a list is then drawn in the order it has.
bool over_budget(const BspBuffers& buffers) {
  return buffers.classifications >= kBspMaxClassifications ||
         buffers.polygons.size() >= kBspMaxPolygons || buffers.vertices.size() >= kBspMaxVertices;
}

std::uint32_t list_index(std::size_t size) {
  // The maximum itself is refused too, so the index after a returned one still fits in 32 bits;
  // split_polygon needs that for its second piece.
  if (size >= std::numeric_limits<std::uint32_t>::max()) raise_fault("BSP list too large");
  return static_cast<std::uint32_t>(size);
}

// The position (from `begin`) of the splitter: the lowest score 4 * spanning + |front - back|
// among up to four evenly spaced planar candidates, the earlier one on a tie, position 0 when
// none is planar. A candidate's walk stops once it can no longer beat the best so far.
std::size_t choose_splitter(BspBuffers& buffers, const List& list, std::size_t begin) {
  const std::size_t n = list.size() - begin;
  // With four candidates, 10 polygons give step 2 and positions 0, 2, 4 and 6; 3 polygons give
  // step 1 and the loop ends after position 2.
  const std::size_t step = std::max<std::size_t>(1, n / kBspMaxCandidates);
  std::int64_t best_score = std::numeric_limits<std::int64_t>::max();
  std::size_t best = 0;
  for (std::size_t c = 0; c < kBspMaxCandidates; ++c) {
    const std::size_t position = c * step;
    if (position >= n) break;
    const BspPolygon& candidate = checked_at(buffers.polygons, list[begin + position]);
    if (!candidate.planar) continue;
    const Plane normal = candidate.normal;
    const float offset = candidate.offset;
    std::int64_t front = 0;
    std::int64_t back = 0;
    std::int64_t spanning = 0;
    bool beaten = false;
    for (std::size_t i = 0;; ++i) {
      const auto remaining = static_cast<std::int64_t>(n - i);
      const std::int64_t imbalance = front > back ? front - back : back - front;
      // Each polygon still to come can lower the imbalance by at most one, so this is the least
      // score the candidate can end with. With weight 4, one spanning polygon, five in front, none
      // behind and three left, it is 4 + (5 - 3) = 6. At i == n nothing remains and the bound is
      // the exact score, so passing it means a strict win; equality counts as beaten, which keeps
      // the earlier candidate on a tie.
      if (kBspSplitWeight * spanning + std::max<std::int64_t>(0, imbalance - remaining) >=
          best_score) {
        beaten = true;
        break;
      }
      if (i == n) break;
      const BspPolygon& polygon = checked_at(buffers.polygons, list[begin + i]);
      ++buffers.classifications;
      switch (classify(buffers, polygon, normal, offset)) {
        case kFront:
          ++front;
          break;
        case kBack:
          ++back;
          break;
        case kSpanning:
          ++spanning;
          break;
        case kCoplanar:
          break;
      }
    }
    if (beaten) continue;
    best_score = kBspSplitWeight * spanning + (front > back ? front - back : back - front);
    best = position;
  }
  return best;
}

// Stable order by tag: equal tags keep their order, so the splitter stays ahead of its tag.
void sort_by_tag(BspBuffers& buffers, List& coplanar) {
  const auto tag_of = [&buffers](std::uint32_t polygon) {
    return checked_at(buffers.polygons, polygon).tag;
  };
  const bool sorted =
      std::is_sorted(coplanar.begin(), coplanar.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return tag_of(a) < tag_of(b); });
  if (sorted) return;
  std::vector<std::uint64_t>& keys = buffers.sort_keys;
  keys.clear();
  for (std::size_t i = 0; i < coplanar.size(); ++i) {
    // The tag sits in the high half and the position in the low half, which makes every key
    // distinct and lets a plain sort keep equal tags in order. Tags 7, 3, 7 come out as positions
    // 1, 0, 2.
    keys.push_back(std::uint64_t{tag_of(coplanar[i])} << 32 | list_index(i));
  }
  std::sort(keys.begin(), keys.end());
  List ordered = take_bsp_list(buffers);
  for (const std::uint64_t key : keys) ordered.push_back(coplanar[key & 0xFFFFFFFFu]);
  // After the swap `ordered` holds the old storage, which goes back to the pool.
  std::swap(ordered, coplanar);
  recycle(buffers, std::move(ordered));
}

void draw_rest(BspBuffers& buffers, BspTask&& task, List& out) {
  // Entries before `begin` were already written to `out` when order_list peeled them.
  out.insert(out.end(), task.list.begin() + static_cast<std::ptrdiff_t>(task.begin),
             task.list.end());
  recycle(buffers, std::move(task.list));
}

// One list of the partition: peels splitters without a plane, then partitions by the first
// planar splitter and schedules its three lists on the work stack in drawing order.
void order_list(BspBuffers& buffers, BspTask&& task, List& out) {
  List& list = task.list;
  while (true) {
    const std::size_t n = list.size() - task.begin;
    // Empty lists arrive here as well, since a partition pushes all three lists whatever their
    // size; they add nothing and only return their storage.
    if (n < 2 || over_budget(buffers)) {
      draw_rest(buffers, std::move(task), out);
      return;
    }
    const std::size_t winner = choose_splitter(buffers, list, task.begin);
    std::swap(list[task.begin], list[task.begin + winner]);
    const std::uint32_t splitter_index = list[task.begin];
    // A copy, because split_polygon below appends to buffers.polygons and may move its storage.
    const BspPolygon splitter = checked_at(buffers.polygons, splitter_index);
    // A winner without a plane means that none of the sampled candidates had one. It is drawn
    // ahead of the rest of the list, and the loop tries again with one polygon fewer.
    if (!splitter.planar) {
      out.push_back(splitter_index);
      ++task.begin;
      continue;
    }
    List coplanar = take_bsp_list(buffers);
    List front = take_bsp_list(buffers);
    List back = take_bsp_list(buffers);
    coplanar.push_back(splitter_index);
    for (std::size_t i = task.begin + 1; i < list.size(); ++i) {
      const std::uint32_t index = list[i];
      ++buffers.classifications;
      switch (classify(buffers, checked_at(buffers.polygons, index), splitter.normal,
                       splitter.offset)) {
        case kSpanning: {
          // The two pieces take the place of the spanning polygon, whose own index enters no list
          // and so is not drawn.
          const auto [front_piece, back_piece] =
              split_polygon(buffers, index, splitter.normal, splitter.offset);
          front.push_back(front_piece);
          back.push_back(back_piece);
          break;
        }
        case kFront:
          front.push_back(index);
          break;
        case kBack:
          back.push_back(index);
          break;
        case kCoplanar:
          coplanar.push_back(index);
          break;
      }
    }
    sort_by_tag(buffers, coplanar);
    recycle(buffers, std::move(list));
    // The stack runs last in, first out: push the list to draw last first.
    const bool eye_in_front = splitter.offset > 0.0f;
    // The offset is the plane's value at the eye, so a positive one puts the eye on the front
    // side. The front list is then the nearer one and must be drawn over the others. Neither list
    // contains the splitter, so both are shorter than the list they came from and the work ends.
    List& drawn_last = eye_in_front ? front : back;
    List& drawn_first = eye_in_front ? back : front;
    buffers.tasks.push_back(BspTask{std::move(drawn_last), 0, false});
    // sort_by_tag has settled this order, so the task is marked to be drawn without another
    // partition.
    buffers.tasks.push_back(BspTask{std::move(coplanar), 0, true});
    buffers.tasks.push_back(BspTask{std::move(drawn_first), 0, false});
    return;
  }
}

void append_polygon(BspBuffers& buffers, const BspPolygon& source, std::size_t first,
                    std::size_t end) {
  // The piece inherits the source's plane and tag, so it can serve as a splitter and sorts among
  // coplanar polygons as the source would.
  BspPolygon piece = source;
  piece.first = list_index(first);
  piece.count = list_index(end - first);
  buffers.polygons.push_back(piece);
}

// Nearest and deepest vertex depth (-z), ignoring values that are not numbers.
std::pair<float, float> depth_range(const BspBuffers& buffers, const BspPolygon& polygon) {
  check_vertices(buffers, polygon);
  // Starting at 0 means a polygon wholly behind the eye reports a largest depth of 0, for which
  // depth_cut finds no cut.
  float largest = 0.0f;
  float smallest = std::numeric_limits<float>::max();
  for (std::uint32_t k = 0; k < polygon.count; ++k) {
    const float depth = -buffers.vertices[polygon.first + k].z;
    if (depth > largest) largest = depth;
    if (depth < smallest) smallest = depth;
  }
  return {smallest, largest};
}

// The geometric mean of the two depths, or nothing when no cut there can shrink both pieces
// (depths at or below 0, infinities, or a range so thin that the plane tolerance swallows it).
std::optional<float> depth_cut(float smallest, float largest) {
  float cut = std::sqrt(largest * smallest);
  // The product can overflow although the mean fits: 1e20 and 1e30 multiply past the float range,
  // while their separate roots give 1e25.
  if (std::isinf(cut)) cut = std::sqrt(largest) * std::sqrt(smallest);
  // Written as a negated test so that NaN also ends here: depths -1 and 4 give the root of -4, and
  // every comparison with it is false.
  if (!(cut - smallest > kBspPlaneTolerance && largest - cut > kBspPlaneTolerance)) {
    return std::nullopt;
  }
  if (!std::isfinite(cut)) return std::nullopt;
  return cut;
}

}  // namespace

std::vector<std::uint32_t> take_bsp_list(BspBuffers& buffers) {
  if (buffers.free_lists.empty()) return List();
  List list = std::move(buffers.free_lists.back());
  buffers.free_lists.pop_back();
  list.clear();
  return list;
}

// Takes over `list` and appends to `out`. The classification count restarts with each call,
// whereas the polygon and vertex limits apply to the buffers' total size.
void build_bsp(BspBuffers& buffers, std::vector<std::uint32_t>&& list,
               std::vector<std::uint32_t>& out) {
  buffers.classifications = 0;
  buffers.tasks.push_back(BspTask{std::move(list), 0, false});
  while (!buffers.tasks.empty()) {
    // Moved out before the pop, since order_list pushes onto the same stack.
    BspTask task = std::move(buffers.tasks.back());
    buffers.tasks.pop_back();
    if (task.draw_as_is) {
      draw_rest(buffers, std::move(task), out);
    } else {
      order_list(buffers, std::move(task), out);
    }
  }
}

std::pair<std::uint32_t, std::uint32_t> split_polygon(BspBuffers& buffers, std::uint32_t polygon,
                                                      const std::array<float, 3>& normal,
                                                      float offset) {
  // Copied because append_polygon grows the vector that holds it. The source polygon and its
  // vertices stay in the buffers unchanged.
  const BspPolygon source = checked_at(buffers.polygons, polygon);
  check_vertices(buffers, source);
  std::vector<BspVertex>& vertices = buffers.vertices;
  // A polygon's vertices must be contiguous, so the front piece is written straight to the end of
  // `vertices` while the back piece waits in scratch until the front one is complete.
  std::vector<BspVertex>& back = buffers.scratch;
  back.clear();
  const std::size_t front_first = vertices.size();
  for (std::uint32_t k = 0; k < source.count; ++k) {
    // Held by value, as the push_back calls below may move the vertex storage.
    const BspVertex a = vertices[source.first + k];
    const BspVertex b = vertices[source.first + (k + 1 == source.count ? 0 : k + 1)];
    const float da = plane_distance(a, normal, offset);
    const float db = plane_distance(b, normal, offset);
    // A vertex within the tolerance passes both tests and goes to both pieces, so no crossing is
    // needed there. For distances 1, 1, -1, -1 the front piece gets the first two vertices and
    // both crossings, the back piece the last two and the same crossings.
    if (da >= -kBspPlaneTolerance) vertices.push_back(a);
    if (da <= kBspPlaneTolerance) back.push_back(a);
    if ((da > kBspPlaneTolerance && db < -kBspPlaneTolerance) ||
        (da < -kBspPlaneTolerance && db > kBspPlaneTolerance)) {
      // The distances have opposite signs and each exceeds the tolerance, so the divisor cannot be
      // 0. With da = 3 and db = -1, t is 0.75, and texture coordinates are interpolated by the
      // same share.
      const float t = da / (da - db);
      const BspVertex crossing{a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t, a.x + (b.x - a.x) * t,
                               a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
      vertices.push_back(crossing);
      back.push_back(crossing);
    }
  }
  const std::size_t back_first = vertices.size();
  vertices.insert(vertices.end(), back.begin(), back.end());
  back.clear();
  const std::uint32_t front_index = list_index(buffers.polygons.size());
  append_polygon(buffers, source, front_first, back_first);
  append_polygon(buffers, source, back_first, vertices.size());
  return {front_index, front_index + 1};
}

// Appends the pieces to `out` from nearest to farthest; a polygon that needs no cut, or allows
// none, is appended as it is.
void bsp_depth_bounds(BspBuffers& buffers, std::uint32_t polygon, std::vector<std::uint32_t>& out) {
  std::vector<std::uint32_t>& pending = buffers.depth_pending;
  pending.clear();
  pending.push_back(polygon);
  std::size_t cuts = 0;
  while (!pending.empty()) {
    const std::uint32_t piece = pending.back();
    pending.pop_back();
    const auto [smallest, largest] = depth_range(buffers, checked_at(buffers.polygons, piece));
    // A piece is left whole once its farthest depth is at most kBspDepthRatio times its nearest.
    // Cutting at the geometric mean shares the ratio evenly: depths 1 to 16 are cut at 4, giving 1
    // to 4 and 4 to 16, each with ratio 4.
    const std::optional<float> cut =
        smallest * kBspDepthRatio >= largest ? std::nullopt : depth_cut(smallest, largest);
    if (!cut || cuts >= kBspMaxDepthCuts || buffers.polygons.size() >= kBspMaxPolygons ||
        buffers.vertices.size() >= kBspMaxVertices) {
      out.push_back(piece);
      continue;
    }
    ++cuts;
    // This plane's distance is z + cut, or cut minus depth, so the front piece is the nearer one.
    const auto [nearer, farther] = split_polygon(buffers, piece, {0.0f, 0.0f, 1.0f}, *cut);
    // The farther piece goes on the stack first, so the nearer one and all its own pieces are
    // finished before it.
    pending.push_back(farther);
    pending.push_back(nearer);
  }
}

}  // namespace brisklume
