// Loading a realistic item bundle whole: a model of 40 bones (a few with springs), two 256x256
// textures, the palette index image of one of them and palettes.json. Timed in turns, on the
// thread's CPU clock, with the parts that any loader of the bundle needs, each alone: the
// container (open and read every file), the PNG decodes, the bounded JSON read of the geometry
// and the geometry and palette readers. What the loader adds is the load's time over the sum of
// the parts; the counters give each and the ratio.
//
// Item bundles shaped like the game's (one model of 1 to 200 KB from bedrock_geometry.hpp, one
// texture of 16 to 128 px, a manifest) loaded beside the bare parts of the same bytes in the same
// run: zlib's raw inflate and CRC-32 of every entry, RapidJSON's DOM of the JSON entries and
// libpng to RGBA8 of the PNG entry. The load should take at most 1.3 times the parts.
//
// Beside them, bundles near their container limits with a great many of one thing
// (limit_bundles.hpp): named effects, fired entries, idle clips of a pet, weighted clips, effect
// loops of a final state. Each is timed beside its floor, the same bytes through the container
// open, every file read and every JSON file parsed, with the peak memory of the load alone. Any
// of them must load in under a second and 512 MB.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <rapidjson/document.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "../tests/core/container/zip_builder.hpp"
#include "../tests/core/texture/png_builder.hpp"
#include "asset/cosmetic_parse.hpp"
#include "bare_libpng.hpp"
#include "bedrock_geometry.hpp"
#include "container/bundle_files.hpp"
#include "container/container_open.hpp"
#include "container/manifest_container.hpp"
#include "in_turns.hpp"
#include "item_bundle.hpp"
#include "json/json_limited.hpp"
#include "limit_bundles.hpp"
#include "model/geometry_reader.hpp"
#include "palette/palettes_file.hpp"
#include "texture/png_texture.hpp"

namespace {

using namespace brisklume;

using bench::Bundle;
using bench::item_bundle;
using bench::kGranted;
using bench::kPalettes;
using bench::texture_png;

void load_whole(const Bundle& bundle) {
  const BundleParseResult result = parse_cosmetic_asset(
      std::span<const std::uint8_t>(bundle.archive),
      CosmeticParseOptions{.capabilities = kGranted, .identity = 1, .keep_all = false});
  if (asset_status(result) != AssetStatus::asset) std::abort();
  benchmark::DoNotOptimize(std::get<ParsedAsset>(result).bundle.get());
}

void open_and_read(const Bundle& bundle) {
  const ContainerOptions options{
      std::nullopt, item_download_bytes, item_unpacked_bytes, item_entries, kGranted, false};
  OpenedContainer opened = open_container_bytes(bundle.archive, options);
  auto& container = std::get<WithManifest>(opened).container;
  for (const auto& [name, data] : bundle.files) {
    const auto bytes = read_bundle_file(container, name, "manifest.json", name.ends_with(".json"));
    if (!bytes) std::abort();
    benchmark::DoNotOptimize(bytes->data());
  }
  benchmark::DoNotOptimize(close_load_context(std::move(container)));
}

void decode_pngs(const Bundle& bundle) {
  IssueReport report(false);
  for (const auto& [name, data] : bundle.files) {
    if (!name.ends_with(".png")) continue;
    const auto texture = decode_png_texture(
        std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), name,
        texture_max_size, report);
    if (!texture) std::abort();
    benchmark::DoNotOptimize(texture->rgba.data());
  }
}

// The bounded read of the geometry document, which reports what is wrong with its text before
// the geometry reader reads it into its own records.
void read_json(const Bundle& bundle) {
  IssueReport report(false);
  const auto document = parse_json_limited(bundle.files[0].second, bundle.files[0].first, report);
  if (!document) std::abort();
  benchmark::DoNotOptimize(document->root());
}

// The geometry and palette readers on their own texts, each with its own JSON read.
void run_readers(const Bundle& bundle) {
  const GeometryParseResult geometry = parse_geometry(bundle.files[0].second);
  if (geometry.models.empty()) std::abort();
  benchmark::DoNotOptimize(geometry.models.data());
  IssueReport report(false);
  PaletteSet palettes;
  if (!read_palettes_text(kPalettes, report, palettes)) std::abort();
  benchmark::DoNotOptimize(palettes.slots.data());
}

