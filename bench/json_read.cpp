// Reading bundle JSON: documents shaped like the game's geometry, animation, controller and
// particle files (bench/data/, see make_json_documents.py), each read by our bounded reader and,
// in the same iterations, by RapidJSON's DOM with full-precision numbers as the reference; and
// hostile objects whose member merging and lookup must stay far from quadratic.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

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

// Ours and the reference take turns in short rounds, so that a busy neighbour on the machine
// slows both alike while each still reads with its own memory warm, as in a run of its own. The
// counters give the time of each per document and their ratio.
void BM_ReadBesideRapidJson(benchmark::State& state, const char* file_name) {
  constexpr int kReadsPerTurn = 8;
  const std::string text = read_data_file(file_name);
  if (!read_ours(text) || !read_reference(text)) {
    state.SkipWithError("the document did not parse");
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration ours{};
  Clock::duration reference{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kReadsPerTurn; ++i) read_ours(text);
    const Clock::time_point middle = Clock::now();
    for (int i = 0; i < kReadsPerTurn; ++i) read_reference(text);
    ours += middle - start;
    reference += Clock::now() - middle;
  }
  const double reads = static_cast<double>(state.iterations()) * kReadsPerTurn;
  const auto ours_ns = static_cast<double>(std::chrono::nanoseconds(ours).count()) / reads;
  const auto reference_ns =
      static_cast<double>(std::chrono::nanoseconds(reference).count()) / reads;
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["ours_us"] = ours_ns / 1000.0;
  state.counters["rapidjson_us"] = reference_ns / 1000.0;
  state.counters["ours_MBps"] = static_cast<double>(text.size()) / ours_ns * 1000.0;
  state.counters["ratio"] = ours_ns / reference_ns;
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
