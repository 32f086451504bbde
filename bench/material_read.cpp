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
    std::string id = "n";
    id += std::to_string(i);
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

// A realistic material of 64 nodes: noise and fbm over the tag's uv, two textures, a shifted
// sample, a repeat over its index, an expression, a parameter, a palette cycle, and a chain of
// arithmetic mixing them into a colour.
std::string realistic_document() {
  std::vector<std::string> nodes = {
      R"({"id":"uv","type":"TagUV"})",
      R"({"id":"n","type":"Noise","in":{"p":"uv"},"set":{"seed":7,"period":[8,8]}})",
      R"({"id":"fb","type":"Fbm","in":{"p":"uv"},"set":{"seed":3,"octaves":3}})",
      R"({"id":"tex","type":"BundleTexture","in":{"uv":"uv"},"set":{"texture":"stars"}})",
      R"({"id":"van","type":"VanillaTexture","set":{"texture":"glint"}})",
      R"({"id":"sh","type":"SampleAt","in":{"offset":[1,0]},"set":{"source":"n"}})",
      R"({"id":"i","type":"RepeatIndex"})",
      R"({"id":"rk","type":"mul","in":{"a":"i","b":0.25}})",
      R"({"id":"rn","type":"add","in":{"a":"rk","b":"n"}})",
      R"({"id":"r","type":"Repeat","set":{"source":"rn","count":3,"reduce":"sum"}})",
      R"({"id":"e","type":"Expr","set":{"expr":"math.sin(q.frame * 3) * 0.5 + 0.5"}})",
      R"({"id":"p","type":"Param","set":{"name":"speed"}})",
      R"({"id":"f","type":"Frame"})",
      R"({"id":"m","type":"mod","in":{"a":"f","b":24}})",
      R"({"id":"cyc","type":"Cycle","in":{"index":"m"},"set":{"slot":"glow"}})",
      R"({"id":"cw","type":"Component","in":{"v":"tex"},"set":{"component":"w"}})",
  };
  const char* const kinds[] = {"add", "mul", "max", "min", "sub", "smoothstep"};
  const char* const others[] = {"sh", "fb", "r", "e", "p", "m", "cw"};
  std::string previous = "n";
  for (int i = 0; nodes.size() < 59; ++i) {
    std::string id = "c";
    id += std::to_string(i);
    const std::string kind = kinds[i % 6];
    const std::string other = others[i % 7];
    std::string in;
    if (kind == "smoothstep") {
      in = R"({"edge0":0,"edge1":")" + other + R"(","x":")" + previous + R"("})";
    } else {
      in = R"({"a":")" + previous + R"(","b":")" + other + R"("})";
    }
    nodes.push_back(R"({"id":")" + id + R"(","type":")" + kind + R"(","in":)" + in + "}");
    previous = id;
  }
  nodes.push_back(R"({"id":"h","type":"Hsv","in":{"h":")" + previous + R"(","s":"e"}})");
  nodes.push_back(R"({"id":"l","type":"Lighten","in":{"color":"h","amount":"cw"}})");
  nodes.push_back(R"({"id":"al","type":"Alpha","in":{"color":"cyc","alpha":"cw"}})");
  nodes.push_back(R"({"id":"mx","type":"mix","in":{"a":"l","b":"al","t":"van"}})");
  nodes.push_back(R"({"id":"out","type":"Output","in":{"color":"mx","coverage":"cw"}})");
  std::string out = R"({"resolution":"pixel","toneHint":["accent[1]"],"nodes":[)";
  for (std::size_t i = 0; i < nodes.size(); ++i) out += (i ? "," : "") + nodes[i];
  return out + "]}";
}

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
      state, material_document(),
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
      state, realistic_document(),
      [](MaterialContext& context, JsonValue root) {
        benchmark::DoNotOptimize(read_material(context, root));
      },
      "read_us");
}
BENCHMARK(BM_MaterialReadBesideParse);

}  // namespace
