// Loading nameplate bundles beside the parts any reader of them needs, each alone: the
// container (open, read every entry, close), our bounded JSON read of every JSON entry but the
// manifest (the open reads that one already, in both) and bare libpng's decode of every PNG entry
// to RGBA8. The whole read (container open, load context, read_nameplate_manifest, close) is
// timed in the same run; what the nameplate readers add is the whole read's time over the sum of
// the parts.
//
// The realistic bundle of the whole-bundle tests: 8 layers of all four kinds, two materials
// sampling a texture and a sprite, flags, a letter program, 20 animations, 4 variants, groups and
// masks; its readers, material lowering included, should stay under half of the parts' time
// (ratio below 1.5).
//
// Two hostile bundles within the container limits, both refused, whose reads once took minutes:
// emitters naming more sprites than a bundle may hold, and many materials naming the same
// broken images. Each should cost little more than its parts.
//
// Beside them, small hostile bundles of many variants (hostile_variants.hpp) are read in turns
// with their parts (the container, which parses the manifest, and the JSON of palettes.json),
// with the peak heap of one read. Each should read in well under a second and 256 MiB.
//
// The issue flood, timed the same way beside its parts with the process's peak memory so far
// ("max_rss_mb": run it alone, with --benchmark_filter, to read its own peak), must read in under
// 1 s and 256 MB: 31 emitter files of "sprites":[0,0,...], each just under the JSON size limit, a
// 13 KB zip. Every element is an issue, four million in all: the report keeps 65,536 and counts
// the rest.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "allocation_count.hpp"
#include "bare_libpng.hpp"
#include "container/bundle_files.hpp"
#include "container/container_open.hpp"
#include "container/manifest_container.hpp"
#include "core/texture/png_builder.hpp"
#include "hostile_variants.hpp"
#include "in_turns.hpp"
#include "json/json_limited.hpp"
#include "nameplate/format/load_context.hpp"
#include "nameplate/format/nameplate_manifest.hpp"
#include "support/nameplate_zip_builder.hpp"

