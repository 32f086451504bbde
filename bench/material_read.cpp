// Reading a nameplate material, beside parse_json_limited of the same bytes in the same
// iterations: the material object, node, link and order passes over a document of 64 nodes
// (every kind of socket value: links, literals, defaults, implicit sources, a sampled body),
// which should cost less than the parse before them; and the whole read_material of a realistic
// 64-node material, which should cost at most twice the parse.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../tests/core/nameplate/material_test_bundle.hpp"
#include "in_turns.hpp"
#include "json/json_limited.hpp"
#include "material_documents.hpp"
#include "nameplate/material/material_reader.hpp"

namespace {

using namespace brisklume;

// Times `work` over the parsed `text` beside parse_json_limited of the same bytes, after one
// sound read of it.
template <class Work>
void time_beside_parse(benchmark::State& state, const std::string& text, Work&& work,
                       const char* ours_name) {
  testing::MaterialBundle bundle;
  const MaterialLookup lookup = bundle.lookup();
  IssueReport parse_report(false);
  const std::optional<JsonDocument> document =
      parse_json_limited(text, "materials/bench.json", parse_report);
  if (!document) {
    state.SkipWithError("the document did not parse");
    return;
  }
  {
    IssueReport report(false);
    MaterialContext context("materials/bench.json", lookup, report);
    if (!read_material(context, document->root()) || !report.issues().empty()) {
      const std::string first =
          report.issues().empty() ? std::string("no graph") : report.issues()[0].path;
      state.SkipWithError(("the material has issues: " + first).c_str());
      return;
    }
  }
  const bench::TurnTimes times = bench::time_in_turns(
      state, 8,
      [&] {
        IssueReport report(false);
        MaterialContext context("materials/bench.json", lookup, report);
        work(context, document->root());
        bundle.programs.clear();  // Expr nodes append their programs
      },
      [&] {
        IssueReport report(false);
        benchmark::DoNotOptimize(parse_json_limited(text, "materials/bench.json", report));
      });
  state.counters["bytes"] = static_cast<double>(text.size());
  bench::set_turn_counters(state, times, ours_name, "parse_us");
}

// The material object, node, link and order passes alone.
void BM_MaterialPassesBesideParse(benchmark::State& state) {
  time_beside_parse(
      state, bench::material_document(),
      [](MaterialContext& context, JsonValue root) {
        const std::optional<MaterialObject> object = read_material_object(context, root);
        const std::vector<NodeObject> kept = read_material_nodes(context, *object->nodes);
        link_material_nodes(context, kept);
        benchmark::DoNotOptimize(order_material_nodes(context));
      },
      "passes_us");
}
BENCHMARK(BM_MaterialPassesBesideParse);

// The whole read: settings, typing, lowering and loop analysis.
void BM_MaterialReadBesideParse(benchmark::State& state) {
  time_beside_parse(
      state, bench::realistic_document(),
      [](MaterialContext& context, JsonValue root) {
        benchmark::DoNotOptimize(read_material(context, root));
      },
      "read_us");
}
BENCHMARK(BM_MaterialReadBesideParse);

}  // namespace
