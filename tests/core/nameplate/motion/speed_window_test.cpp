/*
 * Checks how far a layer drifts from its base path while a speed window is active, and how it
 * returns afterwards. Inside the window the gap is the difference between the two distances; once
 * the window is closed the gap shrinks to zero, and that step is the realignment.
 * update_speed_window relies on this step to decide when a stored window may open again. Distances
 * and speeds are in 1/256 pixel, so 256 is one pixel a step.
 */
#include "nameplate/motion/speed_window.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "util/fault.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr float kOpen = std::numeric_limits<float>::infinity();

// One sum and the same speed before and after, so the speed holds at any step.
SpeedProfile steady_profile(std::int64_t per_step) {
  return {{0, per_step}, 0, per_step, per_step, true};
}

// A wrapping path of travel 100 pixels at `per_step` of its own, 100 steps a loop.
PathMotion hundred_pixel_motion(std::int32_t per_step, PathEnd end = PathEnd::wrap) {
  PathSpec path;
  path.end = end;
  path.timing = std::vector<TrackKey>{{TrackKeyValue::constant, per_step, 0, KeyEase::step}};
  const std::vector<PlatePoint> ends = {{0, 0}, {100, 0}};
  return plan_path_motion(path, polyline_route(ends, false), 100);
}

// SpeedWindow stores the closed flag, then the end, then the start, so the arguments swap places
// here.
SpeedWindow closed_window(std::int64_t start, std::int64_t end) {
  return {true, end, start};
}

TEST(SpeedWindows, DisplacementComparesTheWindowWithTheBase) {
  const PathMotion base = hundred_pixel_motion(256);
  const PathMotion stopping = hundred_pixel_motion(256, PathEnd::stop);
  struct DisplacementCase {
    const char* name;
    const PathMotion* base;
    std::int64_t window_speed;
    std::int64_t a;
    std::int64_t b;
    Displacement expected;
  };
  const DisplacementCase cases[] = {
      {"equal speeds", &base, 256, 0, 10, {}},
      {"empty span", &base, 512, 10, 10, {}},
      {"doubled for 10 steps", &base, 512, 0, 10, {DisplacementKind::ahead, 2560, 0}},
      {"a lead of 60 of 100 pixels is 40 behind",
       &base,
       256 + 1536,
       0,
       10,
       {DisplacementKind::behind, 40 * 256, 1792}},
      {"exactly half the travel ahead",
       &base,
       256 + 1280,
       0,
       10,
       {DisplacementKind::ahead, 50 * 256, 0}},
      {"a stopping path keeps the lead",
       &stopping,
       256 + 1536,
       0,
       10,
       {DisplacementKind::ahead, 60 * 256, 0}},
      {"slower", &base, 0, 0, 10, {DisplacementKind::behind, 2560, 0}},
  };
  // A lead above half of the travel is turned into the shorter way round: 10 steps at 1536 extra
  // make 15360, or 60 pixels, which becomes 40 behind. Exactly half stays ahead. When behind, the
  // third value is the window's speed at its end, which sets how fast the layer catches up.
  for (const DisplacementCase& c : cases) {
    EXPECT_EQ(path_displacement(*c.base, steady_profile(c.window_speed), c.a, c.b), c.expected)
        << c.name;
  }
}

TEST(SpeedWindows, GapsGrowInTheWindowAndShrinkAfterIt) {
  const PathMotion base = hundred_pixel_motion(256);
  struct GapCase {
    const char* name;
    std::int64_t window_speed;
    SpeedWindow window;
    std::uint16_t step;
    std::vector<std::pair<std::int64_t, std::int64_t>> gaps;  // (t, gap)
    WalkerStep realigned;
  };
  const GapCase cases[] = {
      {"equal speeds", 256, closed_window(0, 10), 1, {{5, 0}, {10, 0}, {50, 0}}, {true, 10}},
      {"doubled for 10 steps: ahead, then half speed until it gave the lead back",
       512,
       closed_window(0, 10),
       1,
       {{0, 0}, {4, 1024}, {10, 2560}, {14, 2048}, {29, 128}, {30, 0}, {1000, 0}},
       {true, 30}},
      {"frames 6..20 at step 2 (0 counts as 1 too): steps 3..10",
       512,
       closed_window(6, 20),
       2,
       {{3, 0}, {10, 1792}, {24, 0}},
       {true, 24}},
      {"step 0 counts as 1", 512, closed_window(0, 10), 0, {{14, 2048}}, {true, 30}},
      {"60 ahead is 40 behind: gains 1536 a step",
       256 + 1536,
       closed_window(0, 10),
       1,
       {{10, 15360}, {13, -5632}, {16, -1024}, {17, 0}, {500, 0}},
       {true, 17}},
      {"slower: gains its own 256 a step",
       0,
       closed_window(0, 10),
       1,
       {{15, -1280}, {20, 0}},
       {true, 20}},
      {"open: the window's speed so far", 512, {false, 0, 5}, 1, {{5, 0}, {25, 5120}}, {false, 0}},
  };
  for (const GapCase& c : cases) {
    const SpeedProfile profile = steady_profile(c.window_speed);
    // After the window, a layer that is ahead runs at half the base speed: 2560 shrinks by 128 a
    // step and is gone after 20 steps, at step 30. A layer that is behind gains the larger of the
    // base speed and the window speed minus the base speed. For the 40 pixels that is 1536 a step,
    // so 10240 takes 7 steps, the last one cut short at 0. At step 10 itself the gap still reads
    // as the lead of 15360, the same place on the loop.
    for (const auto& [t, gap] : c.gaps) {
      EXPECT_EQ(walker_gap(base, profile, c.window, c.step, t), gap) << c.name << " at " << t;
    }
    // An open window has no end to count from, so it reports no realigned step.
    EXPECT_EQ(find_walker_step(base, profile, c.window, c.step), c.realigned) << c.name;
  }
}