namespace {

using namespace brisklume;

struct PlateBundle {
  std::vector<std::uint8_t> archive;
  std::vector<testing::BundleFile> files;
  bool valid = true;  // builds, and every PNG decodes
};

PlateBundle zipped(std::vector<testing::BundleFile> files, bool valid) {
  PlateBundle out{.archive = {}, .files = std::move(files), .valid = valid};
  out.archive = testing::bundle_files_zip(out.files);
  return out;
}

const PlateBundle& realistic_bundle() {
  static const PlateBundle bundle = zipped(testing::realistic_nameplate_files(), true);
  return bundle;
}

// 31 emitter layers whose "sprites" hold nothing but zeros, each file as large as a JSON file may
// be; the 32nd layer slot is left free.
const PlateBundle& issue_flood_bundle() {
  static const PlateBundle bundle = [] {
    constexpr int kLayers = 31;
    const std::string head = R"({"kind":"emitter","sprites":[0)";
    const std::string tail = "]}";
    std::string layer = head;
    while (layer.size() + 2 + tail.size() <= json_max_bytes) layer += ",0";
    layer += tail;
    std::string manifest =
        R"({"format":1,"kind":"nameplate","id":"flood","fps":10,"loop":60,"layers":[)";
    std::vector<testing::BundleFile> files(2);
    for (int i = 0; i < kLayers; ++i) {
      const std::string id = std::string("e").append(std::to_string(i));
      manifest.append(i == 0 ? "" : ",").append(R"({"id":")").append(id).append(R"("})");
      files.emplace_back(std::string("layers/").append(id).append(".json"), layer);
    }
    files[0] = {"manifest.json", manifest.append("]}")};
    files[1] = {"palettes.json", R"({"slots":[{"id":"primary","ramp":["#102030"]}]})"};
    return zipped(std::move(files), false);
  }();
  return bundle;
}

constexpr std::string_view kOneSlotPalette = R"({"slots":[{"id":"a","ramp":["#000000"]}]})";

// A manifest of `count` layers named prefix0, prefix1, ... needing `capability`.
std::string numbered_layers_manifest(std::string_view prefix, std::size_t count,
                                     std::string_view capability) {
  std::string manifest = R"({"format":1,"kind":"nameplate","id":"hostile","fps":1,"loop":1,)";
  manifest += R"("requires":["nameplate",")" + std::string(capability) + R"("],"layers":[)";
  for (std::size_t i = 0; i < count; ++i) {
    manifest +=
        (i ? ",{\"id\":\"" : "{\"id\":\"") + std::string(prefix) + std::to_string(i) + "\"}";
  }
  return manifest + "]}";
}

// Name `i` of a run of distinct sprite names short enough that 32,773 of them fit one layer file
// (within the JSON size limit).
std::string four_letter_name(std::size_t i) {
  std::string name(4, 'a');
  for (std::size_t k = 4; k > 0; --k, i /= 26) name[k - 1] = static_cast<char>('a' + i % 26);
  return name;
}

// 31 emitters: two name 65,546 distinct sprites between them, ten more than a bundle may hold;
// each of the other 29 names one sprite past the limit 37,443 times. No sprite file exists.
const PlateBundle& many_sprite_names_bundle() {
  static const PlateBundle bundle = [] {
    constexpr std::size_t kEmitters = 31;
    constexpr std::size_t kDistinct = 65546;
    constexpr std::size_t kRepeats = 37443;
    std::vector<testing::BundleFile> files = {
        {"manifest.json", numbered_layers_manifest("e", kEmitters, "nameplate_particles")},
        {"palettes.json", std::string(kOneSlotPalette)}};
    for (std::size_t e = 0; e < kEmitters; ++e) {
      std::string sprites;
      if (e < 2) {
        for (std::size_t i = e * kDistinct / 2; i < (e + 1) * kDistinct / 2; ++i) {
          sprites += (sprites.empty() ? "\"" : ",\"") + four_letter_name(i) + "\"";
        }
      } else {
        for (std::size_t i = 0; i < kRepeats; ++i) sprites += i ? ",\"z\"" : "\"z\"";
      }
      files.emplace_back("layers/e" + std::to_string(e) + ".json",
                         R"({"kind":"emitter","sprites":[)" + sprites + "]}");
    }
    return zipped(std::move(files), false);
  }();
  return bundle;
}

// A 256 x 256 RGBA image of 16-bit samples, interlaced, whose every pixel decodes before its
// IEND chunk turns out to have a wrong CRC.
std::string late_broken_png() {
  constexpr std::uint32_t kSide = 256;
  constexpr std::uint32_t kPixelBytes = 8;
  // Adam7: each pass's first column and row and its steps across and down.
  constexpr std::array<std::array<std::uint32_t, 4>, 7> kPasses = {{{0, 0, 8, 8},
                                                                    {4, 0, 8, 8},
                                                                    {0, 4, 4, 8},
                                                                    {2, 0, 4, 4},
                                                                    {0, 2, 2, 4},
                                                                    {1, 0, 2, 2},
                                                                    {0, 1, 1, 2}}};
  std::size_t raw = 0;
  for (const auto& [x0, y0, dx, dy] : kPasses) {
    const std::size_t width = (kSide - x0 + dx - 1) / dx;
    const std::size_t height = (kSide - y0 + dy - 1) / dy;
    raw += height * (1 + width * kPixelBytes);  // a filter byte before each row
  }
  return testing::build_png({.width = kSide,
                             .height = kSide,
                             .bit_depth = 16,
                             .color_type = 6,
                             .interlace = 1,
                             .idat = testing::png_zlib(std::string(raw, '\0')),
                             .end = false,
                             .trailing = testing::png_chunk({.type = "IEND", .crc = 0})});
}

// 31 material layers, each with a material of its own naming the same 64 broken images (and
// more nodes than a material may hold, which refuses it only after its images were read).
const PlateBundle& failed_textures_bundle() {
  static const PlateBundle bundle = [] {
    constexpr std::size_t kMaterials = 31;
    constexpr std::size_t kTextures = 64;
    std::vector<testing::BundleFile> files = {
        {"manifest.json", numbered_layers_manifest("l", kMaterials, "nameplate_materials")},
        {"palettes.json", std::string(kOneSlotPalette)}};
    std::string nodes;
    for (std::size_t t = 0; t < kTextures; ++t) {
      const std::string name = std::string("t").append(std::to_string(t));
      nodes +=
          R"({"id":")" + name + R"(","type":"BundleTexture","set":{"texture":")" + name + R"("}},)";
    }
    const std::string material =
        R"({"nodes":[)" + nodes + R"({"id":"out","type":"Output","in":{"color":"t0"}}]})";
    for (std::size_t m = 0; m < kMaterials; ++m) {
      const std::string id = std::to_string(m);
      files.emplace_back("layers/l" + id + ".json",
                         R"({"kind":"material","material":"m)" + id + R"("})");
      files.emplace_back("materials/m" + id + ".json", material);
    }
    const std::string png = late_broken_png();
    for (std::size_t t = 0; t < kTextures; ++t) {
      files.emplace_back("textures/t" + std::to_string(t) + ".png", png);
    }
    return zipped(std::move(files), false);
  }();
  return bundle;
}

ManifestContainer open_bundle(const PlateBundle& bundle) {
  OpenedContainer opened =
      open_container_bytes(bundle.archive, testing::nameplate_open_options(false));
  if (!std::holds_alternative<WithManifest>(opened)) std::abort();
  return std::move(std::get<WithManifest>(opened).container);
}

// The issues the read recorded, kept or left out.
std::size_t read_whole(const PlateBundle& bundle) {
  ManifestContainer container = open_bundle(bundle);
  NameplateLoadContext context = new_nameplate_context(container);
  const std::shared_ptr<const NameplateBundle> plate = read_nameplate_manifest(context);
  if ((plate != nullptr) != bundle.valid) std::abort();
  benchmark::DoNotOptimize(plate.get());
  const IssueList issues = close_load_context(std::move(container));
  return issues.kept.size() + issues.left_out.total();
}

void open_and_read(const PlateBundle& bundle) {
  ManifestContainer container = open_bundle(bundle);
  for (const auto& [name, data] : bundle.files) {
    if (name == "manifest.json") continue;  // read by the open
    const auto bytes = read_bundle_file(container, name, "manifest.json", name.ends_with(".json"));
    if (!bytes) std::abort();
    benchmark::DoNotOptimize(bytes->data());
  }
  benchmark::DoNotOptimize(close_load_context(std::move(container)));
}

void parse_jsons(const PlateBundle& bundle) {
  IssueReport report(false);
  for (const auto& [name, data] : bundle.files) {
    if (!name.ends_with(".json") || name == "manifest.json") continue;
    const std::optional<JsonDocument> document = parse_json_limited(data, name, report);
    if (!document) std::abort();
    benchmark::DoNotOptimize(document->root());
  }
}

std::uint32_t png_be32_at(std::string_view file, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = (value << 8) | static_cast<std::uint8_t>(file[at + i]);
  return value;
}

void decode_pngs(const PlateBundle& bundle) {
  for (const auto& [name, data] : bundle.files) {
    if (!name.ends_with(".png")) continue;
    // The image header's width and height follow the signature and the chunk's length and type.
    const std::uint32_t width = png_be32_at(data, 16);
    const std::uint32_t height = png_be32_at(data, 20);
    std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
    std::vector<png_bytep> rows(height);
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = rgba.data() + y * width * 4;
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    if (!bench::bare_libpng_rgba(bytes, rows.data()) && bundle.valid) std::abort();
    benchmark::DoNotOptimize(rgba.data());
  }
}

double max_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void time_beside_parts(benchmark::State& state, const PlateBundle& bundle) {
  // Thread CPU time of the whole read and of each part, summed over the iterations.
  std::int64_t whole = 0, container = 0, json = 0, png = 0;
  std::size_t issues = 0;
  for (auto _ : state) {
    const std::int64_t t0 = bench::thread_cpu_ns();
    issues = read_whole(bundle);
    const std::int64_t t1 = bench::thread_cpu_ns();
    open_and_read(bundle);
    const std::int64_t t2 = bench::thread_cpu_ns();
    parse_jsons(bundle);
    const std::int64_t t3 = bench::thread_cpu_ns();
    decode_pngs(bundle);
    const std::int64_t t4 = bench::thread_cpu_ns();
    whole += t1 - t0;
    container += t2 - t1;
    json += t3 - t2;
    png += t4 - t3;
  }
  const double runs = static_cast<double>(state.iterations());
  const auto us = [runs](std::int64_t total) { return static_cast<double>(total) / runs / 1000.0; };
  const double parts = us(container) + us(json) + us(png);
  state.counters["archive_bytes"] = static_cast<double>(bundle.archive.size());
  state.counters["whole_us"] = us(whole);
  state.counters["container_us"] = us(container);
  state.counters["json_us"] = us(json);
  state.counters["png_us"] = us(png);
  state.counters["parts_us"] = parts;
  state.counters["ratio"] = us(whole) / parts;
  state.counters["issues"] = static_cast<double>(issues);
  state.counters["max_rss_mb"] = max_rss_mb();
}

void BM_NameplateBesideItsParts(benchmark::State& state) {
  time_beside_parts(state, realistic_bundle());
}
BENCHMARK(BM_NameplateBesideItsParts)->Unit(benchmark::kMicrosecond);

void BM_ManySpriteNamesBesideItsParts(benchmark::State& state) {
  time_beside_parts(state, many_sprite_names_bundle());
}
BENCHMARK(BM_ManySpriteNamesBesideItsParts)->Unit(benchmark::kMillisecond);

void BM_FailedTexturesBesideItsParts(benchmark::State& state) {
  time_beside_parts(state, failed_textures_bundle());
}
BENCHMARK(BM_FailedTexturesBesideItsParts)->Unit(benchmark::kMillisecond);

void BM_IssueFloodBesideItsParts(benchmark::State& state) {
  time_beside_parts(state, issue_flood_bundle());
}
BENCHMARK(BM_IssueFloodBesideItsParts)->Unit(benchmark::kMillisecond);

void BM_HostileVariantsBesideTheirParts(benchmark::State& state,
                                        std::vector<testing::BundleFile> (*make)(), bool built) {
  const PlateBundle bundle = zipped(make(), built);
  const bench::TurnTimes times = bench::time_in_turns(
      state, 1, [&] { read_whole(bundle); },
      [&] {
        open_and_read(bundle);
        parse_jsons(bundle);
      });
  bench::set_turn_counters(state, times, "whole_us", "parts_us");
  state.counters["archive_bytes"] = static_cast<double>(bundle.archive.size());
  state.counters["manifest_bytes"] = static_cast<double>(bundle.files[0].second.size());
  const std::size_t peak = bench::heap_peak_of([&] { read_whole(bundle); });
  state.counters["peak_mib"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}
BENCHMARK_CAPTURE(BM_HostileVariantsBesideTheirParts, candidates_in_empty_variants,
                  &bench::candidates_in_empty_variants, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileVariantsBesideTheirParts, params_in_empty_variants,
                  &bench::params_in_empty_variants, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileVariantsBesideTheirParts, params_set_by_every_variant,
                  &bench::params_set_by_every_variant, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileVariantsBesideTheirParts, literal_candidates_in_text_variants,
                  &bench::literal_candidates_in_text_variants, true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
