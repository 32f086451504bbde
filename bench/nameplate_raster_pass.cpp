// The raster pass over one frame of the realistic nameplate bundle of the tests (two bodies, a
// sprite hanging from a body, a sprite on a path, emitters and materials), with walkers moving
// and 16 particles per emitter layer.
//
// raster_plate_pass with paint_layers as its paint callback, as the frame raster passes it,
// beside its floor: the same paint_layers calls made directly, in the pass's order.
//   - materials off (their slots disabled): goal at most 1.5 times the floor;
//   - materials on, the floor adding the same render_material_region calls: goal at most 1.2.
// Allocations per pass are reported beside the floor's (the review runs the pass per simulated
// frame): painting allocates, and each painted layer and material raster is shared.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "allocation_count.hpp"
#include "in_turns.hpp"
#include "nameplate/material/cpu/material_region.hpp"
#include "nameplate/paint/paint_layers.hpp"
#include "nameplate/place/layer_rects.hpp"
#include "nameplate/place/route_cache.hpp"
#include "nameplate/raster/raster_pass.hpp"
#include "support/nameplate_zip_builder.hpp"

namespace brisklume {
namespace {

std::shared_ptr<const NameplateBundle> raster_bench_bundle() {
  static const testing::NameplateZipRead read(testing::realistic_nameplate_zip(), false);
  return read.bundle;
}

PlateLayout raster_bench_layout() {
  PlateInput input;
  input.line_count = 1;
  input.line_width[0] = 80;
  input.name_width = 80;
  input.background = {-2, -2, 84, 12};
  return layout_plate(input);
}

// One material render the pass made: its graph and the rectangle rendered.
struct RecordedRender {
  const MaterialGraph* graph = nullptr;
  MaterialUniformInput uniforms{};
};

void BM_RasterPlatePass(benchmark::State& state) {
  const bool materials = state.range(0) != 0;
  const std::shared_ptr<const NameplateBundle> bundle = raster_bench_bundle();
  const PlateLayout layout = raster_bench_layout();
  RouteCache routes;
  const BodyRects rects = body_layer_rects(*bundle, layout, 0, routes);
  WearerNameplateState plate_state;
  std::vector<ParticleWord> particles;
  std::uint32_t disabled = 0;
  for (std::size_t i = 0; i < bundle->layers.size() && i < 32; ++i) {
    const LayerContent& content = bundle->layers[i].content;
    if (std::holds_alternative<EmitterLayer>(content)) {
      for (int p = 0; p < 16; ++p) {
        particles.push_back(ParticleWord::pack(static_cast<std::int16_t>(4 * p), 3, 0,
                                               static_cast<std::uint8_t>(i), 200));
      }
    }
    if (!materials && std::holds_alternative<MaterialLayer>(content)) disabled |= 1U << i;
  }
  RasterPassContext context{.particles = particles,
                            .frame = 37,
                            .phase = 5,
                            .loop_frame = 42,
                            .bundle = *bundle,
                            .variant = bundle->variants.at(0),
                            .layout = layout,
                            .body_rects = rects,
                            .plate_state = plate_state,
                            .disabled = disabled,
                            .animate_walkers = true};
  std::vector<std::pair<std::uint8_t, std::uint16_t>> paint_calls;
  const RasterPaint recording = [&](const NameplateBundle& b, std::uint8_t layer,
                                    std::uint16_t frame, const PlateLayout& l, const BodyRects&) {
    paint_calls.emplace_back(layer, frame);
    return paint_layers(b, layer, frame, l, 0);
  };
  const RasterPaint paint = [](const NameplateBundle& b, std::uint8_t layer, std::uint16_t frame,
                               const PlateLayout& l,
                               const BodyRects&) { return paint_layers(b, layer, frame, l, 0); };
  const RasterExpression expression = [](std::uint32_t, std::int32_t) { return 0.0; };
  const NoTextures textures;
  std::vector<DrawRun> runs;
  raster_plate_pass(runs, context, recording, expression, textures);

  // The floor renders each material run's region again with the same graph and palette.
  std::vector<RecordedRender> renders;
  for (const DrawRun& run : runs) {
    if (run_painted_layer(run) != nullptr) continue;
    std::size_t layer = run.slot;
    if (layer < context.variant.layers.size()) layer = context.variant.layers[layer].layer;
    const auto& material = std::get<MaterialLayer>(bundle->layers.at(layer).content);
    RecordedRender render{&bundle->materials.at(material.material)};
    render.uniforms.tone_colors = plate_state.palette.colors;
    render.uniforms.area = run.region;
    render.uniforms.body = run.region;
    renders.push_back(render);
  }

  std::size_t drawn = 0;
  const auto ours = [&] {
    raster_plate_pass(runs, context, paint, expression, textures);
    drawn += runs.size();
  };
  const auto floor = [&] {
    for (const auto& [layer, frame] : paint_calls) {
      drawn += paint_layers(*bundle, layer, frame, layout, 0).rects.size();
    }
    for (const RecordedRender& r : renders) {
      drawn += render_material_region(*r.graph, r.uniforms, bundle->textures, textures).size();
    }
  };
  const std::uint64_t allocations = bench::steady_allocations(ours);
  const std::uint64_t floor_allocations = bench::steady_allocations(floor);
  const bench::TurnTimes times = bench::time_in_turns(state, 4, ours, floor);
  benchmark::DoNotOptimize(drawn);
  bench::set_turn_counters(state, times, "ours_us", "floor_us");
  state.counters["allocs_per_pass"] = static_cast<double>(allocations);
  state.counters["floor_allocs"] = static_cast<double>(floor_allocations);
  state.counters["runs"] = static_cast<double>(runs.size());
  state.counters["paint_calls"] = static_cast<double>(paint_calls.size());
  state.counters["material_renders"] = static_cast<double>(renders.size());
  state.SetLabel(materials ? "materials on" : "materials off");
}

BENCHMARK(BM_RasterPlatePass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brisklume
