// Reading a nameplate material: the material object, node, link and order passes over a document
// of 64 nodes (every kind of socket value: links, literals, defaults, implicit sources, a
// sampled body), beside parse_json_limited of the same bytes in the same iterations. The passes
// should cost less than the parse that comes before them.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../tests/core/nameplate/material_test_bundle.hpp"
#include "in_turns.hpp"
#include "json/json_limited.hpp"
#include "nameplate/material/material_reader.hpp"

namespace {

using namespace brisklume;

// 64 nodes: a chain of arithmetic over patterns and textures, ending in one output.
std::string material_document() {
  std::vector<std::string> nodes = {
      R"({"id":"uv","type":"TagUV"})",
      R"({"id":"tone","type":"Slot","set":{"slot":"glow[3]"}})",
      R"({"id":"grad","type":"Gradient","in":{"to":[1,1]}})",
      R"({"id":"noise","type":"Noise","in":{"p":"uv"},"set":{"seed":7,"period":[8,8]}})",
      R"({"id":"tex","type":"BundleTexture","set":{"texture":"stars"}})",
      R"({"id":"shift","type":"SampleAt","in":{"offset":[1,0]},"set":{"source":"tex"}})",
  };
  const char* const kinds[] = {"add", "mul", "mix", "max", "smoothstep", "sub"};
  std::string previous = "noise";
  for (int i = 0; nodes.size() < 63; ++i) {
    const std::string id = "n" + std::to_string(i);
    const std::string kind = kinds[i % 6];
    std::string in;
    if (kind == "mix") {
      in = R"({"a":")" + previous + R"(","b":"grad","t":0.25})";
    } else if (kind == "smoothstep") {
      in = R"({"edge0":0,"edge1":[1,1,1,1],"x":")" + previous + R"("})";
    } else {
      in = R"({"a":")" + previous + R"(","b":)" + (i % 4 == 0 ? R"("shift")" : "0.5") + "}";
    }
    nodes.push_back(R"({"id":")" + id + R"(","type":")" + kind + R"(","in":)" + in + "}");
    previous = id;
  }
  nodes.push_back(R"({"id":"out","type":"Output","in":{"color":")" + previous +
                  R"(","coverage":1}})");
  std::string out = R"({"resolution":"pixel","margins":[1,1,1,1],"toneHint":["accent[2]"],)"
                    R"("nodes":[)";
  for (std::size_t i = 0; i < nodes.size(); ++i) out += (i ? "," : "") + nodes[i];
  return out + "]}";
}

void BM_MaterialPassesBesideParse(benchmark::State& state) {
  const std::string text = material_document();
  const testing::MaterialBundle bundle;
  const MaterialLookup lookup = bundle.lookup();
  IssueReport parse_report(false);
  const std::optional<JsonDocument> document =
      parse_json_limited(text, "materials/bench.json", parse_report);
  if (!document) {
    state.SkipWithError("the document did not parse");
    return;
  }
  // One sound read first: no issue, so every pass runs.
  {
    IssueReport report(false);
    MaterialContext context("materials/bench.json", lookup, report);
    (void)read_material(context, document->root());
    if (!report.issues().empty()) {
      state.SkipWithError("the material has issues");
      return;
    }
  }
  const bench::TurnTimes times = bench::time_in_turns(
      state, 8,
      [&] {
        IssueReport report(false);
        MaterialContext context("materials/bench.json", lookup, report);
        benchmark::DoNotOptimize(read_material(context, document->root()));
      },
      [&] {
        IssueReport report(false);
        benchmark::DoNotOptimize(parse_json_limited(text, "materials/bench.json", report));
      });
  state.counters["bytes"] = static_cast<double>(text.size());
  bench::set_turn_counters(state, times, "passes_us", "parse_us");
}
BENCHMARK(BM_MaterialPassesBesideParse);

}  // namespace
