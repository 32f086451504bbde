// One frame of per-wearer upkeep for a crowd: 1,000 wearers wearing 4 assets each. A frame
// advances the store's clock once and then updates the signals of every wearer in every table,
// which finds (or creates) the row, refreshes and rebases it and folds the signals in. The
// counters give the time per row and the allocations per steady frame, which must be 0. The
// reference beside it is the bare floor of the same work: one std::unordered_map lookup per row
// and a copy of the 23 signal values; the last two benchmarks run both in turns. The crowd is
// walked in the same order every frame, as a host walks its player list, and in shuffled orders.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "allocation_count.hpp"
#include "in_turns.hpp"
#include "util/hash.hpp"
#include "wearer/record_store.hpp"
#include "wearer/signals.hpp"

namespace {

using namespace brisklume;
using bench::g_allocations;

constexpr std::size_t kWearers = 1000;
constexpr std::size_t kAssets = 4;
constexpr double kFrameSeconds = 0.05;

// A cosmetic of moderate size: a few controllers, variables, effect state and animated bones.
constexpr WearerRecordCounts kAssetCounts{.variables = 16,
                                          .controller_slots = 4,
                                          .one_shots = 2,
                                          .effect_timers = 2,
                                          .time_slots = 4,
                                          .value_slots = 4,
                                          .flag_bits = 16,
                                          .effect_slots = 2,
                                          .ring_points = 8,
                                          .effect_block_a = 8,
                                          .effect_block_b = 8};
constexpr std::uint64_t kChannelEntries = 20;

// Host-chosen ids; spaced by 2^32 so that they would all share a bucket under an unmixed hash.
std::vector<std::uint64_t> wearer_ids(bool spaced) {
  std::vector<std::uint64_t> ids(kWearers);
  std::uint64_t state = 0x5eed;
  for (std::size_t i = 0; i < kWearers; ++i) {
    ids[i] = spaced ? (static_cast<std::uint64_t>(i) + 1) << 32 : splitmix64_next(state);
  }
  return ids;
}

// Signals that change now and then, with hits and jumps, so that edges, combat and jumps run.
std::array<float, kOwnerQueryCount> frame_signals(std::size_t wearer, std::uint64_t frame) {
  std::array<float, kOwnerQueryCount> signals{};
  signals[0] = ((frame + wearer) / 40) % 2 == 0 ? 1.0f : 0.0f;
  signals[11] = ((frame + wearer) / 7) % 3 != 0 ? 1.0f : 0.0f;
  signals[16] = 1.0f;
  signals[17] = 0.1f * static_cast<float>((frame + wearer) % 50);
  signals[19] = 0.5f;
  return signals;
}
std::uint32_t frame_events(std::size_t wearer, std::uint64_t frame) {
  std::uint32_t events = 0;
  if ((frame + wearer) % 97 == 0) events |= kSignalHitEvents & 1u;
  if ((frame + wearer) % 31 == 0) events |= kSignalJumpEvent;
  return events;
}

void set_counters(benchmark::State& state, std::uint64_t rows, std::uint64_t frames,
                  std::uint64_t allocations) {
  state.counters["per_row"] = benchmark::Counter(
      static_cast<double>(rows), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(frames == 0 ? 1 : frames);
}

// Walks of the crowd in orders that change from frame to frame, so that no update can count on
// following the previous frame's order.
constexpr std::size_t kShuffledOrders = 16;
std::vector<std::vector<std::uint32_t>> shuffled_orders() {
  std::vector<std::vector<std::uint32_t>> orders(kShuffledOrders);
  std::uint64_t state = 0x0dde;
  for (auto& order : orders) {
    for (std::uint32_t w = 0; w < kWearers; ++w) order.push_back(w);
    for (std::size_t i = order.size() - 1; i > 0; --i) {
      std::swap(order[i], order[splitmix64_next(state) % (i + 1)]);
    }
  }
  return orders;
}

// The one walk of a crowd in a steady order.
std::vector<std::vector<std::uint32_t>> steady_order() {
  std::vector<std::uint32_t> order(kWearers);
  for (std::uint32_t w = 0; w < kWearers; ++w) order[w] = w;
  return {order};
}

// The crowd's frames in a store: each advances the clock and updates every wearer in every table,
// in the same order every frame unless shuffled.
class StoreFrames {
 public:
  explicit StoreFrames(bool spaced_ids, bool shuffled = false)
      : ids_(wearer_ids(spaced_ids)), orders_(shuffled ? shuffled_orders() : steady_order()) {
    for (std::size_t a = 0; a < kAssets; ++a) {
      tables_.push_back(std::get<WearerTableId>(register_wearer_table(store_, kAssetCounts)));
      set_wearer_channel_count(store_, tables_.back(), kChannelEntries);
    }
    // Warm up past the first expiry scan, so that the rows, indices and lists have grown.
    for (int i = 0; i < 700; ++i) run();
  }

  void run() {
    advance_wearer_tables(store_, kFrameSeconds * static_cast<double>(frame_));
    const std::vector<std::uint32_t>& order = orders_[frame_ % orders_.size()];
    for (const WearerTableId table : tables_) {
      for (const std::uint32_t w : order) {
        const auto signals = frame_signals(w, frame_);
        std::optional<WearerRowView> row =
            update_wearer_signals(store_, table, ids_[w], signals, frame_events(w, frame_));
        benchmark::DoNotOptimize(row);
      }
    }
    ++frame_;
  }

 private:
  std::vector<std::uint64_t> ids_;
  std::vector<std::vector<std::uint32_t>> orders_;
  WearerRecordStore store_;
  std::vector<WearerTableId> tables_;
  std::uint64_t frame_ = 0;
};

// The floor of the same frames: per row one lookup in a standard hash map and a copy of the
// signal values.
class ReferenceFrames {
 public:
  explicit ReferenceFrames(bool shuffled = false)
      : ids_(wearer_ids(false)), orders_(shuffled ? shuffled_orders() : steady_order()) {
    for (auto& map : maps_) {
      for (std::uint64_t id : ids_) map[id] = {};
    }
  }

  void run() {
    const std::vector<std::uint32_t>& order = orders_[frame_ % orders_.size()];
    for (auto& map : maps_) {
      for (const std::uint32_t w : order) {
        auto& slot = map.find(ids_[w])->second;
        slot = frame_signals(w, frame_);
        benchmark::DoNotOptimize(slot);
      }
    }
    ++frame_;
  }

 private:
  std::vector<std::uint64_t> ids_;
  std::vector<std::vector<std::uint32_t>> orders_;
  std::array<std::unordered_map<std::uint64_t, std::array<float, kOwnerQueryCount>>, kAssets> maps_;
  std::uint64_t frame_ = 0;
};

constexpr std::uint64_t kRowsPerFrame = kAssets * kWearers;

template <class Frames>
void run_frames(benchmark::State& state, Frames& frames) {
  const std::uint64_t allocations_before = g_allocations;
  std::uint64_t count = 0;
  for (auto _ : state) {
    frames.run();
    ++count;
  }
  set_counters(state, count * kRowsPerFrame, count, g_allocations - allocations_before);
}

void BM_StoreFrame(benchmark::State& state) {
  StoreFrames frames(false);
  run_frames(state, frames);
}
BENCHMARK(BM_StoreFrame)->Unit(benchmark::kMicrosecond);

void BM_StoreFrameSpacedIds(benchmark::State& state) {
  StoreFrames frames(true);
  run_frames(state, frames);
}
BENCHMARK(BM_StoreFrameSpacedIds)->Unit(benchmark::kMicrosecond);

void BM_StoreFrameShuffledOrder(benchmark::State& state) {
  StoreFrames frames(false, true);
  run_frames(state, frames);
}
BENCHMARK(BM_StoreFrameShuffledOrder)->Unit(benchmark::kMicrosecond);

void BM_ReferenceMapLookup(benchmark::State& state) {
  ReferenceFrames frames;
  run_frames(state, frames);
}
BENCHMARK(BM_ReferenceMapLookup)->Unit(benchmark::kMicrosecond);

// Both in turns, a frame each, on the thread's CPU clock: a busy machine slows both alike, but
// each frame finds the caches filled by the other's.
void time_beside_map_lookup(benchmark::State& state, bool shuffled) {
  StoreFrames store(false, shuffled);
  ReferenceFrames reference(shuffled);
  const bench::TurnTimes times = bench::time_in_turns(
      state, 1, [&] { store.run(); }, [&] { reference.run(); });
  const auto rows = static_cast<double>(kRowsPerFrame);
  state.counters["per_row_ns"] = times.ours_ns / rows;
  state.counters["floor_per_row_ns"] = times.reference_ns / rows;
  state.counters["ratio"] = times.ours_ns / times.reference_ns;
}

void BM_StoreFrameBesideMapLookup(benchmark::State& state) {
  time_beside_map_lookup(state, false);
}
BENCHMARK(BM_StoreFrameBesideMapLookup)->Unit(benchmark::kMicrosecond);

// The same in shuffled walks, for both: no update can count on the previous frame's order.
void BM_StoreFrameBesideMapLookupShuffled(benchmark::State& state) {
  time_beside_map_lookup(state, true);
}
BENCHMARK(BM_StoreFrameBesideMapLookupShuffled)->Unit(benchmark::kMicrosecond);

}  // namespace
