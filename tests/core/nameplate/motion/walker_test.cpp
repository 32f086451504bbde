/*
 * Checks how walkers move along a route of pixels: the distance under a speed profile, the plan of
 * a path, the heading at a place, and the spot and frame a walker shows. The helpers build small
 * routes whose results can be counted by hand, mostly at one pixel a step. A path and a route
 * first go through plan_path_motion for a given loop length, and the motion it returns is then
 * read by route_heading_at or walker_frame together with the same route. The tests share no
 * changing state.
 */
#include "nameplate/motion/walker.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Speeds and gaps count in 1/256 of a pixel, so a speed of kPixel moves a walker exactly one pixel
// a step.
constexpr std::int32_t kPixel = 256;

std::vector<TrackKey> walk_speed(std::int32_t per_step) {
  return {TrackKey{TrackKeyValue::constant, per_step, 0, KeyEase::step}};
}

// A 10 x 10 square walked clockwise from its top-left: 40 points, headings right, down, left, up.
Route square_route() {
  const std::vector<PlatePoint> corners = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  return polyline_route(corners, true);
}

// A straight line of `points` points to the right.
Route line_route(std::int32_t points) {
  // Both ends count as points: 40 points reach x = 39 and make an open walk of 39 pixels. One
  // point leaves nothing to travel.
  const std::vector<PlatePoint> ends = {{0, 0}, {points - 1, 0}};
  return polyline_route(ends, false);
}

PathSpec walk_path(PathEnd end, PathTiming timing) {
  PathSpec path;
  path.end = end;
  path.timing = std::move(timing);
  return path;
}

// A distance adds the speeds of the steps from a up to, but not including, b. The sums are running
// totals, so {0, 3, 5} means speeds 3 and 2, repeated when cyclic: from 1 to 6 that is 2 + 3 + 2 +
// 3 + 2 = 12. Swapping the ends only turns the sign.
TEST(PathMotion, SpeedDistanceReadsCyclicAndStartedProfiles) {
  const SpeedProfile cyclic{{0, 3, 5}, 0, 0, 0, true};
  const SpeedProfile started{{0, 10, 25, 45}, 3, 7, 20, false};
  const SpeedProfile empty{{}, 0, 4, 6, false};
  struct DistanceCase {
    const SpeedProfile* profile;
    std::int64_t a;
    std::int64_t b;
    std::int64_t distance;
  };
  const DistanceCase cases[] = {
      {&cyclic, 1, 6, 12},   {&cyclic, 6, 1, -12}, {&cyclic, -3, 0, 7},
      {&started, 0, 8, 106},  // 7 a step before 3, then 10, 15, 20, then 20 a step after 6
      {&started, 4, 5, 15},  {&started, 3, 3, 0},  {&empty, -2, 3, 8 + 12},
  };
  for (const DistanceCase& c : cases) {
    EXPECT_EQ(speed_distance(*c.profile, c.a, c.b), c.distance) << c.a << ".." << c.b;
  }
  // Two steps already add up to INT64_MAX - 1, so a thousand would overflow. The sum must stop at
  // INT64_MAX, and at -INT64_MAX rather than INT64_MIN backwards, so either result can be negated.
  const SpeedProfile fast{{0, INT64_MAX / 2, INT64_MAX - 1}, 0, 0, 0, true};
  EXPECT_EQ(speed_distance(fast, 0, 1000), INT64_MAX);
  EXPECT_EQ(speed_distance(fast, 1000, 0), -INT64_MAX);
}

