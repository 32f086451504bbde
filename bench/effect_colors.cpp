// Setting and removing one wearer's effect colours through renderer_set_effect_colors, with 1,000
// to 8,000 wearers holding colours, as a host that re-sets its wearers' colours after every frame
// calls it. Each call names the next wearer in turn, so that every entry moves to the end of the
// order once a round.
//
// Timed in turns in the same run with the floor: the same entry (two palette slots and their
// colours) put into a std::unordered_map from wearer ids to entries. "Set" replaces an entry
// (insert_or_assign of a copy); "RemoveAndSet" clears a wearer's colours and sets them again
// (erase and insert on the floor). The counters give both per call, their ratio and our
// allocations per call, which must be 0.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "allocation_count.hpp"
#include "brisklume/brisklume.h"
#include "in_turns.hpp"
#include "renderer/renderer_handle.hpp"
#include "scene/scene.hpp"
#include "util/hash.hpp"

namespace {

using namespace brisklume;
using brisklume::ffi::renderer_of;

constexpr int kCallsPerTurn = 256;
constexpr std::array<std::uint32_t, 2> kSlots = {0, 1};
constexpr std::array<std::uint32_t, 2> kRgb = {0x3366CCu, 0xF0D080u};

struct ColouredCrowd {
  explicit ColouredCrowd(std::size_t wearers) : ids(wearers) {
    std::uint64_t state = 0xC010;
    for (std::uint64_t& id : ids) id = splitmix64_next(state);
    entry.pairs = {{0, kRgb[0]}, {1, kRgb[1]}};
    for (const std::uint64_t id : ids) {
      set(id);
      floor.insert_or_assign(id, entry);
    }
  }

  // The next wearer in turn of our calls, and of the floor's.
  std::uint64_t next_id() { return take(next); }
  std::uint64_t next_floor_id() { return take(next_floor); }

  void set(std::uint64_t id) {
    benchmark::DoNotOptimize(renderer_set_effect_colors(renderer_of(&scene), id, -1, kSlots.data(),
                                                        kRgb.data(),
                                                        static_cast<std::uint32_t>(kSlots.size())));
  }
  void clear(std::uint64_t id) {
    benchmark::DoNotOptimize(
        renderer_set_effect_colors(renderer_of(&scene), id, -1, nullptr, nullptr, 0));
  }

  std::uint64_t take(std::size_t& cursor) const {
    const std::uint64_t id = ids[cursor];
    cursor = cursor + 1 == ids.size() ? 0 : cursor + 1;
    return id;
  }

  Scene scene;
  std::vector<std::uint64_t> ids;
  std::size_t next = 0;
  std::size_t next_floor = 0;
  EffectColors entry;
  std::unordered_map<std::uint64_t, EffectColors> floor;
};

// Our call `ours` and the floor's `floor`, `calls` of each in one run, timed in turns; the
// allocations counted over a second round of our calls through every wearer.
template <class Ours, class Floor>
void time_against_floor(benchmark::State& state, ColouredCrowd& crowd, int calls, Ours ours,
                        Floor floor) {
  const bench::TurnTimes times = bench::time_in_turns(
      state, kCallsPerTurn, [&] { ours(crowd.next_id()); },
      [&] {
        floor(crowd.next_floor_id());
        benchmark::ClobberMemory();
      });
  state.counters["ns_per_call"] = times.ours_ns / calls;
  state.counters["reference_ns_per_call"] = times.reference_ns / calls;
  state.counters["ratio"] = times.ours_ns / times.reference_ns;
  const std::uint64_t allocations = bench::steady_allocations([&] {
    for (std::size_t w = 0; w < crowd.ids.size(); ++w) ours(crowd.next_id());
  });
  state.counters["allocs_per_call"] =
      static_cast<double>(allocations) / static_cast<double>(crowd.ids.size() * calls);
  state.counters["entries"] = static_cast<double>(crowd.scene.effect_colors.size());
}

void BM_Set(benchmark::State& state) {
  ColouredCrowd crowd(static_cast<std::size_t>(state.range(0)));
  time_against_floor(
      state, crowd, 1, [&](std::uint64_t id) { crowd.set(id); },
      [&](std::uint64_t id) { crowd.floor.insert_or_assign(id, crowd.entry); });
}
BENCHMARK(BM_Set)->ArgName("wearers")->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000);

void BM_RemoveAndSet(benchmark::State& state) {
  ColouredCrowd crowd(static_cast<std::size_t>(state.range(0)));
  time_against_floor(
      state, crowd, 2,
      [&](std::uint64_t id) {
        crowd.clear(id);
        crowd.set(id);
      },
      [&](std::uint64_t id) {
        crowd.floor.erase(id);
        crowd.floor.emplace(id, crowd.entry);
      });
}
BENCHMARK(BM_RemoveAndSet)->ArgName("wearers")->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000);

}  // namespace
