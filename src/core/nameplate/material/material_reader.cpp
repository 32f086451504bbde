/*
 * Drives the reading of one material from its JSON document to a lowered graph. The stages run in
 * a fixed order and hand nodes to each other through context.nodes, where a node's index is its
 * identity. After the stages that can push errors, the report is compared with the count taken at
 * entry, and a new error ends the run. The node and id tables are emptied before and after the
 * run, so one context can serve several calls.
 */
#include "nameplate/material/material_reader.hpp"

#include <algorithm>

#include "nameplate/material/material_lowering.hpp"
#include "nameplate/material/material_typing.hpp"

namespace brisklume {

namespace {

std::optional<MaterialGraph> read_stages(MaterialContext& context, JsonValue document) {
  const std::optional<MaterialObject> object = read_material_object(context, document);
  if (!object) return std::nullopt;
  const std::vector<NodeObject> kept =
      object->nodes ? read_material_nodes(context, *object->nodes) : std::vector<NodeObject>();
  // Checked here because settings and node problems should be reported together, while linking
  // needs every node to be sound.
  if (context.has_new_error()) return std::nullopt;
  link_material_nodes(context, kept);
  if (context.has_new_error()) return std::nullopt;
  const std::optional<std::vector<std::uint32_t>> order = order_material_nodes(context);
  if (!order) return std::nullopt;
  type_material_nodes(context, *order);
  if (context.has_new_error()) return std::nullopt;

  const auto is_output = [](const MaterialNode& node) { return node.kind == kOutputNodeKind; };
  const auto outputs = std::count_if(context.nodes.begin(), context.nodes.end(), is_output);
  // Counted rather than just found, so that both none and two are refused and the issue can say
  // how many there were.
  if (outputs != 1) {
    push_issue(context.report,
               with_value_detail(material_issue(IssueCode::material_outputs, context.file, "nodes"),
                                 "count", static_cast<double>(outputs)));
    return std::nullopt;
  }
  const auto output = std::find_if(context.nodes.begin(), context.nodes.end(), is_output);
  return lower_material_graph(context, static_cast<std::uint32_t>(output - context.nodes.begin()),
                              object->settings);
}

}  // namespace

std::optional<MaterialGraph> read_material(MaterialContext& context, JsonValue document) {
  // Must be set before the first stage, as has_new_error measures against it.
  context.errors_at_entry = context.report.plain_error_count();
  context.nodes.clear();
  context.ids.clear();
  std::optional<MaterialGraph> graph = read_stages(context, document);
  context.nodes.clear();
  context.ids.clear();
  // Catches errors pushed while a stage still returned a graph.
  if (context.has_new_error()) return std::nullopt;
  return graph;
}

}  // namespace brisklume
