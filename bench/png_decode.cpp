// Decoding bundle textures: decode_png_texture against a bare libpng read of the same files to
// RGBA (the classic API with the same transforms, default error and memory handling), side by
// side in one run. Images are written in memory: a 1024 x 1024 RGBA texture, a 512 x 512 16-bit
// RGB one, a 256 x 256 palette one with transparency and a 512 x 512 grey one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../tests/core/texture/png_builder.hpp"
#include "bare_libpng.hpp"
#include "texture/png_texture.hpp"
#include "util/hash.hpp"

namespace {

using namespace brisklume;
using testing::PngSpec;

// The dimensions stay beside the encoded bytes because the bare read must size its output before
// decoding, and the throughput counter needs the pixel count.
struct BenchImage {
  std::uint32_t width;
  std::uint32_t height;
  std::vector<std::uint8_t> file;
};

// Smooth gradients with a little noise, like painted textures: compressible but not trivially.
std::string texture_samples(std::uint32_t width, std::uint32_t height, int samples_per_pixel,
                            int bytes_per_sample) {
  // The seed is fixed, so each run encodes the same pixels and the file sizes stay comparable.
  std::uint64_t state = 0x7e57;
  std::string out;
  out.reserve(std::size_t{width} * height * samples_per_pixel * bytes_per_sample);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      for (int s = 0; s < samples_per_pixel; ++s) {
        const std::uint32_t noise = splitmix64_next(state) % 9;
        // With x = 10, y = 4 and s = 1 the gradient is (20 + 12) / 4 = 8, and the noise adds 0 to
        // 8. The mask wraps the sum into one byte.
        const std::uint32_t value = ((x * (s + 1) + y * 3) / 4 + noise) & 0xFF;
        // A one-byte sample is the value itself. PNG stores the high byte first, so a two-byte
        // sample carries the gradient there and a scrambled copy in its low byte.
        for (int b = 0; b < bytes_per_sample; ++b) out += static_cast<char>(value ^ (b * 0x35));
      }
    }
  }
  return out;
}

BenchImage make_image(PngSpec spec) {
  const std::string file = testing::build_png(spec);
  return {spec.width, spec.height, std::vector<std::uint8_t>(file.begin(), file.end())};
}

const BenchImage& image(int which) {
  // Built once, on the first call. Both benchmarks fetch their image before their timed loop, so
  // encoding is never measured and both decode identical bytes.
  static const std::vector<BenchImage> images = [] {
    std::vector<BenchImage> out;
    out.push_back(make_image({.width = 1024,
                              .height = 1024,
                              .color_type = 6,
                              .pixels = texture_samples(1024, 1024, 4, 1)}));
    out.push_back(make_image({.width = 512,
                              .height = 512,
                              .bit_depth = 16,
                              .color_type = 2,
                              .pixels = texture_samples(512, 512, 3, 2)}));
    std::string palette;
    // All 256 entries are filled because the samples used as indices span the whole byte range;
    // entry 200 is (200, 55, 100).
    for (int i = 0; i < 256; ++i) palette += std::string{char(i), char(255 - i), char(i / 2)};
    // The tRNS chunk covers only indices 0 to 63, with alpha 120 ('x'); PNG treats the remaining
    // entries as opaque. PLTE has to come before tRNS.
    out.push_back(make_image({.width = 256,
                              .height = 256,
                              .color_type = 3,
                              .pixels = texture_samples(256, 256, 1, 1),
                              .before_data = {{"PLTE", palette}, {"tRNS", std::string(64, 'x')}}}));
    out.push_back(
        make_image({.width = 512, .height = 512, .pixels = texture_samples(512, 512, 1, 1)}));
    return out;
  }();
  return images.at(static_cast<std::size_t>(which));
}

void set_counters(benchmark::State& state, const BenchImage& img) {
  // Counts decoded RGBA bytes, four per pixel whatever the file's format: 4,194,304 per iteration
  // for the 1024 x 1024 image. Widening the iteration count first keeps the product in 64 bits.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * img.width * img.height *
                          4);
  state.counters["file_bytes"] = static_cast<double>(img.file.size());
}

void BM_DecodePngTexture(benchmark::State& state) {
  const BenchImage& img = image(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    IssueReport report(false);
    auto texture = decode_png_texture(img.file, "bench.png", texture_max_size, report);
    if (!texture) state.SkipWithError("the image did not decode");
    benchmark::DoNotOptimize(texture);
  }
  set_counters(state, img);
}

void BM_BareLibpng(benchmark::State& state) {
  const BenchImage& img = image(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Allocated inside the loop, so each iteration also pays for the output memory and its zero
    // fill.
    std::vector<std::uint8_t> rgba(std::size_t{img.width} * img.height * 4);
    std::vector<png_bytep> rows(img.height);
    // Rows are packed without padding: at width 512, row 3 starts at byte 3 * 512 * 4 = 6144.
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = rgba.data() + y * img.width * 4;
    if (!bench::bare_libpng_rgba(img.file, rows.data()))
      state.SkipWithError("the image did not decode");
    benchmark::DoNotOptimize(rgba);
  }
  set_counters(state, img);
}

// 0 RGBA 1024, 1 RGB16 512, 2 palette 256, 3 grey 512; each pair runs back to back.
BENCHMARK(BM_DecodePngTexture)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLibpng)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePngTexture)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLibpng)->Arg(1)->Unit(benchmark::kMillisecond);
// Reported in microseconds because this image has a sixteenth of the pixels of the first.
BENCHMARK(BM_DecodePngTexture)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareLibpng)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodePngTexture)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLibpng)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
