// Rendering material regions on the CPU: ns per texel and per op per texel over a 256 x 32
// region for a constant, a noise, an 8-octave Fbm, a Repeat of 16 over a textured body and an
// outlined material. The pixel loop (render_region_pixels) runs in turns with the same material
// written out by hand in C++ (the floor an interpreter can approach); the per-region setup
// (plan_material_region) is timed on its own. Each pixel benchmark first checks that the pixel
// loop allocates nothing.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include <benchmark/benchmark.h>

#include "../tests/core/nameplate/material/cpu/op_graph.hpp"
#include "allocation_count.hpp"
#include "in_turns.hpp"
#include "nameplate/material/cpu/material_region.hpp"
#include "nameplate/material/cpu/value_noise.hpp"

namespace {

using namespace brisklume;
using testing::OpGraph;

// The graphs and the hand-written references both use these constants, so changing one keeps the
// two sides computing the same picture.
constexpr std::int32_t kWidth = 256;
constexpr std::int32_t kHeight = 32;
constexpr double kScale = 0.125;
constexpr double kRepeatStep = 0.01;
constexpr double kCheckerSize = 4.0;
// Fills the input places that an op does not use.
constexpr std::uint16_t kNo = kNoOpSlot;

// The values double as benchmark arguments, and materials() walks from the first enumerator to the
// last. A new material has to go between those two, without gaps in the numbering, or it is not
// run.
enum Material {
  constant_material,
  noise_material,
  fbm_material,
  repeat_material,
  outline_material
};

// The parameters 3 and 8 return as arguments of fractal_noise and value_noise in reference_noise,
// so they have to change in both places. The noise value fills three channels with alpha 1, giving
// opaque grey.
MaterialGraph noise_graph(bool fractal) {
  OpGraph g;
  const std::uint16_t position = g.add(NodeKind::PixelPos, ValueType::vec2);
  const std::uint16_t scale = g.vec2(kScale, kScale);
  const std::uint16_t p = g.add(NodeKind::mul, ValueType::vec2, {position, scale, kNo, kNo});
  const std::uint16_t n =
      fractal ? g.add(NodeKind::Fbm, ValueType::scalar, {p, kNo, kNo, kNo}, {3, 0, 0, 8})
              : g.add(NodeKind::Noise, ValueType::scalar, {p, kNo, kNo, kNo}, {3, 0, 0, 1});
  const std::uint16_t one = g.number(1);
  g.output(g.add(NodeKind::Combine, ValueType::vec4, {n, n, n, one}));
  return g.graph;
}

MaterialGraph repeat_graph() {
  OpGraph g;
  g.graph.textures = {MaterialTexture{BundleTextureIndex{0}}};
  const std::uint16_t uv = g.add(NodeKind::TagUV, ValueType::vec2);
  const std::uint16_t step = g.number(kRepeatStep);
  const std::uint16_t zero = g.number(0);
  // The repeated body starts here and ends with texel: the Repeat names it as a range from k to
  // texel + 1. Its five ops must therefore be added back to back, and uv, step and zero come
  // earlier because they do not depend on the index.
  const std::uint16_t k = g.add(NodeKind::RepeatIndex, ValueType::scalar);
  const std::uint16_t dk = g.add(NodeKind::mul, ValueType::scalar, {k, step, kNo, kNo});
  const std::uint16_t d = g.add(NodeKind::Combine, ValueType::vec2, {dk, zero, kNo, kNo});
  const std::uint16_t p = g.add(NodeKind::add, ValueType::vec2, {uv, d, kNo, kNo});
  const std::uint16_t texel = g.add(NodeKind::BundleTexture, ValueType::vec4, {p, kNo, kNo, kNo});
  g.output(g.add(NodeKind::Repeat, ValueType::vec4, {texel, kNo, kNo, kNo},
                 {static_cast<double>(k), static_cast<double>(texel) + 1, 16, 2}));
  return g.graph;
}

MaterialGraph outline_graph() {
  OpGraph g;
  const std::uint16_t position = g.add(NodeKind::PixelPos, ValueType::vec2);
  const std::uint16_t cell = g.add(NodeKind::Checker, ValueType::scalar, {position, kNo, kNo, kNo},
                                   {kCheckerSize, 0, 0, 0});
  const std::uint16_t clear = g.constant(ValueType::vec4, {0, 0, 0, 0});
  const std::uint16_t red = g.constant(ValueType::vec4, {1, 0, 0, 1});
  // An odd checker cell gives red and an even one stays clear, as reference_outline has it. The
  // clear cells are what give the outline somewhere to appear.
  g.output(g.add(NodeKind::Select, ValueType::vec4, {cell, clear, red, kNo}));
  g.graph.outline = 18;
  return g.graph;
}

MaterialGraph graph_of(Material material) {
  switch (material) {
    case constant_material: {
      OpGraph g;
      // The same four numbers are written out again in the constant case of BM_MaterialPixels.
      g.output(g.constant(ValueType::vec4, {0.2, 0.4, 0.6, 1.0}));
      return g.graph;
    }
    case noise_material:
      return noise_graph(false);
    case fbm_material:
      return noise_graph(true);
    case repeat_material:
      return repeat_graph();
    case outline_material:
      return outline_graph();
  }
  // Reached only for a value outside the enum. Without a default case, a compiler can warn about
  // an enumerator that the switch does not handle.
  return {};
}

struct Scene {
  MaterialGraph graph;
  // All 32 tones are the same green, so reference_outline can write that colour directly instead
  // of looking up a tone.
  std::vector<std::uint32_t> tones = std::vector<std::uint32_t>(32, 0xFF00FF00u);
  std::vector<PlateTexture> textures;
  MaterialUniformInput uniforms;

