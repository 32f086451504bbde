// Opening a bundle and reading every one of its files, the way a cosmetic parse does: open, read
// each file through the bundle file access, close. Two bundles: a few dozen deflated entries of
// JSON and image-like data, and one large texture. The reference, timed in turns with
// ours, is bare zlib: inflating the same deflate streams and taking their CRC-32, with nothing
// else of a bundle.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "../tests/core/container/zip_builder.hpp"
#include "container/bundle_files.hpp"
#include "container/container_open.hpp"
#include "in_turns.hpp"

namespace {

using namespace brisklume;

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

// One deflated entry as the reference sees it.
struct DeflatedEntry {
  std::string stream;
  std::uint32_t size;
  std::uint32_t crc;
};

struct Bundle {
  std::vector<std::uint8_t> archive;
  std::vector<std::string> names;    // every file but the manifest
  std::vector<DeflatedEntry> bare;   // every entry, the manifest included
  std::uint64_t unpacked_bytes = 0;  // of every entry
};

Bundle make_bundle(const std::vector<std::pair<std::string, std::string>>& files) {
  testing::ZipArchiveSpec spec;
  spec.entries.push_back(
      {.name = "manifest.json", .data = "{\"format\":1,\"kind\":\"emote\",\"id\":\"bench\"}"});
  Bundle bundle;
  for (const auto& [name, data] : files) {
    bundle.names.push_back(name);
    spec.entries.push_back({.name = name, .data = data});
  }
  for (const testing::ZipEntrySpec& entry : spec.entries) {
    bundle.bare.push_back({testing::deflate_raw(entry.data),
                           static_cast<std::uint32_t>(entry.data.size()),
                           testing::crc_of(entry.data)});
    bundle.unpacked_bytes += entry.data.size();
  }
  bundle.archive = testing::build_zip(spec);
  return bundle;
}

const Bundle& many_entries() {
  static const Bundle bundle = [] {
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 24; ++i) {
      files.emplace_back("animations/a" + std::to_string(i) + ".animation.json",
                         json_text(i, 12000));
    }
    for (int i = 0; i < 16; ++i) {
      files.emplace_back("textures/t" + std::to_string(i) + ".png", noise(i, 6000));
    }
    return make_bundle(files);
  }();
  return bundle;
}

const Bundle& one_large_entry() {
  static const Bundle bundle = make_bundle({{"textures/atlas.png", noise(99, 2u << 20)}});
  return bundle;
}

// The same size in text that deflates well, where inflating is cheap and everything around it
// shows.
const Bundle& one_large_text_entry() {
  static const Bundle bundle = make_bundle({{"sounds/voice.txt", json_text(99, 2u << 20)}});
  return bundle;
}

const ContainerOptions& options() {
  static const std::vector<std::string> offered;
  static const ContainerOptions options{std::nullopt, 8u << 20, 16u << 20, 64, offered, false};
  return options;
}

void read_ours(const Bundle& bundle) {
  OpenedContainer opened = open_container_bytes(bundle.archive, options());
  auto& container = std::get<WithManifest>(opened).container;
  for (const std::string& name : bundle.names) {
    const auto bytes = read_bundle_file(container, name, "manifest.json", name.ends_with(".json"));
    if (!bytes) std::abort();
    benchmark::DoNotOptimize(bytes->data());
  }
  benchmark::DoNotOptimize(close_load_context(std::move(container)));
}

// What any reader of these entries must do at the least: inflate each into bytes of its own
// and check its CRC-32. One stream serves every entry.
void read_bare(const Bundle& bundle, z_stream& stream) {
  for (const DeflatedEntry& entry : bundle.bare) {
    std::vector<std::uint8_t> bytes(entry.size);
    inflateReset(&stream);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entry.stream.data()));
    stream.avail_in = static_cast<uInt>(entry.stream.size());
    stream.next_out = bytes.data();
    stream.avail_out = entry.size;
    if (inflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
    if (crc32(0, bytes.data(), entry.size) != entry.crc) std::abort();
    benchmark::DoNotOptimize(bytes.data());
  }
}

void BM_OpenAndReadBesideBareInflate(benchmark::State& state, const Bundle& (*bundle_of)()) {
  const Bundle& bundle = bundle_of();
  z_stream stream{};
  if (inflateInit2(&stream, -15) != Z_OK) std::abort();
  const bench::TurnTimes times = bench::time_in_turns(
      state, 4, [&] { read_ours(bundle); }, [&] { read_bare(bundle, stream); });
  inflateEnd(&stream);
  state.counters["entries"] = static_cast<double>(bundle.bare.size());
  state.counters["archive_bytes"] = static_cast<double>(bundle.archive.size());
  state.counters["unpacked_bytes"] = static_cast<double>(bundle.unpacked_bytes);
  state.counters["ours_us"] = times.ours_ns / 1000.0;
  state.counters["bare_zlib_us"] = times.reference_ns / 1000.0;
  state.counters["ratio"] = times.ours_ns / times.reference_ns;
}
BENCHMARK_CAPTURE(BM_OpenAndReadBesideBareInflate, many_entries, many_entries);
BENCHMARK_CAPTURE(BM_OpenAndReadBesideBareInflate, one_large_entry, one_large_entry);
BENCHMARK_CAPTURE(BM_OpenAndReadBesideBareInflate, one_large_text_entry, one_large_text_entry);

void BM_OpenOnly(benchmark::State& state) {
  const Bundle& bundle = many_entries();
  for (auto _ : state) {
    OpenedContainer opened = open_container_bytes(bundle.archive, options());
    benchmark::DoNotOptimize(opened);
  }
}
BENCHMARK(BM_OpenOnly);

}  // namespace
