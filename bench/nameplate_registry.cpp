// The housekeeping that opens every nameplate frame call: a live set of 64 nameplates, 2,000
// wearers in its wearer map and 200 strips given up per frame. The floor of a frame without a
// sweep is a plain loop that empties the same 200 strips and pushes their indices, plus moving the
// same record store to the frame's time; a sweep frame (once a second of frame time) is reported
// apart, against a plain walk of the same wearer map entries. Both sides give the strips up one by
// one first, as a frame does. Counters: the times per frame in
// microseconds, their ratio, and the allocations of a steady frame, which must be 0.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "allocation_count.hpp"
#include "in_turns.hpp"
#include "nameplate/live/nameplate_registry.hpp"

namespace brisklume {
namespace {

constexpr std::uint32_t kAssets = 64;
constexpr std::uint64_t kWearers = 2000;
constexpr std::uint32_t kStripsPerFrame = 200;
constexpr int kFramesPerTurn = 16;

struct LiveSet {
  NameplateRegistry registry = new_nameplate_registry();
  double time = 100.0;
};

LiveSet make_live_set() {
  LiveSet set;
  auto bundle = std::make_shared<NameplateBundle>();
  bundle->variants.resize(1);
  bundle->record_counts.one_shots = 2;
  for (std::uint32_t i = 0; i < kAssets; ++i) add_nameplate_asset(set.registry, bundle);
  for (std::uint64_t wearer = 0; wearer < kWearers; ++wearer) {
    set.registry.wearer_map[wearer * 7919] = {1, 2, set.time - static_cast<double>(wearer % 20)};
  }
  for (std::uint32_t i = 0; i < kStripsPerFrame; ++i) {
    take_strip_slot(set.registry.strips, std::vector<std::uint32_t>(64, i));
  }
  nameplate_frame_start(set.registry, set.time);
  return set;
}

void give_up_strips(StripStore& strips) {
  for (std::uint32_t i = 0; i < kStripsPerFrame; ++i) release_strip(strips, i);
}

// Marks the freed strips used again, as the next frame's renders would, without storing texels.
void take_back_strips(StripStore& strips) {
  strips.free.clear();
  std::fill(strips.states.begin(), strips.states.end(), StripState::used);
}

// What a frame start without a sweep has to do at the least.
struct Floor {
  std::vector<std::vector<std::uint32_t>> strips{kStripsPerFrame};
  std::vector<std::uint32_t> released{};
  std::vector<std::uint32_t> free{};
  WearerRecordStore store{};
};

// The strips are given up one by one during the frame, as ours, then emptied at its start.
void floor_frame(Floor& floor, double time) {
  for (std::uint32_t i = 0; i < kStripsPerFrame; ++i) floor.released.push_back(i);
  for (const std::uint32_t strip : floor.released) {
    std::vector<std::uint32_t>().swap(floor.strips[strip]);
    floor.free.push_back(strip);
  }
  floor.released.clear();
  floor.free.clear();
  advance_wearer_tables(floor.store, time);
}

void BM_FrameStartWithoutSweep(benchmark::State& state) {
  LiveSet set = make_live_set();
  Floor floor;
  for (const NameplateAssetSlot& slot : set.registry.slots) {
    register_wearer_table(floor.store, slot.bundle->record_counts);
  }
  advance_wearer_tables(floor.store, set.time);
  floor.released.reserve(kStripsPerFrame);
  floor.free.reserve(kStripsPerFrame);
  // Within a second of the last sweep: no sweep.
  const auto ours = [&] {
    set.time += 1e-7;
    give_up_strips(set.registry.strips);
    nameplate_frame_start(set.registry, set.time);
    take_back_strips(set.registry.strips);
  };
  const std::uint64_t allocations = bench::steady_allocations(ours);
  double floor_time = set.time;
  const bench::TurnTimes times = bench::time_in_turns(state, kFramesPerTurn, ours, [&] {
    floor_time += 1e-7;
    floor_frame(floor, floor_time);
  });
  bench::set_turn_counters(state, times, "ours_us", "floor_us");
  state.counters["allocs_per_frame"] = static_cast<double>(allocations);
}

void BM_FrameStartWithSweep(benchmark::State& state) {
  LiveSet set = make_live_set();
  const auto ours = [&] {
    set.registry.last_sweep = -std::numeric_limits<double>::infinity();
    give_up_strips(set.registry.strips);
    nameplate_frame_start(set.registry, set.time);
    take_back_strips(set.registry.strips);
  };
  const std::uint64_t allocations = bench::steady_allocations(ours);
  std::uint64_t kept = 0;
  const bench::TurnTimes times = bench::time_in_turns(state, kFramesPerTurn, ours, [&] {
    const double now = set.time;
    for (const auto& [wearer, seen] : set.registry.wearer_map) {
      kept += now >= seen.last_time && now - seen.last_time < kNameplateWearerIdleSeconds;
    }
    benchmark::DoNotOptimize(kept);
  });
  bench::set_turn_counters(state, times, "ours_us", "walk_us");
  state.counters["allocs_per_frame"] = static_cast<double>(allocations);
  state.counters["wearers"] = static_cast<double>(set.registry.wearer_map.size());
}

BENCHMARK(BM_FrameStartWithoutSweep);
BENCHMARK(BM_FrameStartWithSweep);

}  // namespace
}  // namespace brisklume
