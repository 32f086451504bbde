// Reading bundle JSON: a realistic ~200 KiB Bedrock-geometry-like document, and hostile objects
// whose member merging and lookup must stay far from quadratic.
#include <cmath>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "json/json_limited.hpp"
#include "util/float_text.hpp"
#include "util/hash.hpp"

namespace {

using namespace brisklume;

// Deterministic pseudo-random model numbers: pixels with a quarter-pixel grid, like real models.
double model_number(std::uint64_t& state, double range) {
  const auto steps = static_cast<double>(splitmix64_next(state) % 1000);
  return (steps / 1000.0 - 0.5) * range;
}

void append_vector(std::string& out, std::uint64_t& state, double range) {
  out += '[';
  for (int i = 0; i < 3; ++i) {
    if (i > 0) out += ", ";
    append_float_text(out, std::round(model_number(state, range) * 4.0) / 4.0);
  }
  out += ']';
}

std::string geometry_document(std::size_t target_bytes) {
  std::uint64_t state = 0x5eed;
  std::string out =
      "{\n  \"format_version\": \"1.12.0\",\n  \"minecraft:geometry\": [\n    {\n"
      "      \"description\": {\"identifier\": \"geometry.bench_pet\", \"texture_width\": 128, "
      "\"texture_height\": 128, \"visible_bounds_width\": 4, \"visible_bounds_height\": 3.5, "
      "\"visible_bounds_offset\": [0, 1.75, 0]},\n      \"bones\": [\n";
  for (int bone = 0; out.size() < target_bytes - 400; ++bone) {
    if (bone > 0) out += ",\n";
    out += "        {\"name\": \"bone_" + std::to_string(bone) + "\"";
    if (bone > 0) out += ", \"parent\": \"bone_" + std::to_string(bone / 4) + "\"";
    out += ", \"pivot\": ";
    append_vector(out, state, 32);
    out += ", \"rotation\": ";
    append_vector(out, state, 90);
    out += ",\n         \"cubes\": [";
    for (int cube = 0; cube < 3; ++cube) {
      out += cube > 0 ? ",\n           " : "\n           ";
      out += "{\"origin\": ";
      append_vector(out, state, 32);
      out += ", \"size\": ";
      append_vector(out, state, 16);
      out += ", \"inflate\": 0.25, \"uv\": {\"north\": {\"uv\": [" + std::to_string(cube * 8) +
             ", 16], \"uv_size\": [8, 8]}, \"south\": {\"uv\": [" + std::to_string(cube * 8 + 8) +
             ", 16], \"uv_size\": [-8, 8], \"material_instance\": \"emissive\"}}}";
    }
    out += "],\n         \"locators\": {\"tip_" + std::to_string(bone) + "\": ";
    append_vector(out, state, 16);
    out += "}}";
  }
  out += "\n      ]\n    }\n  ]\n}\n";
  return out;
}

void run_parse(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    IssueReport report(false);
    std::optional<JsonDocument> doc = parse_json_limited(text, "bench.json", report);
    if (!doc) state.SkipWithError("the document did not parse");
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_ParseGeometry(benchmark::State& state) {
  static const std::string text = geometry_document(200 * 1024);
  run_parse(state, text);
}
BENCHMARK(BM_ParseGeometry);

// As many distinct short members as fit into the size limit.
std::string wide_object(bool all_the_same_key) {
  std::string out = "{";
  for (int i = 0; out.size() < json_max_bytes - 16; ++i) {
    if (i > 0) out += ',';
    out += '"';
    out += all_the_same_key ? std::string("k") : std::to_string(i);
    out += "\":0";
  }
  out += '}';
  return out;
}

void BM_ParseWideObject(benchmark::State& state) {
  static const std::string text = wide_object(false);
  run_parse(state, text);
}
BENCHMARK(BM_ParseWideObject);

void BM_ParseRepeatedKeyObject(benchmark::State& state) {
  static const std::string text = wide_object(true);
  run_parse(state, text);
}
BENCHMARK(BM_ParseRepeatedKeyObject);

// A reader that looks every member up again by its key: n binary searches, not n scans.
void BM_LookUpEveryMemberOfWideObject(benchmark::State& state) {
  static const std::string text = wide_object(false);
  IssueReport report(false);
  const std::optional<JsonDocument> doc = parse_json_limited(text, "bench.json", report);
  const JsonValue root = doc->root();
  for (auto _ : state) {
    std::size_t found = 0;
    for (const JsonMember member : root.members()) found += root.find(member.key).has_value();
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(root.size()));
}
BENCHMARK(BM_LookUpEveryMemberOfWideObject);

}  // namespace
