// Batched frames as a host runs them: the built-in player in slot 0 and four cosmetics on it, two
// of the springs-and-effects item (tests/core/scene/effect_spring_bundle.hpp), one animated item
// with controllers and reactions (tests/core/scene/animated_bundle.hpp) and the scarf of
// tests/data/asset/full/item with its particles and trail, each played; the host's own player
// through renderer_frame_f64 and 64 more wearers through renderer_frame_wearers_shaped, with six
// game parts, two queries, a root, play, colorway and part deltas per record and two locators. The
// wearers sneak and sprint in turns and fire an effect and a scarf effect every eight frames, and
// after every frame the host sets every wearer's effect colours anew (other ones each frame)
// before it draws the effects. An iteration is one frame of 1/60 s.
//
// "Frame" times the batched call ("per_wearer_ns") and, in turns with it, the same frame taken
// apart on the same scene: decoding each record into the scene and the frame
// input, frame_core ("core_per_wearer_ns", compare bench_frame_core) and the bone output. The
// shares are of the batched call: "decode_share", "core_share" and "write_share", the rest of it
// (bone, locator, colorway and part-delta output, the checks and the clock). "ratio" is the
// batched call over frame_core alone. "host_frame_ns" is the host's own frame.
// "EffectGeometry" draws the frame's effects for a view, "PosedBuild" builds the player with its
// four cosmetics for an orbiting camera. Every "allocs_per_*" must be 0.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "../tests/core/container/zip_builder.hpp"
#include "../tests/core/scene/effect_spring_bundle.hpp"
#include "allocation_count.hpp"
#include "brisklume/brisklume.h"
#include "player_with_cosmetics.hpp"
#include "renderer/renderer_handle.hpp"
#include "scene/build/posed_mesh.hpp"
#include "scene/effects/scene_effects.hpp"
#include "scene/frame/frame_clock.hpp"
#include "scene/frame/frame_core.hpp"
#include "scene/frame/single_frame.hpp"
#include "scene/frame/wearer_input.hpp"
#include "scene/load/install.hpp"

namespace {

using namespace brisklume;
using brisklume::ffi::renderer_of;

constexpr std::uint32_t kWearers = 64;
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr std::uint64_t kFireEvery = 8;
constexpr std::uint64_t kFirstWearer = 1000;
constexpr const auto& kParts = bench::kPlayerParts;
constexpr std::size_t kQueries = 2;  // is_sneaking, is_sprinting
// Parts, queries, root, variables, play, role, colorway, part deltas, hold.
constexpr std::array<std::int32_t, 9> kSections = {6, 2, 1, 0, 1, 0, 1, 1, 0};
constexpr auto kSectionCount = static_cast<std::uint32_t>(kSections.size());
constexpr std::array<float, kEffectViewFloats> kView = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0};
constexpr auto kViewFloats = static_cast<std::uint32_t>(kView.size());
constexpr OrbitCamera kCamera{30.0f, 10.0f, 64.0f, 16.0f, 200.0f, 300.0f};

// The steady clock: cheap enough to read around each step of each wearer, where the thread's CPU
// clock would cost a system call each time.
std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The complete item bundle of tests/data/asset/full/item (a scarf with a controller, particles,
// a trail and reactions), zipped as its folder holds it.
SharedCosmeticBundle scarf_bundle() {
  const std::filesystem::path folder =
      std::filesystem::path(BRISKLUME_TEST_DATA_DIR) / "asset" / "full" / "item";
  testing::ZipArchiveSpec spec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    spec.entries.push_back({.name = entry.path().lexically_relative(folder).generic_string(),
                            .data = std::string(std::istreambuf_iterator<char>(file), {})});
  }
  static const std::vector<std::string> kCapabilities = {"controllers", "effects",      "particles",
                                                         "trails",      "sounds",       "reactions",
                                                         "palettes",    "custom_colors"};
  SharedCosmeticBundle bundle = testing::loaded_bundle(spec, kCapabilities);
  if (!bundle) throw std::runtime_error("the scarf did not load");
  return bundle;
}

struct StagedTimes {
  std::int64_t decode = 0;
  std::int64_t core = 0;
  std::int64_t write = 0;
};

struct BatchedFrames {
  Scene scene;
  WearerLayout layout{.parts = kParts.size(),
                      .queries = kQueries,
                      .root = true,
                      .play = true,
                      .colorway = true,
                      .part_deltas = true};
  InputRecordPlaces places = input_record_places(layout);
  std::vector<std::uint64_t> ids;
  std::vector<float> input;
  std::vector<float> out;
  std::vector<float> host_parts;
  std::vector<float> geometry;
  std::array<float, kQueries> host_queries{};
  std::uint64_t frame = 0;
  std::uint16_t both = 0;
  std::uint16_t flurry = 0;

