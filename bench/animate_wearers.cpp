// The animation step of a batched frame: 64 wearers, each with the same four slots of an item
// bundle that has three animations, a controller with a blended transition and six reactions
// (tests/core/scene/animated_bundle.hpp), every slot played so that its controller ticks. A
// benchmark iteration is one frame of 1/60 s for all wearers; their signals change every few
// frames, so that the controller moves between its states and the reactions fire and ramp.
//
// "per_wearer_ns" is the time of one wearer's step per frame, "allocs_per_frame" the allocations
// of a steady frame, which must be 0. "throttled" runs every wearer at motion level 2 in a scene
// at level 0: each is re-animated ten times a second and otherwise restored from its row. Slots
// that tick their controllers are never restored, so throttling saves only on the clip path:
// "controllers:0" installs the same bundle without its controller, so that every slot plays its
// first animation as a clip. Compare with bench_controller_tick and bench_animation_sample,
// which measure the controller tick and the sampling alone.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "../tests/core/scene/animated_bundle.hpp"
#include "allocation_count.hpp"
#include "scene/animate/animate_wearers.hpp"
#include "scene/load/install.hpp"

namespace {

using namespace brisklume;

constexpr std::size_t kWearers = 64;
constexpr std::size_t kSlots = 4;
constexpr double kFrameSeconds = 1.0 / 60.0;

struct Batch {
  Scene scene;
  std::vector<std::array<float, kOwnerQueryCount>> owner_values =
      std::vector<std::array<float, kOwnerQueryCount>>(kWearers);
  MotionLevel wearer_motion = MotionLevel::full;
  std::uint64_t frame = 0;

  Batch(MotionLevel motion, bool controllers) : wearer_motion(motion) {
    SharedCosmeticBundle bundle = testing::animated_bundle();
    if (!bundle || bundle->controllers.controllers.empty()) {
      throw std::runtime_error("the animated bundle did not load");
    }
    if (!controllers) {
      auto clips = std::make_shared<CosmeticBundle>(*bundle);
      clips->controllers = ControllerSet{};
      bundle = std::move(clips);
    }
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
      if (install_asset(scene, slot, bundle, false)) throw std::runtime_error("install failed");
      scene.slots[slot].play_start = 0.0;
    }
    scene.start_time = 0.0;
  }

  // One frame for every wearer; wearer w sneaks and sprints in turns of a few frames.
  void step() {
    ++frame;
    scene.clock = static_cast<double>(frame) * kFrameSeconds;
    advance_wearer_tables(scene.wearers, scene.clock);
    scene.effect_event_words.clear();
    scene.effect_event_floats.clear();
    for (std::size_t w = 0; w < kWearers; ++w) {
      std::array<float, kOwnerQueryCount>& values = owner_values[w];
      const std::uint64_t phase = frame + w * 7;
      values[0] = (phase / 40) % 2 == 0 ? 0.0f : 1.0f;  // is_sneaking
      values[1] = (phase / 25) % 3 == 0 ? 1.0f : 0.0f;  // is_sprinting
      values[11] = 1.0f;                                // is_on_ground
      FrameInput input;
      input.fixed_block = values;
      input.wearer_id = 1000 + w;
      input.wearer_ordinal = w;
      input.motion = wearer_motion;
      Affine root{};
      animate_wearers(root, scene, input);
      benchmark::DoNotOptimize(root);
    }
  }
};

void BM_AnimateWearers(benchmark::State& state) {
  Batch batch(state.range(1) != 0 ? MotionLevel::still : MotionLevel::full, state.range(0) != 0);
  for (int warm = 0; warm < 60; ++warm) batch.step();
  std::chrono::nanoseconds spent{0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    batch.step();
    spent += std::chrono::steady_clock::now() - start;
  }
  const std::uint64_t allocations = bench::steady_allocations([&] { batch.step(); });
  const double steps = static_cast<double>(state.iterations()) * kWearers;
  state.counters["per_wearer_ns"] = static_cast<double>(spent.count()) / steps;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations);
}
BENCHMARK(BM_AnimateWearers)
    ->ArgNames({"controllers", "throttled"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

}  // namespace