TEST(PathMotion, PlansRestsAsSegments) {
  // Points (0, 0), (10, 0), (10, 10): vertices at 0, 10 and 20 pixels.
  std::vector<PathPoint> points(3);
  points[1].pause = 5;
  std::vector<PathPoint> first_rests(3);
  first_rests[0].pause = 5;
  const std::vector<PlatePoint> bend = {{0, 0}, {10, 0}, {10, 10}};
  const Route bent = polyline_route(bend, false);
  const Route line = line_route(101);

  PathSpec resting = walk_path(PathEnd::wrap, walk_speed(kPixel));
  resting.route = points;
  PathSpec bouncing = resting;
  // A bounce passes the middle point on the way out and again on the way back, so its rest counts
  // twice: 40 moving steps plus 2 x 5 make 50.
  bouncing.end = PathEnd::bounce;
  PathSpec reversed = resting;
  reversed.route = first_rests;
  reversed.reverse = true;
  PathSpec halfway = walk_path(PathEnd::wrap, walk_speed(kPixel));
  halfway.stops = {{0.5, 10}};
  PathSpec lapped = halfway;
  // With laps the loop length is fixed, so the rest takes its steps from the walk: 100 - 10 leaves
  // 90, 45 for each half. With a speed the rest lengthens the cycle instead, to 110.
  lapped.timing = PathLaps{1};
  PathSpec at_start = walk_path(PathEnd::wrap, walk_speed(kPixel));
  at_start.stops = {{0.0, 3}, {0.0, 2}};
  PathSpec slow = halfway;
  slow.timing = walk_speed(kPixel / 2);

  struct PlanCase {
    const char* name;
    const PathSpec* path;
    const Route* route;
    std::int64_t steps;
    // Each segment reads: first step, number of steps, pixel it starts from, pixel it ends at.
    // After {0, 10, 0, 10}, a segment {15, 10, 10, 20} leaves steps 10 to 14 uncovered, and those
    // are the rest.
    std::vector<MotionSegment> segments;
    std::int64_t cycle;
  };
  const PlanCase cases[] = {
      {"rest at a point", &resting, &bent, 60, {{0, 10, 0, 10}, {15, 10, 10, 20}}, 25},
      {"bounce rests there both ways",
       &bouncing,
       &bent,
       60,
       {{0, 10, 0, 10}, {15, 20, 10, 30}, {40, 10, 30, 40}},
       50},
      {"reversed: the first point is the end", &reversed, &bent, 60, {{0, 20, 0, 20}}, 25},
      {"stop halfway", &halfway, &line, 100, {{0, 50, 0, 50}, {60, 50, 50, 100}}, 110},
      {"half speed", &slow, &line, 100, {{0, 100, 0, 50}, {110, 100, 50, 100}}, 210},
      {"laps share the moving steps",
       &lapped,
       &line,
       100,
       {{0, 45, 0, 50}, {55, 45, 50, 100}},
       100},
      {"rests at 0 add up and delay the start", &at_start, &bent, 60, {{5, 20, 0, 20}}, 25},
  };
  for (const PlanCase& c : cases) {
    const PathMotion motion = plan_path_motion(*c.path, *c.route, c.steps);
    EXPECT_EQ(motion.segments, c.segments) << c.name;
    EXPECT_EQ(motion.cycle, c.cycle) << c.name;
  }
  const PathMotion lapped_motion = plan_path_motion(lapped, line, 100);
  EXPECT_EQ(lapped_motion.moving_steps, 90);
  EXPECT_EQ(lapped_motion.length, 100);
  // No rests, or nothing to travel: no segments.
  EXPECT_TRUE(plan_path_motion(walk_path(PathEnd::wrap, PathLaps{2}), line, 80).segments.empty());
  EXPECT_TRUE(plan_path_motion(halfway, line_route(1), 100).segments.empty());
}

// The speed is the travel of all laps spread over the loop: 2 laps x 40 pixels x 256 / 80 steps =
// 256.
TEST(PathMotion, LapsGiveAConstantSpeed) {
  const PathMotion closed =
      plan_path_motion(walk_path(PathEnd::wrap, PathLaps{2}), square_route(), 80);
  EXPECT_EQ(closed.length, 40);
  EXPECT_EQ(closed.profile, (SpeedProfile{{0, 256}, 0, 256, 256, true}));
  const PathMotion bounce =
      plan_path_motion(walk_path(PathEnd::bounce, PathLaps{1}), line_route(40), 78);
  EXPECT_EQ(bounce.length, 39);
  EXPECT_EQ(path_travel(bounce), 78);
  EXPECT_EQ(bounce.profile.sums, (std::vector<std::int64_t>{0, 256}));
  // A loop of 0 steps counts as 1.
  EXPECT_EQ(plan_path_motion(walk_path(PathEnd::wrap, PathLaps{0}), line_route(3), 0).steps, 1);
}