TEST(SpeedWindows, CatchingUpSkipsWholePeriodsOfAChangingBase) {
  // The base alternates 0 and 512 a step; the window stood still for 11 steps.
  PathMotion base = hundred_pixel_motion(256);
  // Replaces only the speeds; the travel of 25600 stays, so a lag of 2560 is well below half of
  // it.
  base.profile = {{0, 0, 512}, 0, 0, 0, true};
  const SpeedProfile still = steady_profile(0);
  const SpeedWindow window = closed_window(0, 11);
  // Behind by 2560; gains max(r, 0 - r): 512 at the odd steps, 0 at the even ones.
  EXPECT_EQ(walker_gap(base, still, window, 1, 11), -2560);
  EXPECT_EQ(walker_gap(base, still, window, 1, 12), -2048);
  EXPECT_EQ(walker_gap(base, still, window, 1, 13), -2048);
  EXPECT_EQ(walker_gap(base, still, window, 1, 19), -512);
  EXPECT_EQ(walker_gap(base, still, window, 1, 20), 0);
  // Each period of two steps gains 512, so 2560 needs five gains, at steps 11, 13, 15, 17 and 19.
  // The answer is 20, not 21: skipping five whole periods would overshoot by the idle step at the
  // end.
  EXPECT_EQ(find_walker_step(base, still, window, 1), (WalkerStep{true, 20}));
}

TEST(SpeedWindows, AWindowThatGainsNothingNeverRealignsInsteadOfTrapping) {
  // A path on speed [[0, 0]] with travel 100 px and a reaction at -1 px a step for 10 steps:
  // 2560 behind, and every step gains max(0, -256 - 0) = 0. Dividing by that gain traps.
  const PathMotion base = hundred_pixel_motion(0);
  const SpeedProfile backwards = steady_profile(-256);
  const SpeedWindow window = closed_window(0, 10);
  EXPECT_EQ(path_displacement(base, backwards, 0, 10),
            (Displacement{DisplacementKind::behind, 2560, -256}));
  // The second field falls back to the window's end, which gives the update below a step to reopen
  // from.
  EXPECT_EQ(find_walker_step(base, backwards, window, 1), (WalkerStep{false, 10}));
  EXPECT_EQ(walker_gap(base, backwards, window, 1, 5000), -2560);
  // update_speed_window then reopens at the later of the play's start and the window's end.
  StoredSpeedWindow stored{0.0f, 10.0f};
  update_speed_window(stored, true, 4, 20, base, backwards, 1);
  EXPECT_EQ(stored, (StoredSpeedWindow{10.0f, kOpen}));
}

TEST(SpeedWindows, StoredWindowsReadAsNoneOpenOrClosed) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct StoredCase {
    StoredSpeedWindow stored;
    bool valid;
    SpeedWindow window;
  };
  const StoredCase cases[] = {
      {{0.0f, 0.0f}, false, {true, 0, 0}},
      {{5.0f, 3.0f}, false, {true, 3, 5}},
      {{kOpen, kOpen}, false, {false, INT64_MAX, INT64_MAX}},
      {{1.0f, kNaN}, false, {false, 0, 1}},
      {{kNaN, 3.0f}, false, {true, 3, 0}},
      {{2.5f, kOpen}, true, {false, INT64_MAX, 2}},
      {{-2.5f, 7.9f}, true, {true, 7, -2}},
      {{-1e30f, 1e30f}, true, {true, INT64_MAX, INT64_MIN}},
  };
  // A valid window starts before it ends and has a finite start. The conversion must also cope
  // with invalid ones: NaN becomes 0, fractions are cut towards zero (-2.5 gives -2), and values
  // beyond 64 bits saturate, since a plain cast of them is undefined in C++. Only a finite end
  // counts as closed, so infinity and NaN both read as open.
  for (const StoredCase& c : cases) {
    EXPECT_EQ(stored_speed_window_valid(c.stored), c.valid)
        << c.stored.start << " " << c.stored.end;
    EXPECT_EQ(speed_window_of(c.stored), c.window) << c.stored.start << " " << c.stored.end;
  }
}