void BM_ItemBundleBesideItsParts(benchmark::State& state) {
  const Bundle& bundle = item_bundle();
  // Thread CPU time of the load and of each part, summed over the iterations.
  std::int64_t load = 0, container = 0, png = 0, json = 0, readers = 0;
  for (auto _ : state) {
    const std::int64_t t0 = bench::thread_cpu_ns();
    load_whole(bundle);
    const std::int64_t t1 = bench::thread_cpu_ns();
    open_and_read(bundle);
    const std::int64_t t2 = bench::thread_cpu_ns();
    decode_pngs(bundle);
    const std::int64_t t3 = bench::thread_cpu_ns();
    read_json(bundle);
    const std::int64_t t4 = bench::thread_cpu_ns();
    run_readers(bundle);
    const std::int64_t t5 = bench::thread_cpu_ns();
    load += t1 - t0;
    container += t2 - t1;
    png += t3 - t2;
    json += t4 - t3;
    readers += t5 - t4;
  }
  const double runs = static_cast<double>(state.iterations());
  const auto us = [runs](std::int64_t total) { return static_cast<double>(total) / runs / 1000.0; };
  const double parts = us(container) + us(png) + us(json) + us(readers);
  state.counters["archive_bytes"] = static_cast<double>(bundle.archive.size());
  state.counters["load_us"] = us(load);
  state.counters["container_us"] = us(container);
  state.counters["png_us"] = us(png);
  state.counters["json_us"] = us(json);
  state.counters["readers_us"] = us(readers);
  state.counters["parts_us"] = parts;
  state.counters["ratio"] = us(load) / parts;
}
BENCHMARK(BM_ItemBundleBesideItsParts)->Unit(benchmark::kMicrosecond);

// One entry of a game-shaped item bundle as the archive holds it.
struct GameEntry {
  std::string name;
  std::string data;        // as the loader reads it
  std::string compressed;  // the deflated bytes, when the entry is deflated
  bool deflated = false;
};

struct GameItem {
  std::vector<std::uint8_t> archive;
  std::vector<GameEntry> entries;
  std::uint32_t texture_side = 0;
};

// Item `index` of `count`: model sizes spread evenly on a log scale from 1 to 200 KB, as the
// models of a pack do (most are small, a few are large), and textures growing with them from 16
// to 128 px. JSON entries are deflated, the PNG is stored, as zip tools leave files that do not
// shrink.
GameItem game_item(int index, int count) {
  const double kilobytes = std::pow(200.0, static_cast<double>(index) / (count - 1));
  const std::string id = "item_" + std::to_string(index);
  GameItem item;
  item.texture_side = 16u << (index * 4 / count);
  const std::string manifest = R"({"format":1,"kind":"item","id":")" + id + R"(","geometry":")" +
                               id + R"(","textures":[")" + id + R"("]})";
  item.entries = {
      {"manifest.json", manifest, testing::deflate_raw(manifest), true},
      {"models/" + id + ".geo.json",
       bench::bedrock_geometry(static_cast<std::size_t>(kilobytes * 1024),
                               static_cast<std::uint64_t>(index) + 1),
       {},
       true},
      {"textures/" + id + ".png", texture_png(item.texture_side, index + 1u), {}, false}};
  item.entries[1].compressed = testing::deflate_raw(item.entries[1].data);
  testing::ZipArchiveSpec spec;
  for (const GameEntry& entry : item.entries) {
    spec.entries.push_back({.name = entry.name,
                            .data = entry.data,
                            .method = static_cast<std::uint16_t>(entry.deflated ? 8 : 0),
                            .compressed_data = entry.deflated
                                                   ? std::optional<std::string>(entry.compressed)
                                                   : std::nullopt});
  }
  item.archive = testing::build_zip(spec);
  return item;
}

const std::vector<GameItem>& game_items() {
  static const std::vector<GameItem> items = [] {
    constexpr int kItems = 48;
    std::vector<GameItem> out;
    for (int i = 0; i < kItems; ++i) out.push_back(game_item(i, kItems));
    return out;
  }();
  return items;
}