// The heading is that of the move away from a place: forward, 0 to 4 head right, 5 to 7 down, and
// the turning point 8 already heads up. Places run from 0 to 15; -1 and 16 lie outside and are not
// wrapped.
TEST(PathMotion, HeadingsFollowTheTravel) {
  // Open: 5 steps right then 3 down; L = 8.
  const std::vector<PlatePoint> bend = {{0, 0}, {5, 0}, {5, 3}};
  const Route route = polyline_route(bend, false);
  PathSpec there_and_back = walk_path(PathEnd::bounce, walk_speed(kPixel));
  PathSpec reversed = there_and_back;
  reversed.reverse = true;
  const PathMotion forward = plan_path_motion(there_and_back, route, 16);
  const PathMotion backward = plan_path_motion(reversed, route, 16);
  struct HeadingCase {
    const PathMotion* motion;
    std::int64_t at;
    std::uint8_t heading;
  };
  const HeadingCase cases[] = {
      {&forward, 0, kHeadingRight},  {&forward, 6, kHeadingDown},  {&forward, 8, kHeadingUp},
      {&forward, 15, kHeadingLeft},  {&forward, 16, kNoHeading},   {&forward, -1, kNoHeading},
      {&backward, 0, kHeadingUp},    {&backward, 5, kHeadingLeft}, {&backward, 8, kHeadingRight},
      {&backward, 15, kHeadingDown},
  };
  for (const HeadingCase& c : cases) {
    EXPECT_EQ(route_heading_at(*c.motion, route, c.at), c.heading)
        << (c.motion == &forward ? "forward " : "reversed ") << c.at;
  }
  EXPECT_EQ(route_heading_at(forward, Route{}, 0), kNoHeading);
}

struct WalkCase {
  const char* name;
  std::int64_t t;
  std::int32_t x;
  std::int32_t y;
};

void expect_walk(const PathSpec& path, const Route& route, std::int64_t steps,
                 std::initializer_list<WalkCase> cases, std::uint32_t walker = 0) {
  const PathMotion motion = plan_path_motion(path, route, steps);
  for (const WalkCase& c : cases) {
    const WalkerFrame frame = walker_frame(path, motion, route, walker, c.t);
    EXPECT_EQ(frame.x, c.x) << c.name << " at " << c.t;
    EXPECT_EQ(frame.y, c.y) << c.name << " at " << c.t;
  }
}

TEST(Walkers, StandOnTheirRoutePoint) {
  const Route square = square_route();
  expect_walk(
      walk_path(PathEnd::wrap, PathLaps{2}), square, 80,
      {{"laps: one pixel a step", 3, 3, 0}, {"", 12, 10, 2}, {"", 43, 3, 0}, {"", -1, 0, 1}});
  expect_walk(
      walk_path(PathEnd::bounce, PathLaps{1}), line_route(40), 78,
      {{"bounce out", 39, 39, 0}, {"and back", 40, 38, 0}, {"", 77, 1, 0}, {"next lap", 78, 0, 0}});
  // The loop, not the route, starts the walk again: 220 is step 20 of a 100-step loop, while at
  // step 50 the 39 pixels are used up and the walker waits.
  expect_walk(walk_path(PathEnd::stop, walk_speed(kPixel)), line_route(40), 100,
              {{"stop", 20, 20, 0},
               {"starts over every loop", 220, 20, 0},
               {"rests on the last point", 50, 39, 0},
               {"", 250, 39, 0}});
  PathSpec reversed = walk_path(PathEnd::wrap, walk_speed(kPixel));
  reversed.reverse = true;
  expect_walk(reversed, line_route(11), 20, {{"reversed", 0, 10, 0}, {"", 3, 7, 0}});
  PathSpec pair = walk_path(PathEnd::wrap, PathLaps{1});
  // Two walkers spread evenly: after 50 of 100 steps the first has gone 20 of 40 pixels, and the
  // second is 20 behind it.
  pair.walkers = {2, 0, true};
  expect_walk(pair, square, 100, {{"even: half the travel behind", 50, 0, 0}}, 1);
  PathSpec spaced = walk_path(PathEnd::wrap, walk_speed(kPixel));
  // Three walkers, 4 pixels between neighbours: walker 2 is 8 behind, so at step 10 it stands on
  // pixel 2.
  spaced.walkers = {3, 4, false};
  expect_walk(spaced, square, 100, {{"spaced: 4 pixels apart", 10, 2, 0}}, 2);
  // Empty and one-point routes stand at (0, 0) and on the point.
  expect_walk(spaced, Route{}, 100, {{"no points", 7, 0, 0}}, 1);
  expect_walk(spaced, point_route({5, -3}), 100, {{"one point", 7, 5, -3}}, 1);
}