  BatchedFrames() : host_parts(kGamePartInputFloats * kParts.size(), 0.0f) {
    both = bench::install_player_with_cosmetics(scene, "both");
    // The scarf in place of the last animated item: its snowflakes and trail are drawn.
    const SharedCosmeticBundle scarf = scarf_bundle();
    if (install_asset(scene, 4, scarf, false)) throw std::runtime_error("install failed");
    scene.slots[4].play_start = 0.0;
    for (std::size_t n = 0; n < scarf->effects.named.size(); ++n) {
      if (scarf->effects.named[n].name == "flurry") flurry = static_cast<std::uint16_t>(n);
    }
    for (const char* name : {"tip", "head"}) scene.locators.push_back({.name = name});
    for (std::size_t p = 0; p < kParts.size(); ++p) at_rest(host_parts, kGamePartInputFloats * p);

    ids.resize(kWearers);
    input.assign(kWearers * places.stride, 0.0f);
    for (std::uint32_t w = 0; w < kWearers; ++w) {
      ids[w] = kFirstWearer + w;
      float* record = &input[w * places.stride];
      for (std::size_t p = 0; p < kParts.size(); ++p) at_rest(input, w * places.stride + 12 * p);
      record[places.owner + 11] = 1.0f;   // is_on_ground
      record[places.owner + 19] = 0.25f;  // time_of_day
      float* root = record + places.root;
      root[0] = root[5] = root[10] = 1.0f;
      root[3] = 16.0f * static_cast<float>(w % 8);
      root[11] = 16.0f * static_cast<float>(w / 8);
      record[places.play] = -1.0f;  // no clip
    }
    const std::int32_t stride =
        renderer_output_layout(renderer_of(&scene), kSections.data(), kSectionCount, nullptr, 0);
    if (stride <= 0) throw std::runtime_error("no output stride");
    out.resize(std::size_t{kWearers} * static_cast<std::size_t>(stride));
  }

  static void at_rest(std::vector<float>& floats, std::size_t at) {
    floats[at + 9] = floats[at + 10] = floats[at + 11] = 1.0f;
  }

  // The inputs of the next frame, and its time.
  double next() {
    ++frame;
    for (std::uint32_t w = 0; w < kWearers; ++w) {
      float* record = &input[w * places.stride];
      const std::uint64_t phase = frame + w * 7;
      const float sneaking = (phase / 40) % 2 == 0 ? 0.0f : 1.0f;
      const float sprinting = (phase / 25) % 3 == 0 ? 1.0f : 0.0f;
      record[12 * kParts.size()] = sneaking;
      record[12 * kParts.size() + 1] = sprinting;
      record[places.owner] = sneaking;
      record[places.owner + 1] = sprinting;
      record[12 * 2 + 6] = 0.5f * static_cast<float>(phase % 30) / 30.0f;  // arm swing
      if ((frame + w) % kFireEvery == 0 && scene.fired_effects.size() + 2 <= kMostFiredEffects) {
        scene.fired_effects.push_back({ids[w], 1 + w % 2, scene.clock, both});
        scene.fired_effects.push_back({ids[w], 4, scene.clock, flurry});
      }
    }
    host_queries[0] = (frame / 40) % 2 == 0 ? 0.0f : 1.0f;
    host_queries[1] = (frame / 25) % 3 == 0 ? 1.0f : 0.0f;
    return static_cast<double>(frame) * kFrameSeconds;
  }

  std::int32_t host_frame(double time) {
    return renderer_frame_f64(renderer_of(&scene), time, host_parts.data(),
                              static_cast<std::uint32_t>(kParts.size()), host_queries.data(),
                              static_cast<std::uint32_t>(kQueries), kBlockOutputSpace);
  }

  std::int32_t batched_frame(double time) {
    return renderer_frame_wearers_shaped(
        renderer_of(&scene), time, ids.data(), kWearers, kSections.data(), kSectionCount,
        input.data(), static_cast<std::uint32_t>(input.size()), kBlockOutputSpace, out.data(),
        static_cast<std::uint32_t>(out.size()));
  }

  std::int32_t draw_effects() {
    const std::int32_t quads =
        renderer_effect_geometry(renderer_of(&scene), kView.data(), kViewFloats, nullptr, 0);
    if (quads < 0) throw std::runtime_error("the effects did not draw");
    geometry.resize(static_cast<std::size_t>(quads) * kEffectQuadFloats);
    return renderer_effect_geometry(renderer_of(&scene), kView.data(), kViewFloats, geometry.data(),
                                    static_cast<std::uint32_t>(geometry.size()));
  }

