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
// Beside it, the largest pet the container limits let through: every animation file filled to
// the JSON limit with empty clips named idle_F_K, all of which its generated controller plays.
// Its load is timed beside the same kind of parts (the container and the bounded JSON read of
// every file), and the peak memory of the load alone is given as well.
#include <benchmark/benchmark.h>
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

// An item near its container limits in effect names (fuzz/make_bundle_load_seeds.py writes the
// same bundle, with a tenth of the events, as a fuzz seed): 20,000 named effects with empty lists
// and 60 animation files of 10,000 sound events each, every event naming an effect that does not
// exist. Each event's name is resolved once per load, so the load takes about as long as reading
// the animations.
constexpr int kManyNamedEffects = 20000;
constexpr int kManyNamesAnimationFiles = 60;
constexpr int kManyNamesEventsPerFile = 10000;

// The ids of a-z and 0-9 in order: every one-character id, then the two-character ones and so on.
std::string short_id(int n) {
  constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  const int base = static_cast<int>(kAlphabet.size());
  int width = 1;
  for (int count = base; n >= count; count *= base) {
    n -= count;
    ++width;
  }
  std::string id(static_cast<std::size_t>(width), ' ');
  for (int i = width - 1; i >= 0; --i, n /= base)
    id[static_cast<std::size_t>(i)] = kAlphabet[n % base];
  return id;
}

// The geometry of the bundles below: one bone, nothing to draw.
constexpr std::string_view kOneBoneGeometry =
    R"({"format_version":"1.12.0","minecraft:geometry":[{)"
    R"("description":{"identifier":"geometry.seed","texture_width":16,"texture_height":16},)"
    R"("bones":[{"name":"body","pivot":[0,0,0]}]}]})";

// Loads the archive in turns, expecting `expected`, and counts the thread's CPU time of a load.
void time_loads(benchmark::State& state, const std::vector<std::uint8_t>& archive,
                const std::vector<std::string>& granted, AssetStatus expected) {
  std::int64_t load = 0;
  for (auto _ : state) {
    const std::int64_t start = bench::thread_cpu_ns();
    const BundleParseResult result = parse_cosmetic_asset(
        std::span<const std::uint8_t>(archive),
        CosmeticParseOptions{.capabilities = granted, .identity = 1, .keep_all = false});
    if (asset_status(result) != expected) std::abort();
    benchmark::DoNotOptimize(result);
    load += bench::thread_cpu_ns() - start;
  }
  state.counters["archive_bytes"] = static_cast<double>(archive.size());
  state.counters["load_ms"] =
      static_cast<double>(load) / static_cast<double>(state.iterations()) / 1e6;
}

