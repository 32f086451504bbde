/*
 * Places one walker on its route and picks the sprite frame that faces the way it moves. Each
 * walker has a distance and a step offset from its number, which walker_position combines with the
 * step and the gap. walker_frame takes that position at two neighbouring steps and compares them
 * to learn the sense of movement, then maps the cell to a route point and the heading to a frame
 * list. Nothing is kept between calls, so the gap function has to answer for the neighbouring step
 * as well as for t.
 */
#include "nameplate/motion/walker.hpp"

#include <algorithm>

#include "util/saturate.hpp"

namespace brisklume {
namespace {

// Sense along the travel, not on screen: the way back of a bouncing path still counts as forward,
// because the travel includes it.
enum class WalkerSense : std::uint8_t { standing, forward, backward };

// Distance is in 1/256 pixel, steps in layer steps.
struct WalkerOffsets {
  std::int64_t distance = 0;
  std::int64_t steps = 0;
};

WalkerOffsets walker_offsets(const WalkerSpec& walkers, const PathMotion& motion,
                             std::int64_t walker) {
  const std::int64_t travel = path_travel(motion);
  if (walkers.even) {
    const std::int64_t count = std::max<std::int64_t>(walkers.count, 1);
    // Spread over one pass: the loop, one lap of it, or the cycle of a path with rests.
    std::int64_t base = motion.cycle;
    if (motion.segments.empty()) base = motion.steps / (motion.laps_timing ? motion.laps : 1);
    // Multiplying before dividing keeps rounding from piling up: with travel 20 and 3 walkers,
    // walker 2 gets 10240 / 3 = 3413, not twice 1706.
    return {saturating_mul(walker, travel * 256) / count, saturating_mul(walker, base) / count};
  }
  const std::int64_t spacing = walkers.spacing;
  std::int64_t step_spacing = 0;
  if (motion.laps_timing && !motion.segments.empty()) {
    if (travel != 0) {
      // Rounds spacing * moving_steps / travel to the nearest step, halves up: spacing 10, 30
      // moving steps and travel 40 make 7.5, and 163840 / 20480 gives 8.
      step_spacing = floor_div(
          saturating_add(travel * 256, saturating_mul(spacing * 512, motion.moving_steps)),
          travel * 512);
    }
  } else {
    const std::int64_t speed = constant_speed_or_one(motion.profile);
    // The same rounding for spacing * 256 / speed: spacing 10 at speed 300 is 8.53 steps, and 5420
    // / 600 floors to 9.
    step_spacing = floor_div(saturating_add(spacing * 512, speed), saturating_mul(speed, 2));
  }
  return {walker * spacing * 256, saturating_mul(walker, step_spacing)};
}

// Counting whole laps makes positions comparable across the seam, where the position alone drops
// back to the start although the walker moved on.
std::int64_t walker_absolute(const PathMotion& motion, const WalkerPosition& at) {
  return saturating_add(at.position, saturating_mul(at.lap, path_travel256(motion)));
}

bool facing_has_frames(const FacingFrames& frames, std::uint8_t heading) {
  return heading < frames.lists.size() && !frames.lists[heading].empty();
}

bool horizontal_heading(std::uint8_t heading) {
  return heading == kHeadingRight || heading == kHeadingLeft;
}

// The nearest horizontal heading from `from`, stepping `direction` along the travel: around it
// for wrap and bounce, within it for stop; right when there is none.
std::uint8_t nearest_horizontal_heading(const PathMotion& motion, const Route& route,
                                        std::int64_t from, std::int64_t direction) {
  const std::int64_t travel = path_travel(motion);
  const bool around = motion.end != PathEnd::stop;
  for (std::int64_t k = 1; k <= travel; ++k) {
    std::int64_t at = from + direction * k;
    if (around) {
      at = nonnegative_mod(at, travel);
    } else if (at < 0 || at >= travel) {
      break;
    }
    const std::uint8_t heading = route_heading_at(motion, route, at);
    if (horizontal_heading(heading)) return heading;
  }
  return kHeadingRight;
}

std::uint8_t walker_facing(const PathSpec& path, const PathMotion& motion, const Route& route,
                           std::int64_t cell, WalkerSense sense) {
  const std::int64_t travel = path_travel(motion);
  std::int64_t at = cell - 1;
  // A forward walker faces along the stretch it is about to enter, any other along the one that
  // ends at its cell. At cell 0 nothing ends there, so a path that comes round uses its last
  // stretch.
  if (sense == WalkerSense::forward) {
    at = std::min(travel - 1, cell);
  } else if (cell == 0) {
    at = motion.end == PathEnd::stop ? 0 : travel - 1;
  }
  std::uint8_t heading = route_heading_at(motion, route, at);
  const FacingFrames& frames = path.frames;
  if (sense == WalkerSense::backward) {
    if (horizontal_heading(heading)) return opposite_heading(heading);
    const std::uint8_t turned = opposite_heading(heading);
    if ((turned == kHeadingDown || turned == kHeadingUp) && facing_has_frames(frames, turned)) {
      return turned;
    }
    // Searches the cells a backward walker has just left, as the -1 below does for the others, so
    // one without frames for a vertical stretch keeps the side it had before the turn.
    return opposite_heading(nearest_horizontal_heading(motion, route, at, 1));
  }
  if (horizontal_heading(heading)) return heading;
  if (facing_has_frames(frames, heading)) return heading;
  return nearest_horizontal_heading(motion, route, at, -1);
}

}  // namespace

WalkerFrame walker_frame(const PathSpec& path, const PathMotion& motion, const Route& route,
                         std::uint32_t walker, std::int64_t t, WalkerGap gap) {
  const WalkerOffsets offsets = walker_offsets(path.walkers, motion, walker);
  const WalkerPosition at = walker_position(motion, t, gap(t), offsets.distance, offsets.steps);

  // The way it moves: against the step before, or at the first step of a stopping loop (where
  // the walk starts over) against the step after.
  const bool looking_ahead = motion.end == PathEnd::stop && nonnegative_mod(t, motion.steps) == 0;
  const std::int64_t other_t = looking_ahead ? saturating_add(t, 1) : saturating_sub(t, 1);
  const WalkerPosition other =
      walker_position(motion, other_t, gap(other_t), offsets.distance, offsets.steps);
  // Puts the two positions in time order, so a larger later one means forward whichever neighbour
  // was taken.
  const std::int64_t earlier = walker_absolute(motion, looking_ahead ? at : other);
  const std::int64_t later = walker_absolute(motion, looking_ahead ? other : at);
  WalkerSense sense = WalkerSense::standing;
  if (later > earlier) sense = WalkerSense::forward;
  if (later < earlier) sense = WalkerSense::backward;

  const std::int64_t travel = path_travel(motion);
  const std::int64_t length = motion.length;
  const std::int64_t cell = std::clamp<std::int64_t>(floor_div(at.position, 256), 0, travel);
  // Folds the way back onto the route: with length 100, cell 130 is point 70, or point 30 when the
  // path is reversed.
  std::int64_t point = cell > length ? 2 * length - cell : cell;
  if (motion.reverse) point = length - point;
  WalkerFrame frame;
  if (!route.points.empty()) {
    const auto count = static_cast<std::int64_t>(route.points.size());
    // On a closed route the point after the last is the first again: with 40 points, 40 becomes 0.
    const std::int64_t index = route.closed ? nonnegative_mod(point, count)
                                            : std::clamp<std::int64_t>(point, 0, count - 1);
    const RoutePoint& stand = route.points[static_cast<std::size_t>(index)];
    frame.x = stand.x;
    frame.y = stand.y;
  }
  const auto& lists = path.frames.lists;
  if (std::all_of(lists.begin(), lists.end(), [](const auto& list) { return list.empty(); })) {
    return frame;
  }
  const std::uint8_t facing = walker_facing(path, motion, route, cell, sense);
  const std::vector<std::uint16_t>* list = &lists[facing];
  if (list->empty()) {
    // A missing side is borrowed from the opposite heading's list and flagged for mirroring.
    list = &lists[opposite_heading(facing)];
    frame.mirrored = true;
  }
  if (list->empty()) {
    frame.mirrored = false;
    return frame;
  }
  frame.has_frame = true;
  const auto count = static_cast<std::int64_t>(list->size());
  // A standing walker holds the first frame. The others cycle by t alone, so walkers sharing a
  // list keep in step; a negative t still lands inside it, -1 of 4 giving 3.
  frame.frame =
      (*list)[sense == WalkerSense::standing ? 0
                                             : static_cast<std::size_t>(nonnegative_mod(t, count))];
  return frame;
}

}  // namespace brisklume
