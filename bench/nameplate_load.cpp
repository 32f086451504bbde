// Loading the realistic nameplate bundle of the whole-bundle tests: 8 layers of all four kinds, two
// materials sampling a texture and a sprite, flags, a letter program, 20 animations, 4 variants,
// groups and masks. The whole read (container open, load context, read_nameplate_manifest, close)
// is timed in the same run beside the parts any reader of the bundle needs, each alone: the
// container (open, read every entry, close), our bounded JSON read of every JSON entry but the
// manifest (the open reads that one already, in both) and bare libpng's decode of every PNG entry
// to RGBA8. What the nameplate readers add, material lowering
// included, is the whole read's time over the sum of the parts; it should stay under half of
// that sum (ratio below 1.5).
//
// Beside it, small hostile bundles of many variants (hostile_variants.hpp) are read in turns with
// their parts (the container, which parses the manifest, and the JSON of palettes.json), with
// the peak heap of one read. Each should read in well under a second and 256 MiB.
//
// And hostile bundles that once took seconds or gigabytes, each timed the same way beside
// its own parts, with the process's peak memory so far ("max_rss_mb": run one alone, with
// --benchmark_filter, to read its own peak). Each must read in under 1 s and 256 MB.
// - Issue flood: 31 emitter files of "sprites":[0,0,...], each just under the JSON size limit,
//   a 13 KB zip. Every element is an issue, four million in all: the report keeps 65,536 and
//   counts the rest.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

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
};

PlateBundle zipped(std::vector<testing::BundleFile> files) {
  PlateBundle out;
  out.files = std::move(files);
  out.archive = testing::bundle_files_zip(out.files);
  return out;
}

const PlateBundle& realistic_bundle() {
  static const PlateBundle bundle = zipped(testing::realistic_nameplate_files());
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
    return zipped(std::move(files));
  }();
  return bundle;
}

ManifestContainer open_bundle(const PlateBundle& bundle) {
  OpenedContainer opened =
      open_container_bytes(bundle.archive, testing::nameplate_open_options(false));
  if (!std::holds_alternative<WithManifest>(opened)) std::abort();
  return std::move(std::get<WithManifest>(opened).container);
}

enum class Outcome : std::uint8_t { built, refused };

// The issues the read recorded, kept or left out.
std::size_t read_whole(const PlateBundle& bundle, Outcome expected) {
  ManifestContainer container = open_bundle(bundle);
  NameplateLoadContext context = new_nameplate_context(container);
  const std::shared_ptr<const NameplateBundle> plate = read_nameplate_manifest(context);
  if ((plate != nullptr) != (expected == Outcome::built)) std::abort();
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
    if (!bench::bare_libpng_rgba(bytes, rows.data())) std::abort();
    benchmark::DoNotOptimize(rgba.data());
  }
}

double max_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void time_beside_parts(benchmark::State& state, const PlateBundle& bundle, Outcome expected) {
  // Thread CPU time of the whole read and of each part, summed over the iterations.
  std::int64_t whole = 0, container = 0, json = 0, png = 0;
  std::size_t issues = 0;
  for (auto _ : state) {
    const std::int64_t t0 = bench::thread_cpu_ns();
    issues = read_whole(bundle, expected);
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
  time_beside_parts(state, realistic_bundle(), Outcome::built);
}
BENCHMARK(BM_NameplateBesideItsParts)->Unit(benchmark::kMicrosecond);

// The whole read of a bundle that `built` says is built or refused.
void read_whole_to_the_end(const PlateBundle& bundle, bool built) {
  ManifestContainer container = open_bundle(bundle);
  NameplateLoadContext context = new_nameplate_context(container);
  const std::shared_ptr<const NameplateBundle> plate = read_nameplate_manifest(context);
  if ((plate != nullptr) != built) std::abort();
  benchmark::DoNotOptimize(plate.get());
  benchmark::DoNotOptimize(close_load_context(std::move(container)));
}

void BM_HostileVariantsBesideTheirParts(benchmark::State& state,
                                        std::vector<testing::BundleFile> (*make)(), bool built) {
  PlateBundle bundle;
  bundle.files = make();
  bundle.archive = testing::bundle_files_zip(bundle.files);
  const bench::TurnTimes times = bench::time_in_turns(
      state, 1, [&] { read_whole_to_the_end(bundle, built); },
      [&] {
        open_and_read(bundle);
        parse_jsons(bundle);
      });
  bench::set_turn_counters(state, times, "whole_us", "parts_us");
  state.counters["archive_bytes"] = static_cast<double>(bundle.archive.size());
  state.counters["manifest_bytes"] = static_cast<double>(bundle.files[0].second.size());
  const std::size_t peak = bench::heap_peak_of([&] { read_whole_to_the_end(bundle, built); });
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

void BM_IssueFloodBesideItsParts(benchmark::State& state) {
  time_beside_parts(state, issue_flood_bundle(), Outcome::refused);
}
BENCHMARK(BM_IssueFloodBesideItsParts)->Unit(benchmark::kMillisecond);

}  // namespace