  // The batched frame's work, wearer after wearer, each step timed on its own.
  void staged_frame(double time, StagedTimes& times) {
    advance_clock(scene, time);
    const Affine output = output_transform(kBlockOutputSpace);
    const std::size_t bone_floats = 12 * std::size_t{scene.skin.bone_count};
    for (std::uint32_t w = 0; w < kWearers; ++w) {
      const std::span<const float> record(&input[w * places.stride], places.stride);
      const std::int64_t t0 = now_ns();
      set_game_parts(scene, record.first(12 * kParts.size()));
      set_query_values(scene, record.subspan(12 * kParts.size(), kQueries));
      const FrameInput wearer = decode_wearer_input(record, layout, w, ids[w]);
      const std::int64_t t1 = now_ns();
      Affine root = kIdentityAffine;
      frame_core(root, scene, wearer);
      const std::int64_t t2 = now_ns();
      const std::span<float> written(&out[w * bone_floats], bone_floats + scene.skin.runs.size());
      write_bone_output(scene, compose_affine(output, root), written.first(bone_floats),
                        written.subspan(bone_floats));
      const std::int64_t t3 = now_ns();
      times.decode += t1 - t0;
      times.core += t2 - t1;
      times.write += t3 - t2;
    }
  }

  void require_ok(std::int32_t status) const {
    if (status < 0) throw std::runtime_error(scene.error_text);
  }

  // Each wearer's colours for the scarf's two palette slots, other ones every frame.
  void set_effect_colours() {
    constexpr std::array<std::uint32_t, 2> kSlots = {0, 1};
    for (std::uint32_t w = 0; w < kWearers; ++w) {
      const auto shade = static_cast<std::uint32_t>(frame % 2 + 1);
      const std::array<std::uint32_t, 2> rgb = {0x3366CCu + w, 0x203040u * shade};
      require_ok(renderer_set_effect_colors(renderer_of(&scene), ids[w], -1, kSlots.data(),
                                            rgb.data(), 2));
    }
  }

  // One whole frame: the host's own, the batched wearers', their effect colours and the effect
  // geometry.
  void step() {
    const double time = next();
    require_ok(batched_frame(time));
    require_ok(host_frame(time));
    set_effect_colours();
    require_ok(draw_effects());
  }
};

void BM_Frame(benchmark::State& state) {
  BatchedFrames frames;
  for (int warm = 0; warm < 60; ++warm) frames.step();
  StagedTimes staged;
  std::int64_t batched = 0;
  std::int64_t host = 0;
  for (auto _ : state) {
    const double time = frames.next();
    const std::int64_t t0 = now_ns();
    frames.require_ok(frames.batched_frame(time));
    const std::int64_t t1 = now_ns();
    frames.require_ok(frames.host_frame(time));
    const std::int64_t t2 = now_ns();
    batched += t1 - t0;
    host += t2 - t1;
    frames.staged_frame(frames.next(), staged);
  }
  const double full = static_cast<double>(batched);
  const double wearer_frames =
      static_cast<double>(kWearers) * static_cast<double>(state.iterations());
  state.counters["per_wearer_ns"] = full / wearer_frames;
  state.counters["core_per_wearer_ns"] = static_cast<double>(staged.core) / wearer_frames;
  state.counters["ratio"] = full / static_cast<double>(staged.core);
  state.counters["decode_share"] = static_cast<double>(staged.decode) / full;
  state.counters["core_share"] = static_cast<double>(staged.core) / full;
  state.counters["write_share"] = 1.0 - static_cast<double>(staged.decode + staged.core) / full;
  state.counters["bone_write_share"] = static_cast<double>(staged.write) / full;
  state.counters["host_frame_ns"] =
      static_cast<double>(host) / static_cast<double>(state.iterations());
  state.counters["skin_bones"] = static_cast<double>(frames.scene.skin.bone_count);
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::steady_allocations([&] { frames.step(); }));
}
BENCHMARK(BM_Frame)->Iterations(600)->Unit(benchmark::kMillisecond);

void BM_EffectGeometry(benchmark::State& state) {
  BatchedFrames frames;
  for (int warm = 0; warm < 60; ++warm) frames.step();
  std::int64_t quads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const double time = frames.next();
    frames.require_ok(frames.batched_frame(time));
    frames.require_ok(frames.host_frame(time));
    state.ResumeTiming();
    quads += frames.draw_effects();
  }
  state.counters["quads_per_frame"] =
      static_cast<double>(quads) / static_cast<double>(state.iterations());
  state.counters["allocs_per_draw"] =
      static_cast<double>(bench::steady_allocations([&] { frames.draw_effects(); }));
}
BENCHMARK(BM_EffectGeometry)->Iterations(600)->Unit(benchmark::kMicrosecond);

void BM_PosedBuild(benchmark::State& state) {
  BatchedFrames frames;
  for (int warm = 0; warm < 60; ++warm) frames.step();
  std::uint32_t indices = 0;
  for (auto _ : state) {
    indices = build_posed_mesh(frames.scene, kCamera, frames.next());
    benchmark::DoNotOptimize(frames.scene.posed.indices.data());
  }
  state.counters["indices"] = static_cast<double>(indices);
  state.counters["allocs_per_build"] = static_cast<double>(
      bench::steady_allocations([&] { build_posed_mesh(frames.scene, kCamera, frames.next()); }));
}
BENCHMARK(BM_PosedBuild)->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace
