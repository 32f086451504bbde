// Any bytes read as a nameplate material against a fixed bundle (two palette slots of 4 and 16
// tones, two parameters, one texture, one sprite sheet) through settings, typing, lowering and
// loop analysis: no crash, only error issues with valid UTF-8 paths and details, nodes whose links
// stay in the node list and an order with every node after its feeders, and any graph keeping the
// rules every produced graph keeps. Each stage's
// checks are a function of their own, so that a later stage adds one call.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/core/nameplate/material_graph_check.hpp"
#include "../tests/core/nameplate/material_test_bundle.hpp"
#include "json/json_limited.hpp"
#include "nameplate/material/material_reader.hpp"
#include "nameplate/material/material_typing.hpp"
#include "util/utf8.hpp"

namespace {

using namespace brisklume;

void require(bool condition) {
  if (!condition) std::abort();
}

void check_issues(const IssueReport& report) {
  for (const Issue& issue : report.issues()) {
    require(issue.level == Severity::error);
    require(is_valid_utf8(issue.path));
    for (const IssueName& name : issue.names) require(is_valid_utf8(name.text));
  }
}

// The passes one by one, to look at the nodes they leave.
void check_passes(JsonValue root, const MaterialLookup& lookup) {
  IssueReport report(true);
  MaterialContext context("materials/fuzz.json", lookup, report);
  const std::optional<MaterialObject> object = read_material_object(context, root);
  if (!object || !object->nodes) return;
  const std::vector<NodeObject> kept = read_material_nodes(context, *object->nodes);
  require(kept.size() <= kMaterialMaxNodes && kept.size() == context.nodes.size());
  link_material_nodes(context, kept);
  // At most one implicit source node per kept node.
  require(context.nodes.size() <= 2 * kept.size());
  for (const MaterialNode& node : context.nodes) {
    for (const NodeInput& input : node.inputs) {
      require(!input.linked || input.node < context.nodes.size());
      require(!(input.linked && input.literal));
      require(!input.literal || (input.value.components >= 1 && input.value.components <= 4));
    }
    require(!node.source || *node.source < context.nodes.size());
  }
  const std::optional<std::vector<std::uint32_t>> order = order_material_nodes(context);
  if (order) {
    require(order->size() == context.nodes.size());
    for (std::uint32_t position = 0; position < order->size(); ++position) {
      const MaterialNode& node = context.nodes.at(order->at(position));
      require(node.order == position);
      for (const NodeInput& input : node.inputs) {
        require(!input.linked || context.nodes.at(input.node).order < position);
      }
      require(!node.source || context.nodes.at(*node.source).order < position);
    }
    // Typing gives every typed node a type, and only feeders that are typed feed it.
    type_material_nodes(context, *order);
    for (const MaterialNode& node : context.nodes) {
      if (!node.typed) continue;
      require(node.value_type <= static_cast<std::uint8_t>(ValueType::slot));
      for (const NodeInput& input : node.inputs) {
        require(!input.linked || context.nodes.at(input.node).typed);
      }
    }
  }
  check_issues(report);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  IssueReport parse_report(false);
  const std::optional<JsonDocument> document =
      parse_json_limited(text, "materials/fuzz.json", parse_report);
  if (!document) return 0;
  // A fresh bundle per input: Expr nodes add names and programs to it.
  testing::MaterialBundle bundle;
  const MaterialLookup lookup = bundle.lookup();

  for (const bool keep_all : {false, true}) {
    IssueReport report(keep_all);
    MaterialContext context("materials/fuzz.json", lookup, report);
    const std::optional<MaterialGraph> graph = read_material(context, document->root());
    require(context.nodes.empty() && context.ids.empty());
    require(!graph || !report.has_errors());
    if (graph) {
      require(testing::material_graph_violations(*graph).empty());
      // Every lane of an expression names a program the read compiled.
      for (const MaterialLane& lane : graph->lanes) {
        require(lane.source != static_cast<std::uint8_t>(LaneSource::expression) ||
                lane.expression < bundle.programs.size());
      }
    }
    check_issues(report);
  }
  check_passes(document->root(), lookup);
  return 0;
}
