// Path walkers and one-shots of one wearer-frame in steady state.
//
// walker_frame for 32 walkers on a 416-pixel closed perimeter with 4 rests and facing lists for
// right and left (the sides up and down search for the last horizontal heading), beside its
// floor: the three walker_position calls of each walker's motion sense (the step, the step
// before and the step after) with gap 0, in a plain loop. Goal: at most 1.5x. The same with one
// closed speed window summed through sum_track_gaps for every position asked, beside the same
// floor. Goal: at most 3x.
//
// expire_one_shots then start_one_shot on a row whose 8 slots all play (each start evicts or
// restarts), beside its floor: a plain loop computing the 8 slots' elapsed frames. Goal: at most
// 2x.
//
// Counters: the times per wearer-frame in microseconds, their ratio, and the allocations of a
// steady frame, which must be 0.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "allocation_count.hpp"
#include "in_turns.hpp"
#include "nameplate/motion/one_shots.hpp"
#include "nameplate/motion/speed_window.hpp"
#include "nameplate/motion/walker.hpp"

namespace brisklume {
namespace {

constexpr std::uint32_t kWalkers = 32;
constexpr std::int64_t kWalkerSteps = 240;
constexpr int kFramesPerTurn = 8;

struct WalkerScene {
  PathSpec path{};
  Route route{};
  PathMotion motion{};
  std::vector<std::array<std::int64_t, 2>> offsets{};  // per walker: distance, steps (the floor's)
};

WalkerScene walker_scene() {
  WalkerScene scene;
  // 198 x 10: a perimeter of 416 points.
  const std::vector<PlatePoint> corners = {{0, 0}, {198, 0}, {198, 10}, {0, 10}};
  scene.route = polyline_route(corners, true);
  scene.path.timing = std::vector<TrackKey>{{TrackKeyValue::constant, 256, 0, KeyEase::step}};
  scene.path.stops = {{0.125, 5}, {0.375, 5}, {0.625, 5}, {0.875, 5}};
  scene.path.frames.lists[kHeadingRight] = {0, 1, 2, 3};
  scene.path.frames.lists[kHeadingLeft] = {4, 5, 6, 7};
  scene.path.walkers = {kWalkers, 12, false};
  scene.motion = plan_path_motion(scene.path, scene.route, kWalkerSteps);
  // Spacing 12 pixels at 1 pixel a step: 12 steps.
  for (std::int64_t w = 0; w < kWalkers; ++w) scene.offsets.push_back({w * 12 * 256, w * 12});
  return scene;
}

std::int64_t walker_floor_frame(const WalkerScene& scene, std::int64_t t) {
  std::int64_t sum = 0;
  for (const auto& [distance, steps] : scene.offsets) {
    for (const std::int64_t at : {t, t - 1, t + 1}) {
      sum += walker_position(scene.motion, at, 0, distance, steps).position;
    }
  }
  return sum;
}

void BM_WalkerFrames(benchmark::State& state) {
  const WalkerScene scene = walker_scene();
  std::int64_t t = 0;
  std::int64_t sum = 0;
  const auto ours = [&] {
    for (std::uint32_t w = 0; w < kWalkers; ++w) {
      const WalkerFrame frame = walker_frame(scene.path, scene.motion, scene.route, w, t);
      sum += frame.x + frame.frame;
    }
    t = (t + 1) % 10000;
  };
  std::int64_t floor_t = 0;
  const auto floor = [&] {
    sum += walker_floor_frame(scene, floor_t);
    floor_t = (floor_t + 1) % 10000;
  };
  const std::uint64_t allocations = bench::steady_allocations(ours);
  const bench::TurnTimes times = bench::time_in_turns(state, kFramesPerTurn, ours, floor);
  benchmark::DoNotOptimize(sum);
  bench::set_turn_counters(state, times, "ours_us", "floor_us");
  state.counters["allocs_per_frame"] = static_cast<double>(allocations);
}

void BM_WalkerFramesWithWindow(benchmark::State& state) {
  const WalkerScene scene = walker_scene();
  // The window doubled the speed from frame 40 to 90; the walkers drift back behind it.
  std::vector<SpeedProfileEntry> profiles(1);
  profiles[0].profile = {{0, 512}, 0, 512, 512, true};
  const std::vector<StoredSpeedWindow> windows = {{40.0f, 90.0f}};
  const std::vector<SpeedTrackRef> tracks = {{0, 0}};
  const TrackGaps gaps{tracks, windows, profiles, &scene.motion, 1};
  const auto track_gap = [&](std::int64_t step) { return sum_track_gaps(gaps, step); };
  std::int64_t t = 0;
  std::int64_t sum = 0;
  const auto ours = [&] {
    for (std::uint32_t w = 0; w < kWalkers; ++w) {
      const WalkerFrame frame =
          walker_frame(scene.path, scene.motion, scene.route, w, t, WalkerGap(track_gap));
      sum += frame.x + frame.frame;
    }
    t = t + 1 < 400 ? t + 1 : 60;
  };
  std::int64_t floor_t = 0;
  const auto floor = [&] {
    sum += walker_floor_frame(scene, floor_t);
    floor_t = floor_t + 1 < 400 ? floor_t + 1 : 60;
  };
  const std::uint64_t allocations = bench::steady_allocations(ours);
  const bench::TurnTimes times = bench::time_in_turns(state, kFramesPerTurn, ours, floor);
  benchmark::DoNotOptimize(sum);
  bench::set_turn_counters(state, times, "ours_us", "floor_us");
  state.counters["allocs_per_frame"] = static_cast<double>(allocations);
}

constexpr std::size_t kShotSlots = 8;
constexpr std::uint8_t kShotFps = 24;
constexpr std::size_t kShotClocks = 256;

struct ShotMomentBench {
  TriggerClock clock{};
  float row_clock = 0.0f;
};

void BM_OneShots(benchmark::State& state) {
  NameplateBundle bundle;
  bundle.fps = kShotFps;
  bundle.loop_frames = 120;
  bundle.layers.resize(1);
  bundle.layers[0].content = EmitterLayer{};
  bundle.animations.one_shots.resize(12);
  for (NameplateOneShot& shot : bundle.animations.one_shots) shot.animation.length = 2000;
  TargetTrack burst;
  burst.burst = {{5, 1}};
  bundle.animations.one_shots[3].animation.tracks.push_back(burst);
  bundle.animations.one_shots[7].animation.tracks.push_back(burst);

  const OneShotTails shot_tails = one_shot_tails(bundle);

  std::vector<ShotMomentBench> moments;
  for (std::size_t i = 0; i < kShotClocks; ++i) {
    const double time = 100.0 + static_cast<double>(i) / kShotFps;
    moments.push_back({quantise_trigger_time(time, kClockExact, 10, kShotFps, 120, 0, 0),
                       static_cast<float>(time - 96.0)});
  }
  std::array<std::uint32_t, kShotSlots> ids{};
  std::array<float, kShotSlots> times{};
  std::array<float, 4> tails{};
  for (std::size_t i = 0; i < kShotSlots; ++i) {
    ids[i] = static_cast<std::uint32_t>(i);
    times[i] = moments[0].row_clock;
  }
  tails.fill(-std::numeric_limits<float>::infinity());
  WearerRowView row;
  row.one_shot_ids = ids;
  row.one_shot_times = times;
  row.time_slots = tails;

  std::size_t next = 0;
  std::int64_t started = 0;
  const auto ours = [&] {
    const ShotMomentBench& moment = moments[next];
    row.relative_time = moment.row_clock;
    expire_one_shots(bundle, shot_tails, row, moment.clock);
    started += start_one_shot(bundle, shot_tails, row, moment.clock,
                              static_cast<std::uint16_t>(next % 12));
    next = (next + 1) % kShotClocks;
  };
  std::size_t floor_next = 0;
  const auto floor = [&] {
    const ShotMomentBench& moment = moments[floor_next];
    for (std::size_t i = 0; i < kShotSlots; ++i) {
      const float since = times[i] - moment.row_clock;
      const auto d =
          static_cast<std::int64_t>(std::floor(static_cast<double>(since) * 1000.0 + 0.5));
      const std::int64_t x = moment.clock.milliseconds + d;
      started += moment.clock.frames - x * moment.clock.fps / 1000;
    }
    floor_next = (floor_next + 1) % kShotClocks;
  };
  const std::uint64_t allocations = bench::steady_allocations(ours);
  const bench::TurnTimes times_taken = bench::time_in_turns(state, 64, ours, floor);
  benchmark::DoNotOptimize(started);
  bench::set_turn_counters(state, times_taken, "ours_us", "floor_us");
  state.counters["allocs_per_frame"] = static_cast<double>(allocations);
}

BENCHMARK(BM_WalkerFrames);
BENCHMARK(BM_WalkerFramesWithWindow);
BENCHMARK(BM_OneShots);

}  // namespace
}  // namespace brisklume
