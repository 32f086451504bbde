// The frame palette and the backdrop colours, on the realistic nameplate bundle of the tests.
//
// resolve_frame_palette per tag-frame, with the loop (a ping-pong cycle), a reaction (a key track
// of three literal tones) and a one-shot (two keys of a tone and base entries) running, frames
// 0..119. Floor: copying the variant's 512 static colours. Goal: at most 4 times the floor, and
// no allocation.
//
// plate_backdrop_colors on a miss (the painted layers cached, as they are after the first),
// beside its floor: the sample_layer_channels and resolve_frame_palette calls it makes, over the
// same sampled frames. Goal: at most 2 times the floor. Counters: the times in microseconds, the
// ratio, the frames sampled and the allocations of one miss.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "allocation_count.hpp"
#include "in_turns.hpp"
#include "nameplate/motion/channels.hpp"
#include "nameplate/motion/frame_palette.hpp"
#include "nameplate/motion/motion_gates.hpp"
#include "nameplate/place/layout_cache.hpp"
#include "nameplate/raster/backdrop.hpp"
#include "support/nameplate_zip_builder.hpp"

namespace brisklume {
namespace {

constexpr int kTagFramesPerTurn = 120;

std::shared_ptr<const NameplateBundle> palette_bench_bundle() {
  static const testing::NameplateZipRead read(testing::realistic_nameplate_zip(), false);
  if (!read.bundle) std::abort();
  return read.bundle;
}

// The loop, the reaction "burning" and the one-shot "splash", each with a palette track.
std::vector<ActiveInstance> palette_bench_instances(const NameplateBundle& bundle,
                                                    std::uint32_t frame) {
  std::vector<ActiveInstance> instances = {
      {0, frame, {AnimationSourceKind::loop, 0, 0}},
      {0, frame, {AnimationSourceKind::reaction, 2, 0}},
      {static_cast<std::int64_t>(frame), frame % 20, {AnimationSourceKind::one_shot, 5, 0}}};
  for (const ActiveInstance& instance : instances) {
    const NameplateAnimation* animation = source_animation(bundle.animations, instance.source);
    if (animation == nullptr || animation->palette_tracks.empty()) std::abort();
  }
  return instances;
}

void BM_ResolveFramePalette(benchmark::State& state) {
  const std::shared_ptr<const NameplateBundle> bundle = palette_bench_bundle();
  const NameplateVariant& variant = bundle->variants[0];
  std::vector<std::vector<ActiveInstance>> frames;
  for (std::uint32_t f = 0; f < kTagFramesPerTurn; ++f) {
    frames.push_back(palette_bench_instances(*bundle, f));
  }
  NoProgramValues programs;
  FramePalette palette;
  FramePalette copied;
  std::size_t next = 0;
  std::uint64_t seen = 0;
  const auto ours = [&] {
    resolve_frame_palette(*bundle, variant, frames[next], {programs}, true, palette);
    seen += palette.colors[next % 512] + palette.animated_slots;
    next = (next + 1) % frames.size();
  };
  const auto floor = [&] {
    const std::size_t statics = std::min(variant.colors.tones.size(), copied.colors.size());
    std::copy_n(variant.colors.tones.begin(), statics, copied.colors.begin());
    benchmark::DoNotOptimize(copied.colors.data());
    seen += copied.colors[next % 512];
  };
  const std::uint64_t allocations = bench::steady_allocations(ours);
  const bench::TurnTimes times = bench::time_in_turns(state, kTagFramesPerTurn, ours, floor);
  benchmark::DoNotOptimize(seen);
  bench::set_turn_counters(state, times, "ours_us", "floor_us");
  state.counters["allocs_per_frame"] = static_cast<double>(allocations);
  state.counters["animated_slots"] =
      static_cast<double>(__builtin_popcount(palette.animated_slots));
}

// A badge-carrying two-line display plate of the default variant.
LayoutKey backdrop_bench_key() {
  PlateInput input;
  input.line_count = 2;
  input.line_width = {120, 60, 0};
  input.name_x = 4;
  input.name_width = 90;
  input.align = 2;
  input.display = true;
  input.badge = true;
  return {layout_plate(input), 0, 0};
}

void BM_PlateBackdropMiss(benchmark::State& state) {
  const std::shared_ptr<const NameplateBundle> bundle = palette_bench_bundle();
  const NameplateVariant& variant = bundle->variants[0];
  LayoutCache layouts;
  RouteCache routes;
  const LayoutCacheEntry& entry =
      layouts.entries[layout_cache_entry(layouts, *bundle, routes, backdrop_bench_key(), 1)];
  const SlotToneCounts tone_counts = slot_tone_counts(*bundle, variant);
  PaintSlotMap slot;
  SharedPaintCache shared;
  std::uint64_t stamp = 0;
  std::size_t colors = 0;
  const auto ours = [&] {
    const BackdropColors backdrop =
        plate_backdrop_colors({slot, shared, ++stamp, 1}, *bundle, variant, entry, tone_counts);
    colors = backdrop.text.size() + backdrop.badge.size();
  };
  std::size_t sampled = 0;
  std::uint64_t seen = 0;
  const auto floor = [&] {
    sampled = 0;
    const MotionGates gates = build_motion_gates(0, 0);
    NoProgramValues programs;
    WearerNameplateState sampled_state;
    for_each_backdrop_sample(*bundle, [&](std::span<const ActiveInstance> instances) {
      sampled_state = WearerNameplateState{};
      sample_layer_channels(*bundle, instances, programs, gates, {}, sampled_state);
      resolve_frame_palette(*bundle, variant, instances, {programs, constant_black}, true,
                            sampled_state.palette);
      seen += sampled_state.palette.colors[sampled % 512] + sampled_state.layers[0].frame();
      ++sampled;
    });
  };
  const std::uint64_t allocations = bench::steady_allocations(ours);
  const bench::TurnTimes times = bench::time_in_turns(state, 1, ours, floor);
  benchmark::DoNotOptimize(seen);
  bench::set_turn_counters(state, times, "ours_us", "floor_us");
  state.counters["allocs_per_miss"] = static_cast<double>(allocations);
  state.counters["frames_sampled"] = static_cast<double>(sampled);
  state.counters["colors"] = static_cast<double>(colors);
}

BENCHMARK(BM_ResolveFramePalette);
BENCHMARK(BM_PlateBackdropMiss)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brisklume
