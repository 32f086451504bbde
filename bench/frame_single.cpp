// The host's own frame: the built-in player in slot 0 and four cosmetics on it, two of the
// springs-and-effects item (tests/core/scene/effect_spring_bundle.hpp) and two of the animated
// item with controllers and reactions (tests/core/scene/animated_bundle.hpp), each played. The
// host sends its six player parts and its sneak and sprint queries; it sneaks and sprints in
// turns and fires an effect every eight frames. An iteration is one frame of 1/60 s.
//
// "SingleFrame" times the whole single frame ("per_frame_ns"), "FrameCoreOnly" the same scene's
// frame_core call for the host wearer alone, its clock step outside the timing: the difference
// is the frame's own cost (game parts, clock, owner queries, posing again, bone output). Compare
// "FrameCoreOnly" with bench_frame_core's per_wearer_ns. "SkinRebuild" builds the skin mesh
// after every layout change: rare, but the host waits for it. "allocs_per_frame" must be 0.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "allocation_count.hpp"
#include "player_with_cosmetics.hpp"
#include "scene/frame/frame_clock.hpp"
#include "scene/frame/frame_core.hpp"
#include "scene/frame/single_frame.hpp"
#include "scene/skin/skin_mesh.hpp"

namespace {

using namespace brisklume;

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr std::uint64_t kFireEvery = 8;
constexpr const auto& kParts = bench::kPlayerParts;

using Clock = std::chrono::steady_clock;

struct HostFrame {
  Scene scene;
  std::vector<float> parts;
  std::array<float, 2> queries{};  // is_sneaking, is_sprinting
  std::uint64_t frame = 0;
  std::uint16_t chime = 0;

  HostFrame() : parts(kGamePartInputFloats * kParts.size(), 0.0f) {
    chime = bench::install_player_with_cosmetics(scene, "chime");
    for (std::size_t p = 0; p < kParts.size(); ++p) {
      float* group = &parts[kGamePartInputFloats * p];
      group[9] = group[10] = group[11] = 1.0f;  // unit scale, at rest
    }
  }

  // The host's inputs for the next frame, and its time.
  double next() {
    ++frame;
    queries[0] = (frame / 40) % 2 == 0 ? 0.0f : 1.0f;
    queries[1] = (frame / 25) % 3 == 0 ? 1.0f : 0.0f;
    parts[kGamePartInputFloats * 2 + 6] = 0.5f * static_cast<float>(frame % 30) / 30.0f;  // swing
    if (frame % kFireEvery == 0 && scene.fired_effects.size() < kMostFiredEffects) {
      scene.fired_effects.push_back(
          {kHostWearerId, 1, std::numeric_limits<double>::quiet_NaN(), chime});
    }
    return static_cast<double>(frame) * kFrameSeconds;
  }

  std::uint32_t step() { return single_frame(scene, next(), parts, queries, kBlockOutputSpace); }

  // The same frame with frame_core alone timed.
  std::chrono::nanoseconds core_step() {
    const double time = next();
    set_game_parts(scene, parts);
    for (std::size_t q = 0; q < queries.size(); ++q) scene.host_queries[q].value = queries[q];
    advance_clock(scene, time);
    const OwnerQueryBlock block = host_owner_queries(scene);
    FrameInput input;
    input.fixed_block = block;
    input.wearer_id = kHostWearerId;
    Affine root = kIdentityAffine;
    const auto start = Clock::now();
    frame_core(root, scene, input);
    const auto spent = Clock::now() - start;
    benchmark::DoNotOptimize(root);
    return spent;
  }
};

void BM_SingleFrame(benchmark::State& state) {
  HostFrame host;
  for (int warm = 0; warm < 60; ++warm) host.step();
  std::chrono::nanoseconds spent{0};
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(host.step());
    spent += Clock::now() - start;
  }
  const std::uint64_t allocations = bench::steady_allocations([&] { host.step(); });
  state.counters["per_frame_ns"] =
      static_cast<double>(spent.count()) / static_cast<double>(state.iterations());
  state.counters["allocs_per_frame"] = static_cast<double>(allocations);
  state.counters["skin_bones"] = static_cast<double>(host.scene.skin.bone_count);
}
BENCHMARK(BM_SingleFrame)->Iterations(6000)->Unit(benchmark::kMicrosecond);

void BM_FrameCoreOnly(benchmark::State& state) {
  HostFrame host;
  for (int warm = 0; warm < 60; ++warm) host.core_step();
  std::chrono::nanoseconds spent{0};
  for (auto _ : state) spent += host.core_step();
  const std::uint64_t allocations = bench::steady_allocations([&] { host.core_step(); });
  state.counters["per_frame_ns"] =
      static_cast<double>(spent.count()) / static_cast<double>(state.iterations());
  state.counters["allocs_per_frame"] = static_cast<double>(allocations);
}
BENCHMARK(BM_FrameCoreOnly)->Iterations(6000)->Unit(benchmark::kMicrosecond);

void BM_SkinRebuild(benchmark::State& state) {
  HostFrame host;
  for (int warm = 0; warm < 60; ++warm) host.step();
  for (auto _ : state) {
    ++host.scene.layout_stamp;
    build_skin_mesh(host.scene);
    benchmark::DoNotOptimize(host.scene.skin.positions.data());
  }
  const std::uint64_t allocations = bench::steady_allocations([&] {
    ++host.scene.layout_stamp;
    build_skin_mesh(host.scene);
  });
  state.counters["quads"] = static_cast<double>(host.scene.skin.glow.size() / 4);
  state.counters["allocs_per_build"] = static_cast<double>(allocations);
}
BENCHMARK(BM_SkinRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace
