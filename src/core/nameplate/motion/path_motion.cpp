/*
 * Plans how a walker travels along a route and tells where it stands at a given step, in 1/256
 * pixel. plan_path_motion measures the route, builds a speed profile from laps or keyframes, and
 * adds timed segments only when something pauses. walker_position reads that plan: without
 * segments the distance follows straight from the step, with them the step is looked up within one
 * pass of moves and rests. route_heading_at turns a travel position back into a place on the
 * route.
 */
#include "nameplate/motion/path_motion.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "util/saturate.hpp"

namespace brisklume {
namespace {

// A rest of `pause` steps at a travel position.
struct PathRest {
  // In pixels along the travel, so on a bounce it can lie beyond the route's length.
  std::int64_t position = 0;
  std::int64_t pause = 0;
};

std::int64_t profile_start(const SpeedProfile& profile) {
  return saturate_cast<std::int64_t>(profile.start);
}

// Distance from the profile's start to x steps after it.
std::int64_t profile_cumulative(const SpeedProfile& profile, std::int64_t x) {
  const auto n = static_cast<std::int64_t>(profile.sums.size());
  if (profile.cyclic) {
    if (n == 0) return 0;
    // The last sum is the distance of a whole period, so n sums span n - 1 steps. With sums 0,
    // 256, 768 the period is 2, and x = 5 gives 2 * 768 + 256 = 1792; x = -1 gives -768 + 256 =
    // -512.
    const std::int64_t period = std::max<std::int64_t>(n - 1, 1);
    return saturating_add(saturating_mul(floor_div(x, period), profile.sums.back()),
                          profile.sums[static_cast<std::size_t>(nonnegative_mod(x, period))]);
  }
  const std::int64_t last = n == 0 ? 0 : n - 1;
  if (x < 1) return saturating_mul(x, profile.before);
  if (x < last) return profile.sums[static_cast<std::size_t>(x)];
  const std::int64_t total = n == 0 ? 0 : profile.sums.back();
  return saturating_add(
      total, saturating_mul(saturating_sub(x, std::max<std::int64_t>(last, 1)), profile.after));
}

std::int64_t path_length_of(const Route& route) {
  auto length = static_cast<std::int64_t>(route.points.size());
  // An open route of N points has N - 1 moves between them; a closed one also has the move from
  // the last point back to the first.
  if (!route.closed && length > 0) --length;
  return std::min(length, kMostPathLength);
}

SpeedProfile laps_profile(std::uint32_t laps, std::int64_t travel, std::int64_t steps) {
  // Needs steps of at least 1. Two laps of 100 pixels in 50 steps give 2 * 100 * 256 / 50 = 1024,
  // or 4 pixels a step; a remainder is dropped.
  const std::uint64_t v =
      saturating_mul(saturating_mul(std::uint64_t{laps}, static_cast<std::uint64_t>(travel)),
                     std::uint64_t{256}) /
      static_cast<std::uint64_t>(steps);
  const auto speed = saturate_cast<std::int64_t>(v);
  return SpeedProfile{{0, speed}, 0, speed, speed, true};
}

// The rests of the path in travel positions: resting points, stops, and for a bounce the same
// places on the way back.
std::vector<PathRest> path_rests(const PathSpec& path, const Route& route, std::int64_t length) {
  std::vector<PathRest> rests;
  if (const auto* points = std::get_if<std::vector<PathPoint>>(&path.route)) {
    const std::size_t vertices = std::min(route.segment_ends.size(), points->size());
    for (std::size_t j = 0; j < vertices; ++j) {
      if ((*points)[j].pause == 0) continue;
      const std::int64_t at = std::min<std::int64_t>(length, route.segment_ends[j]);
      // Point rests are measured along the route, so a reversed path mirrors them into travel
      // order. Stops below are taken as fractions of the travel itself and are not mirrored.
      rests.push_back({path.reverse ? length - at : at, (*points)[j].pause});
    }
  }
  for (const PathStop& stop : path.stops) {
    const double at = std::floor(stop.at * static_cast<double>(length) + 0.5);
    rests.push_back(
        {std::clamp<std::int64_t>(saturate_cast<std::int64_t>(at), 0, length), stop.pause});
  }
  if (path.end == PathEnd::bounce) {
    // The count is taken before the loop because the loop appends to the same vector, and each
    // rest is copied because push_back may move the elements.
    const std::size_t outward = rests.size();
    for (std::size_t k = 0; k < outward; ++k) {
      const PathRest rest = rests[k];
      // The way back meets a rest at 30 of 100 again at 170. The far end is passed once per pass,
      // and 0 is where the next pass begins, so neither gets a twin.
      if (rest.position > 0 && rest.position < length) {
        rests.push_back({2 * length - rest.position, rest.pause});
      }
    }
  }
  std::erase_if(rests, [](const PathRest& rest) { return rest.pause <= 0; });
  return rests;
}

// Positions 0 and travel, every rest merged into the entry at its position, in order.
std::vector<PathRest> merged_rests(std::vector<PathRest> rests, std::int64_t travel) {
  // Both ends are present even without a pause, so the segments cover the whole travel. Travel
  // must be above 0 to keep the two apart.
  std::vector<PathRest> entries = {{0, 0}, {travel, 0}};
  for (const PathRest& rest : rests) {
    const auto same = std::find_if(entries.begin(), entries.end(), [&](const PathRest& entry) {
      return entry.position == rest.position;
    });
    if (same != entries.end()) {
      same->pause = saturating_add(same->pause, rest.pause);
    } else {
      entries.push_back(rest);
    }
  }
  std::sort(entries.begin(), entries.end(), [](const PathRest& a, const PathRest& b) {
    return a.position != b.position ? a.position < b.position : a.pause < b.pause;
  });
  return entries;
}

void plan_motion_segments(PathMotion& motion, const std::vector<PathRest>& rests) {
  const std::int64_t travel = path_travel(motion);
  const std::vector<PathRest> entries = merged_rests(rests, travel);
  std::int64_t total = 0;
  for (const PathRest& entry : entries) total = saturating_add(total, entry.pause);
  const std::int64_t per_step =
      constant_speed_profile(motion.profile)
          ? constant_speed_or_one(motion.profile)
          : floor_div(speed_distance(motion.profile, 0, motion.steps), motion.steps);
  if (motion.laps_timing) {
    // Rests are taken out of the lap's time: 120 steps, 2 laps and 20 steps of rest leave 40 for
    // moving. Rests that use up the lap still leave 1, and the pass then runs longer than the
    // lap's share.
    motion.moving_steps =
        std::max<std::int64_t>(saturating_sub(motion.steps / motion.laps, total), 1);
  }
  std::int64_t start = entries.front().pause;
  std::int64_t reached = 0;  // N of the previous entry: moving steps shared out by distance
  for (std::size_t k = 1; k < entries.size(); ++k) {
    const std::int64_t from = entries[k - 1].position;
    const std::int64_t to = entries[k].position;
    std::int64_t duration = 0;
    if (motion.laps_timing) {
      // Rounds the running total, not each duration, so errors do not add up and the durations sum
      // to moving_steps. With 10 steps over 30 pixels and rests at 10 and 20, the totals 3, 7, 10
      // give durations 3, 4, 3.
      const std::int64_t next = floor_div(
          saturating_add(saturating_mul(saturating_mul(motion.moving_steps, 2), to), travel),
          2 * travel);
      duration = next - reached;
      reached = next;
    } else {
      // Rounded up so that a part step still counts: 10 pixels are 2560 units, which at 1000 a
      // step take 3 steps.
      duration = ceil_div(saturating_mul(to - from, 256), std::max<std::int64_t>(per_step, 1));
    }
    motion.segments.push_back({start, duration, from, to});
    // The next segment leaves after the rest at this one's end, so after the last segment start
    // holds the length of the whole pass, final rest included.
    start = saturating_add(saturating_add(start, duration), entries[k].pause);
  }
  motion.cycle = std::max<std::int64_t>(start, 1);
}

WalkerPosition segment_position(const PathMotion& motion, std::int64_t u, std::int64_t speed) {
  const auto& segments = motion.segments;
  // Finds the last segment that has started by step u; before the first one the walker is still in
  // its opening rest.
  const auto after = std::upper_bound(
      segments.begin(), segments.end(), u,
      [](std::int64_t step, const MotionSegment& segment) { return step < segment.start; });
  if (after == segments.begin()) return {0, saturating_mul(segments.front().from, 256)};
  const MotionSegment& segment = *(after - 1);
  const std::int64_t k = u - segment.start;
  const std::int64_t from = segment.from * 256;
  const std::int64_t span = (segment.to - segment.from) * 256;
  // Past its duration the walker rests at the segment's end. This check also keeps a duration of 0
  // from reaching the division below.
  if (k >= segment.duration) return {0, segment.to * 256};
  if (motion.laps_timing) return {0, from + floor_div(saturating_mul(span, k), segment.duration)};
  return {0, from + std::min(span, saturating_mul(k, speed))};
}

}  // namespace

std::int64_t speed_distance(const SpeedProfile& profile, std::int64_t a, std::int64_t b) {
  const std::int64_t start = profile_start(profile);
  return saturating_sub(profile_cumulative(profile, saturating_sub(b, start)),
                        profile_cumulative(profile, saturating_sub(a, start)));
}

bool constant_speed_profile(const SpeedProfile& profile) {
  return profile.cyclic && profile.sums.size() == 2;
}

// At least 1 because walker_position divides by it.
std::int64_t constant_speed_or_one(const SpeedProfile& profile) {
  return constant_speed_profile(profile) ? std::max<std::int64_t>(profile.sums[1], 1) : 1;
}

std::int64_t path_travel(const PathMotion& motion) {
  return motion.end == PathEnd::bounce ? 2 * motion.length : motion.length;
}

std::int64_t path_travel256(const PathMotion& motion) {
  return path_travel(motion) * 256;
}

PathMotion plan_path_motion(const PathSpec& path, const Route& route, std::int64_t steps) {
  PathMotion motion;
  // Steps, length and end are set first: path_travel reads the last two, and steps is a divisor
  // from here on.
  motion.steps = std::max<std::int64_t>(steps, 1);
  motion.length = path_length_of(route);
  motion.reverse = path.reverse;
  motion.end = path.end;
  const std::int64_t travel = path_travel(motion);
  if (const auto* laps = std::get_if<PathLaps>(&path.timing)) {
    motion.laps_timing = true;
    motion.laps = std::max<std::uint32_t>(laps->laps, 1);
    motion.profile = laps_profile(motion.laps, travel, motion.steps);
  } else {
    motion.profile = sample_track(std::get<std::vector<TrackKey>>(path.timing),
                                  saturate_cast<std::uint32_t>(motion.steps), 1);
  }
  const std::vector<PathRest> rests = path_rests(path, route, motion.length);
  // A travel of 0 would make the lap shares divide by zero; without segments walker_position
  // returns the start for it.
  if (!rests.empty() && travel > 0) plan_motion_segments(motion, rests);
  return motion;
}

WalkerPosition walker_position(const PathMotion& motion, std::int64_t t, std::int64_t gap,
                               std::int64_t distance_offset, std::int64_t step_offset) {
  const std::int64_t travel256 = path_travel256(motion);
  if (travel256 == 0) return {};
  const bool stops = motion.end == PathEnd::stop;
  if (stops) t = nonnegative_mod(t, motion.steps);
  if (motion.segments.empty()) {
    std::int64_t p =
        motion.laps_timing
            ? floor_div(saturating_mul(saturating_mul(t, travel256), motion.laps), motion.steps)
            : speed_distance(motion.profile, 0, t);
    p = saturating_sub(saturating_add(p, gap), distance_offset);
    if (stops) return {0, std::clamp<std::int64_t>(p, 0, travel256)};
    // A walker behind the start belongs to the lap before: p = -256 on a travel of 25600 gives lap
    // -1, position 25344.
    return {floor_div(p, travel256), nonnegative_mod(p, travel256)};
  }
  const std::int64_t speed = constant_speed_or_one(motion.profile);
  // With rests, distance no longer maps evenly to time, so the gap is turned into steps and
  // step_offset replaces distance_offset.
  std::int64_t u = saturating_sub(saturating_add(t, floor_div(gap, speed)), step_offset);
  std::int64_t lap = 0;
  if (stops) {
    // A stopping path does not wrap within its loop: followers wait at the start until their time
    // comes and stay at the end once the pass is over.
    if (u < 0) return {0, 0};
    if (u >= motion.cycle) return {0, travel256};
  } else {
    lap = floor_div(u, motion.cycle);
    u = nonnegative_mod(u, motion.cycle);
  }
  WalkerPosition at = segment_position(motion, u, speed);
  at.lap = lap;
  return at;
}

std::uint8_t opposite_heading(std::uint8_t heading) {
  switch (heading) {
    case kHeadingRight:
      return kHeadingLeft;
    case kHeadingLeft:
      return kHeadingRight;
    case kHeadingUp:
      return kHeadingDown;
    case kHeadingDown:
      return kHeadingUp;
    default:
      return heading;
  }
}

std::uint8_t route_heading_at(const PathMotion& motion, const Route& route, std::int64_t at) {
  const std::int64_t length = motion.length;
  if (length <= 0 || at < 0 || at >= path_travel(motion)) return kNoHeading;
  const bool out = at < length;
  // On the way back the same move is crossed the other way: with length 10, travel position 12
  // lies on move 19 - 12 = 7.
  const std::int64_t along = out ? at : 2 * length - 1 - at;
  const std::int64_t wanted = motion.reverse ? length - 1 - along : along;
  const auto count = static_cast<std::int64_t>(route.headings.size());
  if (count == 0) return kNoHeading;
  const std::int64_t index = route.closed ? nonnegative_mod(wanted, count)
                                          : std::clamp<std::int64_t>(wanted, 0, count - 1);
  const std::uint8_t heading = route.headings[static_cast<std::size_t>(index)];
  // Being on the way back and being reversed each flip the direction, so both together leave the
  // route's own heading.
  return out != motion.reverse ? heading : opposite_heading(heading);
}

}  // namespace brisklume
