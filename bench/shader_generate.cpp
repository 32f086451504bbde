// Generating a material's fragment shader in each dialect, beside read_material of the same
// material in the same iterations: for the benchmark materials, one dialect should cost less
// than reading the material.
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "../tests/core/nameplate/material_test_bundle.hpp"
#include "in_turns.hpp"
#include "json/json_limited.hpp"
#include "material_documents.hpp"
#include "nameplate/material/glsl/fragment_shader.hpp"
#include "nameplate/material/material_reader.hpp"

namespace {

using namespace brisklume;

// Parsing and a first read happen once up front, so the turns compare generation from a finished
// graph with repeated reads of the already parsed document; JSON parsing is in neither time.
void time_generation(benchmark::State& state, const std::string& text) {
  // The benchmark argument is cast straight to the enum, so the ranges registered below must
  // follow its values.
  const auto dialect = static_cast<ShaderDialect>(state.range(0));
  testing::MaterialBundle bundle;
  const MaterialLookup lookup = bundle.lookup();
  IssueReport parse_report(false);
  const std::optional<JsonDocument> document =
      parse_json_limited(text, "materials/bench.json", parse_report);
  // Stays empty when either parsing or reading fails, so the single check below covers both and
  // also guarantees that document holds a value.
  std::optional<MaterialGraph> graph;
  if (document) {
    IssueReport report(false);
    MaterialContext context("materials/bench.json", lookup, report);
    graph = read_material(context, document->root());
  }
  if (!graph) {
    state.SkipWithError("the material did not read");
    // SkipWithError does not leave the function; without this return the lambdas would dereference
    // an empty graph.
    return;
  }
  std::size_t bytes = 0;
  const bench::TurnTimes times = bench::time_in_turns(
      state, 8,
      [&] {
        // Building the request counts towards the generation time.
        const std::string shader = generate_fragment_shader(build_shader_request(*graph, dialect));
        bytes = shader.size();
        benchmark::DoNotOptimize(shader.data());
      },
      [&] {
        IssueReport report(false);
        MaterialContext context("materials/bench.json", lookup, report);
        benchmark::DoNotOptimize(read_material(context, document->root()));
        bundle.programs.clear();  // Expr nodes append their programs
      });
  state.counters["ops"] = static_cast<double>(graph->ops.size());
  state.counters["shader_bytes"] = static_cast<double>(bytes);
  bench::set_turn_counters(state, times, "generate_us", "read_us");
}

void BM_GenerateSocketMaterial(benchmark::State& state) {
  time_generation(state, bench::material_document());
}
// DenseRange includes both ends: six runs, with arguments 0 to 5.
BENCHMARK(BM_GenerateSocketMaterial)->DenseRange(0, 5);

void BM_GenerateRealisticMaterial(benchmark::State& state) {
  time_generation(state, bench::realistic_document());
}
// The same arguments as above, so the two materials can be compared dialect by dialect.
BENCHMARK(BM_GenerateRealisticMaterial)->DenseRange(0, 5);

}  // namespace