TEST(Walkers, RestHalfwayAndStandStill) {
  PathSpec path = walk_path(PathEnd::wrap, walk_speed(kPixel));
  path.stops = {{0.5, 10}};
  // Frames advance with the step, not the pixel: step 20 shows entry 20 mod 3 = 2, which is frame
  // 5. While resting the first entry is shown, so step 55 gives 3. The count is not held up by the
  // rest: step 61 shows entry 1.
  path.frames.lists[kHeadingRight] = {3, 4, 5};
  const Route line = line_route(101);
  const PathMotion motion = plan_path_motion(path, line, 100);
  struct RestCase {
    std::int64_t t;
    std::int32_t x;
    std::uint16_t frame;
  };
  const RestCase cases[] = {{20, 20, 5}, {50, 50, 5},  {55, 50, 3}, {60, 50, 3},
                            {61, 51, 4}, {109, 99, 4}, {110, 0, 5}};
  for (const RestCase& c : cases) {
    const WalkerFrame frame = walker_frame(path, motion, line, 0, c.t);
    EXPECT_EQ(frame, (WalkerFrame{true, c.frame, c.x, 0, false})) << c.t;
  }
  // A gap of 1.5 pixels moves the walker a whole step on, 1 pixel at this speed.
  const auto ahead = [](std::int64_t) { return std::int64_t{384}; };
  EXPECT_EQ(walker_frame(path, motion, line, 0, 20, WalkerGap(ahead)).x, 21);
}

TEST(Walkers, FaceTheWayTheyMove) {
  const Route square = square_route();
  PathSpec path = walk_path(PathEnd::wrap, walk_speed(kPixel));
  path.frames.lists[kHeadingRight] = {7};
  const PathMotion motion = plan_path_motion(path, square, 40);
  // The walker's own travel is t pixels, so a gap of -2t leaves it at -t, walking backwards one
  // pixel a step. At step 5 that is -5, which wraps to cell 35.
  const auto back = [](std::int64_t t) { return -2 * kPixel * t; };
  struct FacingCase {
    const char* name;
    const PathSpec* path;
    std::int64_t t;
    bool backwards;
    bool has_frame;
    std::uint16_t frame;
    bool mirrored;
  };
  PathSpec with_down = path;
  with_down.frames.lists[kHeadingDown] = {9};
  PathSpec only_left = path;
  only_left.frames.lists = {};
  only_left.frames.lists[kHeadingLeft] = {2};
  PathSpec no_frames = path;
  no_frames.frames.lists = {};
  const FacingCase cases[] = {
      {"right", &path, 5, false, true, 7, false},
      {"left: right frames mirrored", &path, 25, false, true, 7, true},
      {"down without frames: the last horizontal heading behind", &path, 15, false, true, 7, false},
      {"up: searched back to the left side", &path, 35, false, true, 7, true},
      {"down with frames", &with_down, 15, false, true, 9, false},
      {"right with only left frames", &only_left, 5, false, true, 2, true},
      // Backwards from 35 at step 5 (cell 35, up): down has no frames, so the nearest
      // horizontal heading ahead (right, at 0) reversed.
      {"backwards", &path, 5, true, true, 7, true},
      {"backwards onto down frames", &with_down, 5, true, true, 9, false},
      {"no frames", &no_frames, 25, false, false, 0, false},
  };
  for (const FacingCase& c : cases) {
    const WalkerFrame frame = c.backwards
                                  ? walker_frame(*c.path, motion, square, 0, c.t, WalkerGap(back))
                                  : walker_frame(*c.path, motion, square, 0, c.t);
    // Without frames the number is 0, which could also be a real frame, so has_frame has to be
    // looked at first.
    EXPECT_EQ(frame.has_frame, c.has_frame) << c.name;
    EXPECT_EQ(frame.frame, c.frame) << c.name;
    EXPECT_EQ(frame.mirrored, c.mirrored) << c.name;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