const std::vector<std::uint8_t>& many_effect_names_bundle() {
  static const std::vector<std::uint8_t> archive = [] {
    std::string effects;
    for (int i = 0, named = 0; named < kManyNamedEffects; ++i) {
      const std::string id = short_id(i);
      if (id == "x") continue;  // the name every event gives
      if (named++ > 0) effects += ',';
      effects += '"' + id + "\":[]";
    }
    std::string animation_list;
    testing::ZipArchiveSpec spec;
    spec.entries.push_back({.name = "models/seed.geo.json", .data = std::string(kOneBoneGeometry)});
    std::string events;
    for (int e = 0; e < kManyNamesEventsPerFile; ++e) {
      if (e > 0) events += ',';
      events += R"({"effect":"x"})";
    }
    for (int a = 0; a < kManyNamesAnimationFiles; ++a) {
      const std::string clip = "clip" + std::to_string(a);
      if (a > 0) animation_list += ',';
      animation_list += '"' + clip + '"';
      spec.entries.push_back({.name = "animations/" + clip + ".animation.json",
                              .data = R"({"format_version":"1.8.0","animations":{"animation.)" +
                                      clip + R"(":{"animation_length":1,"sound_effects":{"0":[)" +
                                      events + "]}}}}"});
    }
    spec.entries.insert(spec.entries.begin(),
                        {.name = "manifest.json",
                         .data = R"({"format":1,"kind":"item","id":"seed","geometry":"seed",)"
                                 R"("requires":["effects","sounds"],"animations":[)" +
                                 animation_list + R"(],"effects":{)" + effects + "}}"});
    return testing::build_zip(spec);
  }();
  return archive;
}

void BM_ManyEffectNames(benchmark::State& state) {
  time_loads(state, many_effect_names_bundle(), {"effects", "sounds"}, AssetStatus::asset);
}
BENCHMARK(BM_ManyEffectNames)->Unit(benchmark::kMillisecond);

// An item near its container limits in effect entries that animations fire
// (fuzz/make_bundle_load_seeds.py writes the same bundle, much reduced, as a fuzz seed): 5,000
// named effects of one vanilla entry each (the last one "join", an effect moment's name), one
// named effect "wide" of 6,000 entries, and 60 animation files of 15,000 particle events each,
// every other event firing the next small named effect and the others the wide one; a controller
// plays every animation in its one state. The instance estimate and the engine tables look at
// every entry and every event: each must find what concerns it without walking the named
// effects, an animation's groups of fires or a named effect's entries again. The load takes
// about twice as long as that of BM_ManyEffectNames: half as many events again, particle events
// that fire entries.
constexpr int kFiredNamedEffects = 5000;
constexpr int kFiredWideEntries = 6000;
constexpr int kFiredAnimationFiles = 60;
constexpr int kFiredEventsPerFile = 15000;

const std::vector<std::uint8_t>& many_fired_entries_bundle() {
  static const std::vector<std::uint8_t> archive = [] {
    std::vector<std::string> ids;
    for (int i = 0; i < kFiredNamedEffects; ++i) ids.push_back(short_id(i));
    ids.back() = "join";
    std::string effects;
    for (const std::string& id : ids) effects += '"' + id + R"(":{"vanilla":"flame"},)";
    effects += R"("wide":[)";
    for (int e = 0; e < kFiredWideEntries; ++e) {
      if (e > 0) effects += ',';
      effects += R"({"vanilla":"flame"})";
    }
    effects += ']';
    testing::ZipArchiveSpec spec;
    spec.entries.push_back({.name = "models/seed.geo.json", .data = std::string(kOneBoneGeometry)});
    std::string animation_list;
    for (int a = 0; a < kFiredAnimationFiles; ++a) {
      const std::string clip = "clip" + std::to_string(a);
      if (a > 0) animation_list += ',';
      animation_list += '"' + clip + '"';
      std::string events;
      for (int e = 0; e < kFiredEventsPerFile; ++e) {
        if (e > 0) events += ',';
        const std::size_t small = static_cast<std::size_t>(a * 97 + e / 2) % ids.size();
        events += R"({"effect":")" + (e % 2 != 0 ? std::string("wide") : ids[small]) + R"("})";
      }
      spec.entries.push_back(
          {.name = "animations/" + clip + ".animation.json",
           .data = R"({"format_version":"1.8.0","animations":{"animation.)" + clip +
                   R"(":{"animation_length":1,"particle_effects":{"0":[)" + events + "]}}}}"});
    }
    spec.entries.push_back(
        {.name = "animation_controllers/seed.animation_controllers.json",
         .data =
             R"({"format_version":"1.10.0","animation_controllers":{"controller.animation.seed":)"
             R"({"initial_state":"all","states":{"all":{"animations":[)" +
             animation_list + "]}}}}}"});
    spec.entries.insert(
        spec.entries.begin(),
        {.name = "manifest.json",
         .data = R"({"format":1,"kind":"item","id":"seed","geometry":"seed",)"
                 R"("requires":["effects","particles","controllers","events"],"animations":[)" +
                 animation_list + R"(],"animationControllers":["seed"],"effects":{)" + effects +
                 "}}"});
    return testing::build_zip(spec);
  }();
  return archive;
}

void BM_ManyFiredEntries(benchmark::State& state) {
  // Its 60 effect clips and its wearer record are over budget: refused once every step ran.
  time_loads(state, many_fired_entries_bundle(), {"effects", "particles", "controllers", "events"},
             AssetStatus::invalid);
}
BENCHMARK(BM_ManyFiredEntries)->Unit(benchmark::kMillisecond);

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

constexpr std::size_t kClipFiles = pet_entries - 2;  // beside the manifest and the model

// One animation file of empty clips idle_F_0, idle_F_1, ... as long as the JSON limit allows.
std::string idle_clips_file(std::size_t file, std::size_t& clips) {
  std::string text = R"({"animations":{)";
  const std::string prefix = "\"idle_" + std::to_string(file) + "_";
  for (std::size_t k = 0;; ++k) {
    const std::string clip = (k > 0 ? "," : "") + prefix + std::to_string(k) + "\":{}";
    if (text.size() + clip.size() + 2 > json_max_bytes) break;
    text += clip;
    ++clips;
  }
  return text + "}}";
}

