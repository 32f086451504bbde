// Reading bundle JSON: documents shaped like the game's geometry, animation, controller and
// particle files (bench/data/, see make_json_documents.py), each read by our bounded reader and,
// in the same iterations, by RapidJSON's DOM with full-precision numbers as the reference; and
// hostile objects whose member merging and lookup must stay far from quadratic.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include "in_turns.hpp"
#include "json/json_limited.hpp"

namespace {

using namespace brisklume;

std::string read_data_file(const char* name) {
  const std::string path = std::string(BRISKLUME_BENCH_DATA_DIR) + "/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::abort();
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool read_ours(const std::string& text) {
  IssueReport report(false);
  std::optional<JsonDocument> doc = parse_json_limited(text, "bench.json", report);
  benchmark::DoNotOptimize(doc);
  return doc.has_value();
}

bool read_reference(const std::string& text) {
  rapidjson::Document doc;
  doc.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
  benchmark::DoNotOptimize(doc);
  return !doc.HasParseError();
}

void BM_ReadBesideRapidJson(benchmark::State& state, const char* file_name) {
  const std::string text = read_data_file(file_name);
  if (!read_ours(text) || !read_reference(text)) {
    state.SkipWithError("the document did not parse");
    return;
  }
  const bench::TurnTimes times = bench::time_in_turns(
      state, 8, [&] { read_ours(text); }, [&] { read_reference(text); });
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["ours_us"] = times.ours_ns / 1000.0;
  state.counters["rapidjson_us"] = times.reference_ns / 1000.0;
  state.counters["ours_MBps"] = static_cast<double>(text.size()) / times.ours_ns * 1000.0;
  state.counters["ratio"] = times.ours_ns / times.reference_ns;
}
BENCHMARK_CAPTURE(BM_ReadBesideRapidJson, geometry, "geometry.json");
BENCHMARK_CAPTURE(BM_ReadBesideRapidJson, animation, "animation.json");
BENCHMARK_CAPTURE(BM_ReadBesideRapidJson, controller, "controller.json");
BENCHMARK_CAPTURE(BM_ReadBesideRapidJson, particle, "particle.json");

void run_parse(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    if (!read_ours(text)) state.SkipWithError("the document did not parse");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}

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
