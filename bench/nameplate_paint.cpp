// Painting nameplate layers and looking painted layers up in their caches.
//
// paint_layers, each beside its floor (one plain pass writing every cell of the same canvas and
// one reading it back):
//   - a 416 x 10 body with 4 rings, corner radius 6, a gradient fill and art (an outline and an
//     inner line with studded caps; goal: at most 6 times the floor);
//   - a 64 x 64 sprite frame, a round sprite of three rings (goal: at most 3 times);
//   - a 416 x 10 flag fill of three bands with a circle overlay (goal: at most 3 times).
//
// cached_painted_layer on a slot-map hit and on a shared-cache hit (the slot map emptied after
// each lookup), with 1024 cached layers, beside its floor: one std::map::find of the same key in
// a map of 1024 entries. Goal: at most 1.5 times the floor and no allocation per hit. Handle
// counts are atomic here, as in the threaded host.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "allocation_count.hpp"
#include "in_turns.hpp"
#include "nameplate/paint/paint_cache.hpp"
#include "nameplate/paint/paint_layers.hpp"

namespace brisklume {
namespace {

// A plate whose default-background body is 416 x 10 at (0, 0).
PlateLayout wide_plate() {
  PlateInput input;
  input.line_count = 1;
  input.line_width[0] = 400;
  input.name_width = 100;
  input.background = {-1, -1, 416, 11};
  return layout_plate(input);
}

FillRef paint_bench_color(ColorRef color) {
  return FillRef::make(FillKind::color, 0, SweepAxis::x, color);
}

SpriteSheet one_frame_sheet(std::uint8_t w, std::uint8_t h, std::vector<std::uint8_t> cells) {
  SpriteSheet sheet;
  sheet.loaded = true;
  sheet.frame_width = w;
  sheet.frame_height = h;
  for (std::uint32_t c = 0; c < 4; ++c) sheet.colors.push_back(16 * (c + 1));
  sheet.frames = {std::move(cells)};
  return sheet;
}

// 16 x 10 art: an outline and an inner line around a transparent middle, a stud on each cap.
SpriteSheet bench_art_sheet() {
  std::vector<std::uint8_t> cells;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int from_edge = std::min({x, 15 - x, y, 9 - y});
      const bool stud = (x == 4 || x == 11) && (y == 4 || y == 5);
      cells.push_back(stud ? 2 : from_edge == 0 ? 0 : from_edge <= 2 ? 1 : kSpriteCellTransparent);
    }
  }
  return one_frame_sheet(16, 10, std::move(cells));
}

// A round 64 x 64 sprite of three rings with a highlight, transparent around it.
SpriteSheet bench_round_sheet() {
  std::vector<std::uint8_t> cells;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const int d2 = (2 * x - 63) * (2 * x - 63) + (2 * y - 63) * (2 * y - 63);
      const bool highlight = x + y > 30 && x + y < 36 && x < 32;
      cells.push_back(d2 >= 60 * 60   ? kSpriteCellTransparent
                      : highlight     ? 3
                      : d2 >= 52 * 52 ? 2
                      : d2 >= 40 * 40 ? 1
                                      : 0);
    }
  }
  return one_frame_sheet(64, 64, std::move(cells));
}

NameplateBundle paint_bench_bundle() {
  NameplateBundle bundle;
  bundle.palettes.slots.push_back({.tones = {1, 2, 3, 4}, .ramp = {1, 2, 3, 4}});
  bundle.sprites = {bench_art_sheet(), bench_round_sheet()};
  NameplateFlag flag;
  flag.bands = {{100, 1}, {101, 2}, {102, 1}};
  flag.overlay = FlagOverlay{{200, 201}, OverlayKind::circle, 2};
  bundle.flags = {flag};
  NameplateLayer ring_body;
  ring_body.content = BodyLayer{.rings = {paint_bench_color(1), paint_bench_color(2),
                                          paint_bench_color(3), paint_bench_color(4)},
                                .fill = FillRef::make(FillKind::gradient, 0),
                                .corners = {6, 6, 6, 6},
                                .art = {.sprite = 0,
                                        .left = 6,
                                        .right = 6,
                                        .top = 2,
                                        .bottom = 2,
                                        .segment = ArtSpan{6, 10},
                                        .mode = BodyArtMode::plain}};
  NameplateLayer sprite;
  sprite.content = SpriteLayer{.sprite = 1};
  NameplateLayer flag_body;
  flag_body.content = BodyLayer{.fill = FillRef::make(FillKind::flag)};
  bundle.layers = {ring_body, sprite, flag_body};
  return bundle;
}

// The floor: every cell of a canvas of that many cells written, then read back.
struct PlainCanvas {
  std::vector<std::uint64_t> cells;
  std::uint64_t sum = 0;

