// Measuring a bundle sound: ogg_vorbis_length over a 3 s, 48 kHz stereo Ogg Vorbis file made by
// oggenc (bench/data/stereo_48000_3s.ogg, a copy of the test fixture of that name, see
// tests/data/effects/ogg/make_fixtures.sh), beside a plain pass that sums every byte of the same
// file as the memory-speed reference: apart, and in turns on the thread's CPU clock, where a busy
// machine slows both alike and the ratio holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "effects/sound/ogg_vorbis_length.hpp"
#include "in_turns.hpp"

namespace {

using namespace brisklume;

const std::vector<std::uint8_t>& sound_file() {
  static const std::vector<std::uint8_t> bytes = [] {
    const std::string path = std::string(BRISKLUME_BENCH_DATA_DIR) + "/stereo_48000_3s.ogg";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      std::abort();
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
  }();
  return bytes;
}

void BM_OggVorbisLength(benchmark::State& state) {
  const std::vector<std::uint8_t>& bytes = sound_file();
  if (!ogg_vorbis_length(bytes).found) state.SkipWithError("the file was refused");
  for (auto _ : state) {
    OggVorbisLength length = ogg_vorbis_length(bytes);
    benchmark::DoNotOptimize(length);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_OggVorbisLength);

void sum_bytes(const std::vector<std::uint8_t>& bytes) {
  benchmark::DoNotOptimize(bytes.data());
  std::uint64_t sum = std::accumulate(bytes.begin(), bytes.end(), std::uint64_t{0});
  benchmark::DoNotOptimize(sum);
}

void BM_ByteSumReference(benchmark::State& state) {
  const std::vector<std::uint8_t>& bytes = sound_file();
  for (auto _ : state) sum_bytes(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ByteSumReference);

void BM_OggVorbisLengthBesideByteSum(benchmark::State& state) {
  const std::vector<std::uint8_t>& bytes = sound_file();
  const bench::TurnTimes times = bench::time_in_turns(
      state, 8,
      [&] {
        OggVorbisLength length = ogg_vorbis_length(bytes);
        benchmark::DoNotOptimize(length);
      },
      [&] { sum_bytes(bytes); });
  const auto size = static_cast<double>(bytes.size());
  state.counters["ours_GBps"] = size / times.ours_ns;
  state.counters["byte_sum_GBps"] = size / times.reference_ns;
  state.counters["ratio"] = times.ours_ns / times.reference_ns;
}
BENCHMARK(BM_OggVorbisLengthBesideByteSum);

}  // namespace