TEST(SpeedWindows, UpdatesFollowTheTrack) {
  const PathMotion base = hundred_pixel_motion(256);
  struct UpdateCase {
    const char* name;
    StoredSpeedWindow before;
    bool playing;
    std::int64_t b;
    std::int64_t c;
    std::int64_t window_speed;
    StoredSpeedWindow after;
  };
  const UpdateCase cases[] = {
      {"none, playing: opens", {0, 0}, true, 5, 10, 512, {5, kOpen}},
      {"none, playing from later: none", {0, 0}, true, 12, 10, 512, {0, 0}},
      {"none, not playing", {0, 0}, false, 5, 10, 512, {0, 0}},
      {"starts in the future, playing", {20, kOpen}, true, 5, 10, 512, {5, kOpen}},
      {"starts in the future, not playing", {20, kOpen}, false, 5, 10, 512, {0, 0}},
      {"ends in the future", {2, 15}, true, 3, 10, 512, {3, kOpen}},
      {"stops: closed at b", {5, kOpen}, false, 8, 10, 512, {5, 8}},
      {"stops: b clamped to now", {5, kOpen}, false, 20, 10, 512, {5, 10}},
      {"stopped stays closed", {5, 8}, false, 9, 10, 512, {5, 8}},
      {"plays on", {5, kOpen}, true, 5, 10, 512, {5, kOpen}},
      {"plays on from before", {5, kOpen}, true, 3, 10, 512, {5, kOpen}},
      {"plays again once realigned", {0, 10}, true, 35, 40, 512, {35, kOpen}},
      {"plays again, realigned later", {0, 10}, true, 12, 40, 512, {30, kOpen}},
      {"plays again before realigning", {0, 10}, true, 12, 25, 512, {0, 10}},
      {"restarts: closed until realigned", {5, kOpen}, true, 15, 20, 512, {5, 15}},
      {"restarts after realigning", {5, kOpen}, true, 15, 40, 512, {35, kOpen}},
      {"restarts at the same speed", {5, kOpen}, true, 15, 20, 256, {15, kOpen}},
  };
  // Here b is where the play starts, or stops when it is not playing, and c is the current step. A
  // window that starts or ends after c is treated as none. A closed window holds its place until c
  // reaches the realigned step, as only one window is stored and replacing it early would drop a
  // gap still being given back. For {5, open} restarted at 15, the window 5..15 realigns at 35: at
  // c = 20 it stays closed, at c = 40 it reopens at 35.
  for (const UpdateCase& c : cases) {
    StoredSpeedWindow stored = c.before;
    update_speed_window(stored, c.playing, c.b, c.c, base, steady_profile(c.window_speed), 1);
    EXPECT_EQ(stored, c.after) << c.name;
  }
}

TEST(SpeedWindows, GapSumsAddTheWindowsOfTheLayer) {
  const PathMotion base = hundred_pixel_motion(256);
  const auto doubled = std::make_shared<const SpeedProfile>(steady_profile(512));
  const auto tripled = std::make_shared<const SpeedProfile>(steady_profile(768));
  const std::vector<PathSpeedState> states = {
      {true, 10, 0, doubled, 3},
      {false, INT64_MAX, 0, tripled, 3},
      {true, 10, 0, tripled, 4},
  };
  // At step 4: 1024 + 2048 on layer 3.
  EXPECT_EQ(sum_walker_gaps(states, true, 3, base, 1, 4), 3072);
  EXPECT_EQ(sum_walker_gaps(states, true, 4, base, 1, 4), 2048);
  EXPECT_EQ(sum_walker_gaps(states, true, 5, base, 1, 4), 0);
  // The flag switches the whole sum off, even with matching windows.
  EXPECT_EQ(sum_walker_gaps(states, false, 3, base, 1, 4), 0);

  std::vector<SpeedProfileEntry> profiles(2);
  profiles[0].profile = steady_profile(512);
  profiles[1].profile = steady_profile(768);
  const std::vector<StoredSpeedWindow> windows = {{0, 10}, {0, kOpen}, {5, 5}};
  // Each pair is a window index and a profile index.
  const std::vector<SpeedTrackRef> tracks = {{0, 0}, {1, 1}, {2, 1}, {3, 0}};
  TrackGaps gaps{tracks, windows, profiles, &base, 1};
  // The third window is none and the fourth does not exist.
  EXPECT_EQ(sum_track_gaps(gaps, 4), 3072);
  const std::vector<SpeedTrackRef> past_profiles = {{0, 2}};
  gaps.tracks = past_profiles;
  // A window index past the end adds nothing, but a profile index past the end is a fault, as the
  // window is there and has no speeds to measure it by.
  EXPECT_THROW(sum_track_gaps(gaps, 4), Fault);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
