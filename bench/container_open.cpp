// Opening a bundle of a few dozen deflated entries and reading every one of them, the way a
// cosmetic parse does: open, read each file through the bundle file access, close.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "../tests/core/container/zip_builder.hpp"
#include "container/bundle_files.hpp"
#include "container/container_open.hpp"

namespace {

using namespace brisklume;

constexpr int kJsonFiles = 24;
constexpr int kPngFiles = 16;

// JSON-like text that deflates about as well as real geometry and animation files.
std::string json_text(int seed, std::size_t size) {
  std::string text = "{\"bones\":[";
  std::uint64_t state = static_cast<std::uint64_t>(seed) * 0x9E3779B97F4A7C15ull + 1;
  while (text.size() < size) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    text += "{\"name\":\"bone_" + std::to_string(state >> 56) + "\",\"pivot\":[" +
            std::to_string((state >> 20) % 64) + "," + std::to_string((state >> 30) % 64) + ",0]},";
  }
  text += "{}]}";
  return text;
}

// Bytes that barely compress, as PNG data does.
std::string noise(int seed, std::size_t size) {
  std::string bytes(size, '\0');
  std::uint64_t state = static_cast<std::uint64_t>(seed) + 7;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    byte = static_cast<char>(state);
  }
  return bytes;
}

struct Bundle {
  std::vector<std::uint8_t> archive;
  std::vector<std::string> names;
};

Bundle make_bundle() {
  testing::ZipArchiveSpec spec;
  spec.entries.push_back(
      {.name = "manifest.json", .data = "{\"format\":1,\"kind\":\"emote\",\"id\":\"bench\"}"});
  Bundle bundle;
  for (int i = 0; i < kJsonFiles; ++i) {
    bundle.names.push_back("animations/a" + std::to_string(i) + ".animation.json");
    spec.entries.push_back({.name = bundle.names.back(), .data = json_text(i, 12000)});
  }
  for (int i = 0; i < kPngFiles; ++i) {
    bundle.names.push_back("textures/t" + std::to_string(i) + ".png");
    spec.entries.push_back({.name = bundle.names.back(), .data = noise(i, 6000)});
  }
  bundle.archive = testing::build_zip(spec);
  return bundle;
}

void BM_OpenAndReadEveryEntry(benchmark::State& state) {
  const Bundle bundle = make_bundle();
  const std::vector<std::string> offered;
  const ContainerOptions options{std::nullopt, 8u << 20, 16u << 20, 64, offered, false};
  std::uint64_t bytes_read = 0;
  for (auto _ : state) {
    OpenedContainer opened = open_container_bytes(bundle.archive, options);
    auto& container = std::get<WithManifest>(opened).container;
    for (const std::string& name : bundle.names) {
      const auto bytes =
          read_bundle_file(container, name, "manifest.json", name.ends_with(".json"));
      bytes_read += bytes->size();
    }
    benchmark::DoNotOptimize(close_load_context(std::move(container)));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes_read));
  state.counters["archive_bytes"] = static_cast<double>(bundle.archive.size());
  state.counters["entries"] = static_cast<double>(bundle.names.size() + 1);
}
BENCHMARK(BM_OpenAndReadEveryEntry);

void BM_OpenOnly(benchmark::State& state) {
  const Bundle bundle = make_bundle();
  const std::vector<std::string> offered;
  const ContainerOptions options{std::nullopt, 8u << 20, 16u << 20, 64, offered, false};
  for (auto _ : state) {
    OpenedContainer opened = open_container_bytes(bundle.archive, options);
    benchmark::DoNotOptimize(opened);
  }
}
BENCHMARK(BM_OpenOnly);

}  // namespace