void load_game_item(const GameItem& item) {
  const BundleParseResult result = parse_cosmetic_asset(
      std::span<const std::uint8_t>(item.archive),
      CosmeticParseOptions{.capabilities = {}, .identity = 1, .keep_all = false});
  if (asset_status(result) != AssetStatus::asset) std::abort();
  benchmark::DoNotOptimize(std::get<ParsedAsset>(result).bundle.get());
}

// The bare parts of loading one item: every entry inflated (when deflated) and checked against
// its CRC-32, the JSON entries parsed into a DOM, the PNG decoded to RGBA8.
void bare_parts(const GameItem& item) {
  for (const GameEntry& entry : item.entries) {
    std::vector<std::uint8_t> bytes(entry.data.size());
    if (entry.deflated) {
      z_stream stream{};
      if (inflateInit2(&stream, -15) != Z_OK) std::abort();
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entry.compressed.data()));
      stream.avail_in = static_cast<uInt>(entry.compressed.size());
      stream.next_out = bytes.data();
      stream.avail_out = static_cast<uInt>(bytes.size());
      const int status = inflate(&stream, Z_FINISH);
      inflateEnd(&stream);
      if (status != Z_STREAM_END) std::abort();
    } else {
      std::copy(entry.data.begin(), entry.data.end(), bytes.begin());
    }
    benchmark::DoNotOptimize(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    if (entry.name.ends_with(".json")) {
      rapidjson::Document document;
      document.Parse<rapidjson::kParseFullPrecisionFlag>(
          reinterpret_cast<const char*>(bytes.data()), bytes.size());
      if (document.HasParseError()) std::abort();
      benchmark::DoNotOptimize(document);
    } else {
      std::vector<std::uint8_t> rgba(std::size_t{item.texture_side} * item.texture_side * 4);
      std::vector<png_bytep> rows(item.texture_side);
      for (std::size_t y = 0; y < rows.size(); ++y) {
        rows[y] = rgba.data() + y * item.texture_side * 4;
      }
      if (!bench::bare_libpng_rgba(bytes, rows.data())) std::abort();
      benchmark::DoNotOptimize(rgba.data());
    }
  }
}

void time_game_items(benchmark::State& state, std::span<const GameItem> items, int runs_per_turn) {
  std::size_t archive_bytes = 0;
  for (const GameItem& item : items) archive_bytes += item.archive.size();
  const bench::TurnTimes times = bench::time_in_turns(
      state, runs_per_turn,
      [&] {
        for (const GameItem& item : items) load_game_item(item);
      },
      [&] {
        for (const GameItem& item : items) bare_parts(item);
      });
  state.counters["bundles"] = static_cast<double>(items.size());
  state.counters["archive_bytes"] = static_cast<double>(archive_bytes);
  bench::set_turn_counters(state, times, "load_us", "parts_us");
}

// The whole set of 48 items.
void BM_GameItemsBesideBareParts(benchmark::State& state) {
  time_game_items(state, game_items(), 1);
}
BENCHMARK(BM_GameItemsBesideBareParts)->Unit(benchmark::kMillisecond);

// One item of the set, eight loads a turn: 0 is the smallest (about 1 KB, 16 px), 47 the
// largest (about 200 KB, 128 px).
void BM_GameItemBesideBareParts(benchmark::State& state) {
  const auto index = static_cast<std::size_t>(state.range(0));
  time_game_items(state, std::span(game_items()).subspan(index, 1), 8);
}
BENCHMARK(BM_GameItemBesideBareParts)
    ->Arg(0)
    ->Arg(16)
    ->Arg(32)
    ->Arg(47)
    ->Unit(benchmark::kMicrosecond);

// The container open alone: the central directory and the manifest.
void BM_ItemBundleOpenOnly(benchmark::State& state) {
  const Bundle& bundle = item_bundle();
  const ContainerOptions options{
      std::nullopt, item_download_bytes, item_unpacked_bytes, item_entries, kGranted, false};
  for (auto _ : state) {
    OpenedContainer opened = open_container_bytes(bundle.archive, options);
    benchmark::DoNotOptimize(opened);
  }
}
BENCHMARK(BM_ItemBundleOpenOnly)->Unit(benchmark::kMicrosecond);