  void pass() {
    std::uint64_t word = sum;
    for (std::uint64_t& cell : cells) cell = ++word;
    benchmark::DoNotOptimize(cells.data());
    for (const std::uint64_t cell : cells) sum += cell;
  }
};

void BM_PaintLayer(benchmark::State& state) {
  const NameplateBundle bundle = paint_bench_bundle();
  const PlateLayout layout = wide_plate();
  const auto layer = static_cast<std::uint8_t>(state.range(0));
  // The canvases the layers paint: the body grown by its rings, the sprite, the flag's body.
  const std::size_t canvas_cells[] = {424 * 18, 64 * 64, 416 * 10};
  PlainCanvas floor{std::vector<std::uint64_t>(canvas_cells[layer])};
  std::size_t records = 0;
  const bench::TurnTimes times = bench::time_in_turns(
      state, 4,
      [&] {
        const PaintedLayer painted = paint_layers(bundle, layer, 0, layout, 0);
        records += painted.rects.size() + painted.strips.size();
      },
      [&] { floor.pass(); });
  benchmark::DoNotOptimize(records);
  benchmark::DoNotOptimize(floor.sum);
  bench::set_turn_counters(state, times, "ours_us", "floor_us");
  const PaintedLayer painted = paint_layers(bundle, layer, 0, layout, 0);
  state.counters["rects"] = static_cast<double>(painted.rects.size());
  state.counters["strips"] = static_cast<double>(painted.strips.size());
  state.SetLabel(std::vector<std::string>{"ring body", "64x64 sprite", "flag"}[layer]);
}

constexpr std::size_t kCachedLayers = 1024;
constexpr int kLookupsPerTurn = 256;

// 1024 painted layers of one small body, frames 0..1023, in a slot map and the shared cache.
struct FilledPaintCaches {
  NameplateBundle bundle;
  PlateLayout layout = wide_plate();
  std::vector<std::uint64_t> hashes{0x1234};
  PaintSlotMap slot{};
  SharedPaintCache shared{};
  std::map<PaintKey, SharedPaintEntry> plain{};
  std::uint64_t stamp = 0;

  FilledPaintCaches() {
    NameplateLayer body;
    body.content = BodyLayer{.fill = paint_bench_color(7)};
    bundle.layers = {body};
    for (std::size_t frame = 0; frame < kCachedLayers; ++frame) {
      cached_painted_layer(slot, shared, ++stamp, 1, request(frame));
      plain.emplace(paint_key(1, request(frame)), SharedPaintEntry{});
    }
  }

  PaintRequest request(std::size_t frame) const {
    return {bundle, layout, 0, hashes, 0, static_cast<std::uint16_t>(frame)};
  }
};

// The host is a JVM running many threads, where every count of a shared handle is atomic;
// libstdc++ counts plainly while the process has a single thread. One thread started and joined
// makes the counts here what they are in the host.
void count_handles_as_in_a_threaded_host() {
  static const bool started = [] {
    std::thread([] {}).join();
    return true;
  }();
  benchmark::DoNotOptimize(started);
}

void time_cache_hits(benchmark::State& state, bool slot_hits) {
  count_handles_as_in_a_threaded_host();
  FilledPaintCaches caches;
  PaintSlotMap empty_slot;
  std::size_t next = 0;
  std::size_t found = 0;
  const auto ours = [&] {
    PaintSlotMap& slot = slot_hits ? caches.slot : empty_slot;
    found += cached_painted_layer(slot, caches.shared, ++caches.stamp, 1, caches.request(next))
                 ->rects.size();
    if (!slot_hits) empty_slot.entries.clear();
    next = (next + 1) % kCachedLayers;
  };
  std::size_t plain_next = 0;
  const auto floor = [&] {
    found += caches.plain.find(paint_key(1, caches.request(plain_next)))->second.stamp;
    plain_next = (plain_next + 1) % kCachedLayers;
  };
  const std::uint64_t allocations = bench::steady_allocations(ours);
  const bench::TurnTimes times = bench::time_in_turns(state, kLookupsPerTurn, ours, floor);
  benchmark::DoNotOptimize(found);
  bench::set_turn_counters(state, times, "ours_us", "floor_us");
  state.counters["allocs_per_hit"] = static_cast<double>(allocations);
  state.counters["shared_hits"] = static_cast<double>(caches.shared.hits);
}

void BM_PaintCacheSlotHit(benchmark::State& state) {
  time_cache_hits(state, true);
}

void BM_PaintCacheSharedHit(benchmark::State& state) {
  time_cache_hits(state, false);
}

BENCHMARK(BM_PaintLayer)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_PaintCacheSlotHit);
BENCHMARK(BM_PaintCacheSharedHit);

}  // namespace
}  // namespace brisklume
