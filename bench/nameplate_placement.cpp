// Placing the layers of a nameplate on a layout, on the realistic bundle of the tests (two
// bodies, a sprite hanging from a body, a sprite on a path, emitters and materials, four
// variants).
//
// A layout cache hit with 256 entries, cycling through all of them, beside its floor: the same
// key search (variant, width bucket, plate_layout_equal) as a plain loop over a plain list of the
// keys. Goal: at most 1.2 times the floor, and no allocation per hit. A miss (which places every
// layer and hashes it, evicting the oldest entry) is reported as its ratio to a hit.
//
// compute_route for a 416 x 10 body with 4 rings, corner radius 6 and a 5 x 5 sprite following
// its outline, beside its floor: writing as many points and headings into a reserved route in a
// plain loop. Goal: at most 4 times the floor.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "allocation_count.hpp"
#include "in_turns.hpp"
#include "nameplate/place/layout_cache.hpp"
#include "nameplate/place/route.hpp"
#include "support/nameplate_zip_builder.hpp"

namespace brisklume {
namespace {

constexpr std::size_t kLayouts = kLayoutCacheEntries;
constexpr int kLookupsPerTurn = 256;

std::shared_ptr<const NameplateBundle> realistic_bundle() {
  static const testing::NameplateZipRead read(testing::realistic_nameplate_zip(), false);
  return read.bundle;
}

// Distinct display layouts, 1024 of them: two lines with names of many widths, with and without
// the badge, over the four variants and three width buckets.
LayoutKey placement_key(std::size_t i) {
  PlateInput input;
  input.line_count = 2;
  input.line_width = {static_cast<std::int32_t>(40 + i % 128), 60, 0};
  input.name_x = 4;
  input.name_width = static_cast<std::int32_t>(10 + i / 128);
  input.align = 2;
  input.display = true;
  input.badge = i % 2 == 0;
  return {layout_plate(input), static_cast<std::uint16_t>(i % 4), static_cast<std::uint8_t>(i % 3)};
}

struct FilledCache {
  std::shared_ptr<const NameplateBundle> bundle = realistic_bundle();
  LayoutCache cache{};
  RouteCache routes{};
  std::vector<LayoutKey> keys{};
  std::uint64_t stamp = 0;
};

FilledCache filled_cache() {
  FilledCache filled;
  for (std::size_t i = 0; i < kLayouts; ++i) {
    filled.keys.push_back(placement_key(i));
    layout_cache_entry(filled.cache, *filled.bundle, filled.routes, filled.keys.back(),
                       ++filled.stamp);
  }
  return filled;
}

// The floor's list: the keys and stamps alone, side by side.
struct PlainKeyEntry {
  LayoutKey key;
  std::uint64_t stamp = 0;
};

std::size_t plain_key_search(std::vector<PlainKeyEntry>& entries, const LayoutKey& key,
                             std::uint64_t stamp) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    PlainKeyEntry& entry = entries[i];
    if (entry.key.variant == key.variant && entry.key.width_bucket == key.width_bucket &&
        plate_layout_equal(entry.key.layout, key.layout)) {
      entry.stamp = stamp;
      return i;
    }
  }
  return entries.size();
}

void BM_LayoutCacheHit(benchmark::State& state) {
  FilledCache filled = filled_cache();
  std::vector<PlainKeyEntry> plain;
  for (const LayoutKey& key : filled.keys) plain.push_back({key, 0});
  std::size_t next = 0;
  std::size_t found = 0;
  const auto ours = [&] {
    found += layout_cache_entry(filled.cache, *filled.bundle, filled.routes, filled.keys[next],
                                ++filled.stamp);
    next = (next + 1) % kLayouts;
  };
  std::size_t plain_next = 0;
  const auto floor = [&] {
    found += plain_key_search(plain, filled.keys[plain_next], ++filled.stamp);
    plain_next = (plain_next + 1) % kLayouts;
  };
  const std::uint64_t allocations = bench::steady_allocations(ours);
  const bench::TurnTimes times = bench::time_in_turns(state, kLookupsPerTurn, ours, floor);
  benchmark::DoNotOptimize(found);
  bench::set_turn_counters(state, times, "ours_us", "floor_us");
  state.counters["allocs_per_hit"] = static_cast<double>(allocations);
}

void BM_LayoutCacheMissOverHit(benchmark::State& state) {
  FilledCache filled = filled_cache();
  std::size_t fresh = kLayouts;  // keys past the cached ones: every lookup a miss
  std::size_t next = 0;
  std::size_t found = 0;
  const bench::TurnTimes times = bench::time_in_turns(
      state, 16,
      [&] {
        // The cache keeps the latest 256 keys; these never come back within 256 misses.
        found += layout_cache_entry(filled.cache, *filled.bundle, filled.routes,
                                    placement_key(fresh), ++filled.stamp);
        fresh = fresh + 1 < 4 * kLayouts ? fresh + 1 : kLayouts;
      },
      [&] {
        const LayoutKey& key = filled.cache.entries[next].key;
        found +=
            layout_cache_entry(filled.cache, *filled.bundle, filled.routes, key, ++filled.stamp);
        next = (next + 1) % filled.cache.entries.size();
      });
  benchmark::DoNotOptimize(found);
  bench::set_turn_counters(state, times, "miss_us", "hit_us");
}

void BM_ComputeRoute(benchmark::State& state) {
  const RouteKey key{.x0 = 0,
                     .y0 = 0,
                     .x1 = 416,
                     .y1 = 10,
                     .corners = 0x06060606,
                     .sprite_w = 5,
                     .sprite_h = 5,
                     .rings = 4,
                     .follow = kRouteLine,
                     .edge = kRouteEdgePerimeter};
  const std::size_t count = compute_route(key).points.size();
  Route reserved;
  reserved.points.reserve(count);
  reserved.headings.reserve(count);
  std::size_t total = 0;
  const bench::TurnTimes times = bench::time_in_turns(
      state, 8, [&] { total += compute_route(key).points.size(); },
      [&] {
        reserved.points.clear();
        reserved.headings.clear();
        for (std::size_t i = 0; i < count; ++i) {
          reserved.points.push_back(saturated_route_point(static_cast<std::int64_t>(i), 0));
          reserved.headings.push_back(static_cast<std::uint8_t>(i & 3));
        }
        benchmark::DoNotOptimize(reserved.points.data());
        benchmark::DoNotOptimize(reserved.headings.data());
        total += reserved.points.size();
      });
  benchmark::DoNotOptimize(total);
  bench::set_turn_counters(state, times, "ours_us", "floor_us");
  state.counters["points"] = static_cast<double>(count);
}

BENCHMARK(BM_LayoutCacheHit);
BENCHMARK(BM_LayoutCacheMissOverHit);
BENCHMARK(BM_ComputeRoute);

}  // namespace
}  // namespace brisklume