// The process's peak resident memory in bytes since the last reset_peak_memory; 0 when the
// system does not say.
std::uint64_t peak_memory_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
  }
  return 0;
}

// Starts a new peak at the current resident memory (Linux: writing 5 to clear_refs), after
// handing the heap's free pages back, so that a load that reuses the pages of the one before it
// still counts them.
void reset_peak_memory() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Opens the bundle as the loader does, reads every JSON file and parses it within the JSON
// limits: the work any loader of these bytes does before it looks at what they say.
void open_and_parse(const bench::LimitBundle& bundle) {
  const ContainerOptions options{std::nullopt, item_download_bytes, item_unpacked_bytes,
                                 item_entries, bundle.granted,      false};
  OpenedContainer opened = open_container_bytes(bundle.archive, options);
  auto* with_manifest = std::get_if<WithManifest>(&opened);
  if (with_manifest == nullptr) std::abort();
  IssueReport report(false);
  for (const std::string& name : bundle.json_files) {
    const auto bytes = read_bundle_file(with_manifest->container, name, "manifest.json", true);
    if (!bytes) std::abort();
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    const auto document = parse_json_limited(text, name, report);
    if (!document) std::abort();
    benchmark::DoNotOptimize(document->root());
  }
  benchmark::DoNotOptimize(close_load_context(std::move(with_manifest->container)));
}

// Loads the bundle and then its floor (open_and_parse) in turns on the thread's CPU clock, with
// the peak memory of the load alone.
void time_beside_floor(benchmark::State& state, const bench::LimitBundle& bundle) {
  std::int64_t load = 0, floor = 0;
  std::uint64_t peak = 0;
  for (auto _ : state) {
    reset_peak_memory();
    const std::uint64_t before = peak_memory_bytes();
    const std::int64_t t0 = bench::thread_cpu_ns();
    {
      const BundleParseResult result = parse_cosmetic_asset(
          std::span<const std::uint8_t>(bundle.archive),
          CosmeticParseOptions{.capabilities = bundle.granted, .identity = 1, .keep_all = false});
      if (asset_status(result) != bundle.expected) std::abort();
      benchmark::DoNotOptimize(result);
    }
    const std::int64_t t1 = bench::thread_cpu_ns();
    peak = std::max(peak, peak_memory_bytes() - before);
    open_and_parse(bundle);
    const std::int64_t t2 = bench::thread_cpu_ns();
    load += t1 - t0;
    floor += t2 - t1;
  }
  const double runs = static_cast<double>(state.iterations());
  const auto ms = [runs](std::int64_t total) { return static_cast<double>(total) / runs / 1e6; };
  state.counters["count"] = static_cast<double>(bundle.count);
  state.counters["archive_bytes"] = static_cast<double>(bundle.archive.size());
  state.counters["load_ms"] = ms(load);
  state.counters["floor_ms"] = ms(floor);
  state.counters["ratio"] = ms(load) / ms(floor);
  state.counters["load_peak_mb"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

// Each bundle is built once, on first use.
template <bench::LimitBundle (*make)()>
void BM_LimitBundleBesideFloor(benchmark::State& state) {
  static const bench::LimitBundle bundle = make();
  time_beside_floor(state, bundle);
}
// count: 600,000 sound events.
BENCHMARK(BM_LimitBundleBesideFloor<bench::many_effect_names_item>)
    ->Name("BM_ManyEffectNamesBesideFloor")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// count: 900,000 particle events.
BENCHMARK(BM_LimitBundleBesideFloor<bench::many_fired_entries_item>)
    ->Name("BM_ManyFiredEntriesBesideFloor")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// count: 899,550 idle clips.
BENCHMARK(BM_LimitBundleBesideFloor<bench::many_idle_clips_pet>)
    ->Name("BM_ManyIdleClipsPetBesideFloor")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// count: the weighted clips.
BENCHMARK(BM_LimitBundleBesideFloor<bench::many_weighted_clips_item>)
    ->Name("BM_ManyWeightedClipsBesideFloor")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// count: 10,000 named effects.
BENCHMARK(BM_LimitBundleBesideFloor<bench::final_state_loops_item>)
    ->Name("BM_FinalStateLoopsBesideFloor")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
