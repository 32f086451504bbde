// The whole frame update of a batched frame: every wearer with four slots, two of the
// springs-and-effects item (tests/core/scene/effect_spring_bundle.hpp) and two of the animated
// item with controllers and reactions (tests/core/scene/animated_bundle.hpp), each played. A
// benchmark iteration is one frame of 1/60 s for all wearers; every wearer fires an effect every
// eight frames and sneaks and sprints in turns.
//
// "per_wearer_ns" is the time of one wearer's frame_core call, "allocs_per_frame" the allocations
// of a steady frame, which must be 0. The "staged" run makes the same calls as frame_core one by
// one and reports the share of each: "animation_share" (rig cache, animation step and posing),
// "springs_share" and "effects_share" (elytra and effect stage). "colors:1" gives every wearer
// its own effect colours, so that with "wearers:1000" it shows whether a wearer's cost grows with
// the number of wearers. Compare with bench_animate_wearers and bench_effect_events.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "../tests/core/scene/animated_bundle.hpp"
#include "../tests/core/scene/effect_spring_bundle.hpp"
#include "allocation_count.hpp"
#include "scene/animate/animate_wearers.hpp"
#include "scene/effects/effect_stage.hpp"
#include "scene/frame/frame_core.hpp"
#include "scene/load/install.hpp"
#include "scene/pose/elytra_stage.hpp"
#include "scene/pose/pose_scene.hpp"
#include "scene/pose/spring_stage.hpp"
#include "scene/rig/rig_cache.hpp"

namespace {

using namespace brisklume;

constexpr std::size_t kSlots = 4;
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr std::uint64_t kFireEvery = 8;

using Clock = std::chrono::steady_clock;

struct StageTimes {
  std::chrono::nanoseconds animation{0};
  std::chrono::nanoseconds springs{0};
  std::chrono::nanoseconds effects{0};
};

struct Batch {
  Scene scene;
  std::size_t wearers = 0;
  std::vector<std::array<float, kOwnerQueryCount>> owner_values;
  std::uint64_t frame = 0;
  std::uint16_t chime = 0;

  Batch(std::size_t count, bool colors) : wearers(count), owner_values(count) {
    const SharedCosmeticBundle effects = testing::effect_spring_bundle();
    const SharedCosmeticBundle animated = testing::animated_bundle();
    if (!effects || !animated) throw std::runtime_error("a bundle did not load");
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
      if (install_asset(scene, slot, slot < 2 ? effects : animated, false)) {
        throw std::runtime_error("install failed");
      }
      scene.slots[slot].play_start = 0.0;
    }
    for (std::size_t n = 0; n < effects->effects.named.size(); ++n) {
      if (effects->effects.named[n].name == "chime") chime = static_cast<std::uint16_t>(n);
    }
    scene.start_time = 0.0;
    if (colors) {
      for (std::size_t w = 0; w < wearers; ++w) {
        scene.effect_colors.set({1, 0, {}, 1000 + w});
      }
    }
  }

  FrameInput input(std::size_t w) {
    std::array<float, kOwnerQueryCount>& values = owner_values[w];
    const std::uint64_t phase = frame + w * 7;
    values[0] = (phase / 40) % 2 == 0 ? 0.0f : 1.0f;  // is_sneaking
    values[1] = (phase / 25) % 3 == 0 ? 1.0f : 0.0f;  // is_sprinting
    values[11] = 1.0f;                                // is_on_ground
    FrameInput in;
    in.fixed_block = values;
    in.wearer_id = 1000 + w;
    in.wearer_ordinal = w;
    return in;
  }

  void begin_frame() {
    ++frame;
    scene.clock = static_cast<double>(frame) * kFrameSeconds;
    advance_wearer_tables(scene.wearers, scene.clock);
    scene.effect_event_words.clear();
    scene.effect_event_floats.clear();
    scene.effect_records.clear();
    scene.effect_record_times.clear();
    scene.effect_matrices.clear();
  }

  void fire(std::size_t w) {
    if ((frame + w) % kFireEvery == 0 && scene.fired_effects.size() < kMostFiredEffects) {
      scene.fired_effects.push_back({1000 + w, 0, scene.clock, chime});
    }
  }

  void step() {
    begin_frame();
    for (std::size_t w = 0; w < wearers; ++w) {
      fire(w);
      Affine root{};
      frame_core(root, scene, input(w));
      benchmark::DoNotOptimize(root);
    }
  }

  // The calls of frame_core one by one, timed.
  void staged_step(StageTimes& times) {
    begin_frame();
    for (std::size_t w = 0; w < wearers; ++w) {
      fire(w);
      const FrameInput in = input(w);
      Affine root{};
      const auto t0 = Clock::now();
      refresh_rig_cache(scene);
      animate_wearers(root, scene, in);
      pose_scene(scene, 0);
      const auto t1 = Clock::now();
      const float factor = spring_physics_factor(scene.motion, in.motion);
      run_spring_stage(scene, in.wearer_id, root, factor,
                       spring_physics_on(scene, in.wearer_id, in.motion, factor));
      const auto t2 = Clock::now();
      run_elytra_stage(scene, in.fixed_block);
      run_effect_stage(scene, in, root);
      const auto t3 = Clock::now();
      times.animation += t1 - t0;
      times.springs += t2 - t1;
      times.effects += t3 - t2;
    }
  }
};

void BM_FrameCore(benchmark::State& state) {
  Batch batch(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  for (int warm = 0; warm < 60; ++warm) batch.step();
  std::chrono::nanoseconds spent{0};
  for (auto _ : state) {
    const auto start = Clock::now();
    batch.step();
    spent += Clock::now() - start;
  }
  const std::uint64_t allocations = bench::steady_allocations([&] { batch.step(); });
  const double steps = static_cast<double>(state.iterations()) * static_cast<double>(batch.wearers);
  state.counters["per_wearer_ns"] = static_cast<double>(spent.count()) / steps;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations);
}
BENCHMARK(BM_FrameCore)
    ->ArgNames({"wearers", "colors"})
    ->Args({64, 0})
    ->Args({64, 1})
    ->Args({1000, 1})
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond);

void BM_FrameCoreStaged(benchmark::State& state) {
  Batch batch(64, false);
  for (int warm = 0; warm < 60; ++warm) batch.step();
  StageTimes times;
  for (auto _ : state) batch.staged_step(times);
  const double total =
      static_cast<double>((times.animation + times.springs + times.effects).count());
  const double steps = static_cast<double>(state.iterations()) * static_cast<double>(batch.wearers);
  state.counters["per_wearer_ns"] = total / steps;
  state.counters["animation_share"] = static_cast<double>(times.animation.count()) / total;
  state.counters["springs_share"] = static_cast<double>(times.springs.count()) / total;
  state.counters["effects_share"] = static_cast<double>(times.effects.count()) / total;
}
BENCHMARK(BM_FrameCoreStaged)->Iterations(120)->Unit(benchmark::kMillisecond);

}  // namespace