struct ManyClipsPet {
  Bundle bundle;
  std::size_t clips = 0;
};

const ManyClipsPet& many_clips_pet() {
  static const ManyClipsPet pet = [] {
    ManyClipsPet out;
    std::string ids;
    for (std::size_t f = 0; f < kClipFiles; ++f) {
      ids += (f > 0 ? ",\"c" : "\"c") + std::to_string(f) + "\"";
      out.bundle.files.push_back(
          {"animations/c" + std::to_string(f) + ".animation.json", idle_clips_file(f, out.clips)});
    }
    out.bundle.files.push_back(
        {"models/pet.geo.json",
         R"({"format_version":"1.12.0","minecraft:geometry":[{"description":{)"
         R"("identifier":"geometry.pet"},"bones":[{"name":"body"},)"
         R"({"name":"head","parent":"body"}]}]})"});
    testing::ZipArchiveSpec spec;
    spec.entries.push_back(
        {.name = "manifest.json",
         .data = R"({"format":1,"kind":"pet","id":"bench","requires":["pets","controllers"],)"
                 R"("archetype":"walking","geometry":"pet","animations":[)" +
                 ids + "]}"});
    for (const auto& [name, data] : out.bundle.files) spec.entries.push_back({name, data});
    out.bundle.archive = testing::build_zip(spec);
    return out;
  }();
  return pet;
}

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

// Starts a new peak at the current resident memory (Linux: writing 5 to clear_refs).
void reset_peak_memory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

const std::vector<std::string> kPetGranted = {"pets", "controllers"};

void BM_ManyClipsPetBesideItsParts(benchmark::State& state) {
  const ManyClipsPet& pet = many_clips_pet();
  const ContainerOptions options{std::nullopt, pet_download_bytes, pet_unpacked_bytes,
                                 pet_entries,  kPetGranted,        false};
  std::int64_t load = 0, container = 0, json = 0;
  std::uint64_t peak = 0;
  for (auto _ : state) {
    reset_peak_memory();
    const std::uint64_t before = peak_memory_bytes();
    const std::int64_t t0 = bench::thread_cpu_ns();
    {
      const BundleParseResult result = parse_cosmetic_asset(
          std::span<const std::uint8_t>(pet.bundle.archive),
          CosmeticParseOptions{.capabilities = kPetGranted, .identity = 1, .keep_all = false});
      benchmark::DoNotOptimize(result);
    }
    const std::int64_t t1 = bench::thread_cpu_ns();
    peak = std::max(peak, peak_memory_bytes() - before);
    OpenedContainer opened = open_container_bytes(pet.bundle.archive, options);
    auto& bundle = std::get<WithManifest>(opened).container;
    std::vector<std::vector<std::uint8_t>> texts;
    for (const auto& [name, data] : pet.bundle.files) {
      auto bytes = read_bundle_file(bundle, name, "manifest.json", true);
      if (!bytes) std::abort();
      texts.push_back(std::move(*bytes));
    }
    benchmark::DoNotOptimize(close_load_context(std::move(bundle)));
    const std::int64_t t2 = bench::thread_cpu_ns();
    IssueReport report(false);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::string_view text(reinterpret_cast<const char*>(texts[i].data()), texts[i].size());
      const auto document = parse_json_limited(text, pet.bundle.files[i].first, report);
      if (!document) std::abort();
      benchmark::DoNotOptimize(document->root());
    }
    const std::int64_t t3 = bench::thread_cpu_ns();
    load += t1 - t0;
    container += t2 - t1;
    json += t3 - t2;
  }
  const double runs = static_cast<double>(state.iterations());
  const auto ms = [runs](std::int64_t total) { return static_cast<double>(total) / runs / 1e6; };
  state.counters["clips"] = static_cast<double>(pet.clips);
  state.counters["archive_bytes"] = static_cast<double>(pet.bundle.archive.size());
  state.counters["load_ms"] = ms(load);
  state.counters["container_ms"] = ms(container);
  state.counters["json_ms"] = ms(json);
  state.counters["ratio"] = ms(load) / (ms(container) + ms(json));
  state.counters["load_peak_mb"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}
// A load takes seconds: a few iterations say enough.
BENCHMARK(BM_ManyClipsPetBesideItsParts)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