  explicit Scene(Material material) : graph(graph_of(material)) {
    PlateTexture texture{{}, 16, 16};
    // Fills 16 x 16 opaque texels that all differ, since red is the texel's index. Green wraps at
    // 256: texel 40 gets 280 - 256 = 24, beside red 40 and blue 215.
    for (std::uint32_t i = 0; i < 256; ++i) {
      texture.rgba.insert(texture.rgba.end(),
                          {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 7),
                           static_cast<std::uint8_t>(255 - i), 255});
    }
    textures.push_back(texture);
    uniforms.tone_colors = tones;
    uniforms.area = {0, 0, kWidth, kHeight};
    uniforms.body = {0, 0, kWidth, kHeight};
  }
};

// Ops evaluated per rendered pixel: the pixel list, with each Repeat running its range count
// times and each SampleAt once.
double ops_of(const EvalContext& context, std::uint32_t index) {
  const EvalOp& op = context.ops[index];
  double range = 0.0;
  for (std::uint32_t i = 0; i < op.range_count; ++i) {
    range += ops_of(context, context.range_ops[op.range_first + i]);
  }
  // An op with an empty range costs 1. A Repeat of 3 over two such ops costs 1 + 3 * 2 = 7, and
  // because the count recurses, a Repeat of 16 around that one costs 1 + 16 * 7 = 113.
  if (static_cast<NodeKind>(op.kind) == NodeKind::Repeat) range *= static_cast<double>(op.ints[0]);
  return 1.0 + range;
}

double ops_per_pixel(const MaterialRegion& region) {
  double ops = 0.0;
  for (const std::uint32_t index : region.pixel_ops) ops += ops_of(region.context, index);
  return ops;
}

// The same materials by hand.
void reference_noise(bool fractal, std::span<std::uint32_t> out) {
  std::size_t next = 0;
  for (std::int32_t r = 0; r < kHeight; ++r) {
    for (std::int32_t c = 0; c < kWidth; ++c) {
      // Samples are taken at pixel centres, so x runs from 0.0625 in the first column to 31.9375
      // in the last. The results are compared bit for bit, so an offset or a reordered calculation
      // can fail the check.
      const double x = (c + 0.5) * kScale;
      const double y = (r + 0.5) * kScale;
      const double n = fractal ? fractal_noise(x, y, 0, 0, 3, 8) : value_noise(x, y, 0, 0, 3);
      out[next++] = pack_rgba8({{n, n, n, 1.0}});
    }
  }
}

void reference_repeat(const PlateTexture& texture, std::span<std::uint32_t> out) {
  std::size_t next = 0;
  for (std::int32_t r = 0; r < kHeight; ++r) {
    for (std::int32_t c = 0; c < kWidth; ++c) {
      const double u = (c + 0.5) / kWidth;
      const double v = (r + 0.5) / kHeight;
      std::array<double, 4> best{};
      for (int k = 0; k < 16; ++k) {
        // Masking with 15 wraps the coordinate around the 16 texels. In the last column with k =
        // 15, u is about 1.148, which gives texel 18 and wraps to 2.
        const auto tx = static_cast<std::int64_t>(std::floor((u + k * kRepeatStep) * 16)) & 15;
        const auto ty = static_cast<std::int64_t>(std::floor(v * 16)) & 15;
        const std::uint8_t* texel = texture.rgba.data() + 4 * (ty * 16 + tx);
        for (int i = 0; i < 4; ++i) {
          const double value = texel[i] / 255.0;
          // The maximum is kept per channel, so one pixel can combine channels of different
          // texels.
          best[i] = k == 0 ? value : std::max(best[i], value);
        }
      }
      out[next++] = pack_rgba8({best});
    }
  }
}

