// Loading geometry: the largest model fixture and generated models of 1 to 200 KB shaped like
// the game's (bedrock_geometry.hpp) read and built into models, each beside the JSON read alone
// of the same bytes in the same run (the load should take at most 1.3 times the read); the
// reader alone on the largest fixture parsed once; the built-in player model; and the
// back-to-front ordering of a 10,000-face closed shell.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "bedrock_geometry.hpp"
#include "in_turns.hpp"
#include "json/json_reader.hpp"
#include "model/bsp_order.hpp"
#include "model/builtin_models.hpp"
#include "model/geometry_reader.hpp"

namespace {

using namespace brisklume;

const std::string& dragon_text() {
  static const std::string text = [] {
    std::ifstream in(
        std::string(BRISKLUME_BENCH_DATA_DIR) + "/../../tests/data/model/dragon_pet.geo.json",
        std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }();
  return text;
}

void set_bytes(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

void BM_ReadJsonOnly(benchmark::State& state) {
  const std::string& text = dragon_text();
  for (auto _ : state) {
    JsonParseResult parsed = parse_json(text);
    if (!parsed.document) state.SkipWithError("the fixture did not parse");
    benchmark::DoNotOptimize(parsed);
  }
  set_bytes(state, text);
}
BENCHMARK(BM_ReadJsonOnly);

void BM_ReadAndBuildGeometry(benchmark::State& state) {
  const std::string& text = dragon_text();
  for (auto _ : state) {
    GeometryParseResult parsed = parse_geometry(text);
    if (parsed.error) state.SkipWithError("the fixture did not load");
    benchmark::DoNotOptimize(parsed);
  }
  set_bytes(state, text);
}
BENCHMARK(BM_ReadAndBuildGeometry);

// The reader and the model build alone, on a document parsed once.
void BM_ReadParsedGeometry(benchmark::State& state) {
  const JsonParseResult parsed = parse_json(dragon_text());
  if (!parsed.document) std::abort();
  for (auto _ : state) {
    GeometryParseResult read = read_geometry_document(parsed.document->root());
    if (read.error) state.SkipWithError("the fixture did not load");
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_ReadParsedGeometry);

// The floor of a load: the same text read in place, as parse_geometry reads it, by a handler that
// does nothing with the document.
void read_json_only(const std::string& text) {
  auto ignore = [](JsonValue root) { benchmark::DoNotOptimize(root); };
  if (read_parsed_json(text, ignore)) std::abort();
}

void load_geometry(const std::string& text) {
  GeometryParseResult parsed = parse_geometry(text);
  if (parsed.error) std::abort();
  benchmark::DoNotOptimize(parsed);
}

// Reads and builds every document, and in turns reads every one as JSON alone.
void time_beside_json_read(benchmark::State& state, const std::vector<std::string>& texts) {
  std::size_t bytes = 0;
  for (const std::string& text : texts) bytes += text.size();
  const bench::TurnTimes times = bench::time_in_turns(
      state, 2,
      [&] {
        for (const std::string& text : texts) load_geometry(text);
      },
      [&] {
        for (const std::string& text : texts) read_json_only(text);
      });
  state.counters["documents"] = static_cast<double>(texts.size());
  state.counters["bytes"] = static_cast<double>(bytes);
  bench::set_turn_counters(state, times, "load_us", "json_us");
}

void BM_LoadBesideJsonRead_Dragon(benchmark::State& state) {
  time_beside_json_read(state, {dragon_text()});
}
BENCHMARK(BM_LoadBesideJsonRead_Dragon)->Unit(benchmark::kMicrosecond);

// One generated model of about `kilobytes` KB.
void BM_LoadBesideJsonRead_Generated(benchmark::State& state) {
  const auto kilobytes = static_cast<std::size_t>(state.range(0));
  time_beside_json_read(state, {bench::bedrock_geometry(kilobytes * 1024, kilobytes)});
}
BENCHMARK(BM_LoadBesideJsonRead_Generated)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Arg(64)
    ->Arg(200)
    ->Unit(benchmark::kMicrosecond);

// 48 generated models whose sizes spread evenly on a log scale from 1 to 200 KB, as the models
// of a pack do: most are small, a few are large.
void BM_LoadBesideJsonRead_Set(benchmark::State& state) {
  static const std::vector<std::string> texts = [] {
    constexpr int kModels = 48;
    std::vector<std::string> out;
    for (int i = 0; i < kModels; ++i) {
      const double kilobytes = std::pow(200.0, static_cast<double>(i) / (kModels - 1));
      out.push_back(bench::bedrock_geometry(static_cast<std::size_t>(kilobytes * 1024), 100 + i));
    }
    return out;
  }();
  time_beside_json_read(state, texts);
}
BENCHMARK(BM_LoadBesideJsonRead_Set)->Unit(benchmark::kMillisecond);

void BM_BakedPlayerModel(benchmark::State& state) {
  for (auto _ : state) {
    GeometryModel model = baked_player_model(true);
    benchmark::DoNotOptimize(model);
  }
}
BENCHMARK(BM_BakedPlayerModel);

// A sphere of 100 x 100 faces in front of the eye: every face sees all others behind it, the
// costliest shape for the partition.
BspBuffers closed_shell() {
  BspBuffers buffers;
  constexpr int kRings = 100;
  constexpr int kSegments = 100;
  auto point = [](int ring, int segment) {
    const double theta = std::numbers::pi * ring / kRings;
    const double phi = 2 * std::numbers::pi * segment / kSegments;
    return BspVertex{0, 0, static_cast<float>(10 * std::sin(theta) * std::cos(phi)),
                     static_cast<float>(10 * std::cos(theta)),
                     static_cast<float>(-40 + 10 * std::sin(theta) * std::sin(phi))};
  };
  for (int ring = 0; ring < kRings; ++ring) {
    for (int segment = 0; segment < kSegments; ++segment) {
      const auto first = static_cast<std::uint32_t>(buffers.vertices.size());
      buffers.vertices.push_back(point(ring, segment));
      if (ring > 0) buffers.vertices.push_back(point(ring, segment + 1));
      buffers.vertices.push_back(point(ring + 1, segment + 1));
      if (ring < kRings - 1) buffers.vertices.push_back(point(ring + 1, segment));
      // The outward normal through the face's centre, and the plane through its first vertex.
      const BspVertex centre = point(ring, segment);
      const double theta = std::numbers::pi * (ring + 0.5) / kRings;
      const double phi = 2 * std::numbers::pi * (segment + 0.5) / kSegments;
      BspPolygon polygon;
      polygon.planar = true;
      polygon.normal = {static_cast<float>(std::sin(theta) * std::cos(phi)),
                        static_cast<float>(std::cos(theta)),
                        static_cast<float>(std::sin(theta) * std::sin(phi))};
      polygon.offset = -(polygon.normal[0] * centre.x + polygon.normal[1] * centre.y +
                         polygon.normal[2] * centre.z);
      polygon.first = first;
      polygon.count = static_cast<std::uint32_t>(buffers.vertices.size()) - first;
      buffers.polygons.push_back(polygon);
    }
  }
  return buffers;
}

void BM_BspClosedShell(benchmark::State& state) {
  const BspBuffers shell = closed_shell();
  BspBuffers buffers;
  std::vector<std::uint32_t> out;
  for (auto _ : state) {
    buffers.vertices = shell.vertices;
    buffers.polygons = shell.polygons;
    std::vector<std::uint32_t> all(shell.polygons.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint32_t>(i);
    out.clear();
    build_bsp(buffers, std::move(all), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(shell.polygons.size()));
}
BENCHMARK(BM_BspClosedShell)->Unit(benchmark::kMillisecond);

}  // namespace