void reference_outline(std::vector<std::uint32_t>& buffer, std::span<std::uint32_t> out) {
  // The buffer holds one extra pixel on each side, 258 x 34 in all, so that the neighbour reads
  // below stay inside it even for pixels on the edge.
  constexpr std::int32_t columns = kWidth + 2;
  std::size_t next = 0;
  for (std::int32_t r = 0; r < kHeight + 2; ++r) {
    for (std::int32_t c = 0; c < columns; ++c) {
      // Column 1 is the first visible pixel, with its centre at 0.5, and column 0 lies outside at
      // -0.5. Flooring puts that border pixel in cell -1, which is odd and so red; the clear pixel
      // beside it at the top left therefore gets an outline.
      const double x = c - 0.5;
      const double y = r - 0.5;
      const auto cell =
          static_cast<std::int64_t>(std::floor(x / kCheckerSize) + std::floor(y / kCheckerSize));
      buffer[next++] = (cell & 1) != 0 ? 0xFFFF0000u : 0u;
    }
  }
  next = 0;
  for (std::int32_t r = 1; r <= kHeight; ++r) {
    for (std::int32_t c = 1; c <= kWidth; ++c) {
      const std::int32_t at = r * columns + c;
      std::uint32_t pixel = buffer[at];
      // Only a fully clear pixel can become outline, and only through its four direct neighbours,
      // not the diagonal ones. The result goes to out while buffer stays as it was, so an outline
      // pixel cannot start another outline.
      if (pixel == 0 &&
          (buffer[at - 1] | buffer[at + 1] | buffer[at - columns] | buffer[at + columns]) != 0) {
        pixel = 0xFF00FF00u;
      }
      out[next++] = pixel;
    }
  }
}

void BM_MaterialPixels(benchmark::State& state) {
  const auto material = static_cast<Material>(state.range(0));
  Scene scene(material);
  // Planning and the buffers come before the timing, which leaves only the pixel loop to be
  // measured.
  MaterialRegion region =
      plan_material_region(scene.graph, scene.uniforms, scene.textures, NoTextures{});
  std::vector<std::uint32_t> ours(region_pixel_count(region));
  std::vector<std::uint32_t> theirs(ours.size());
  std::vector<std::uint32_t> buffer((kWidth + 2) * (kHeight + 2));
  const auto reference = [&] {
    switch (material) {
      case constant_material:
        std::fill(theirs.begin(), theirs.end(), pack_rgba8({{0.2, 0.4, 0.6, 1.0}}));
        break;
      case noise_material:
      case fbm_material:
        reference_noise(material == fbm_material, theirs);
        break;
      case repeat_material:
        reference_repeat(scene.textures[0], theirs);
        break;
      case outline_material:
        reference_outline(buffer, theirs);
        break;
    }
    benchmark::DoNotOptimize(theirs.data());
  };
  const auto render = [&] {
    render_region_pixels(region, ours);
    benchmark::DoNotOptimize(ours.data());
  };
  // This also fills ours, so it has to come before the comparison with theirs.
  const std::uint64_t allocations = bench::steady_allocations(render);
  reference();
  // SkipWithError marks the run as failed but does not leave the function, so the lines below
  // still execute.
  if (ours != theirs) state.SkipWithError("the hand-written material renders other pixels");
  if (allocations != 0) state.SkipWithError("the pixel loop allocated");

  const bench::TurnTimes times = bench::time_in_turns(state, 4, render, reference);
  // Margin pixels are evaluated too, but are not part of the output. With a margin of 1 that is
  // 258 * 34 = 8772 evaluated pixels for 8192 texels, so the time per op divides by this larger
  // number and the time per texel by ours.size().
  const double evaluated =
      static_cast<double>((region.width + 2 * region.margin) * (region.height + 2 * region.margin));
  const double ops = ops_per_pixel(region);
  state.counters["ns_per_texel"] = times.ours_ns / static_cast<double>(ours.size());
  state.counters["ref_ns_per_texel"] = times.reference_ns / static_cast<double>(ours.size());
  state.counters["ops_per_texel"] = ops;
  // An empty pixel list gives zero ops, and the test avoids dividing by it.
  state.counters["ns_per_op_texel"] = ops > 0 ? times.ours_ns / (evaluated * ops) : 0.0;
  // Above 1 the renderer is slower than the hand-written loop.
  state.counters["ratio"] = times.ours_ns / times.reference_ns;
  state.counters["allocations"] = static_cast<double>(allocations);
}

void BM_MaterialSetup(benchmark::State& state) {
  Scene scene(static_cast<Material>(state.range(0)));
  for (auto _ : state) {
    // The region is created and destroyed in each iteration, so the time includes releasing its
    // storage. The scene is built once, outside the loop.
    MaterialRegion region =
        plan_material_region(scene.graph, scene.uniforms, scene.textures, NoTextures{});
    benchmark::DoNotOptimize(region.pixel_ops.data());
  }
}

void materials(benchmark::internal::Benchmark* bench) {
  bench->ArgName("material");
  for (int material = constant_material; material <= outline_material; ++material) {
    bench->Arg(material);
  }
}

BENCHMARK(BM_MaterialPixels)->Apply(materials)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MaterialSetup)->Apply(materials)->Unit(benchmark::kNanosecond);

}  // namespace
