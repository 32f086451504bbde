#pragma once
// Reading a nameplate material file (a JSON material object) into a MaterialGraph.
//
//   MaterialLookup lookup{palettes, params, texture_names, sprite_sheets};
//   MaterialContext context("materials/glow.json", lookup, report);
//   std::optional<MaterialGraph> graph = read_material(context, document.root());
//
// The steps, each in a file of its own: the material object's settings, the node pass (one
// MaterialNode per element of "nodes"), the link pass (inputs and sources, with a new implicit
// source node for every unconnected socket that has one), the order walk (feeders first; a cycle
// is an error), typing, the output count, and lowering. Every problem becomes an error issue in
// the context's report and reading goes on where it can, but a stage runs only while the report
// holds no error beyond those it held when the call began: one material reports the problems of
// its first failing stage and of the stages before it, and a material with any new error gives
// no graph. Issues pushed before the call stay. At most kMaterialMaxNodes nodes are read;
// walks over nodes use explicit stacks.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "json/json_value.hpp"
#include "nameplate/material/material_context.hpp"
#include "nameplate/material/material_graph.hpp"

namespace brisklume {

// More elements of "nodes" than this and the material is refused unread (material_nodes).
inline constexpr std::size_t kMaterialMaxNodes = 64;
// Each "margins" number is a whole number from 0 to this.
inline constexpr std::uint8_t kMaterialMaxMargin = 32;

std::optional<MaterialGraph> read_material(MaterialContext& context, JsonValue document);

// The stages, for read_material and for the tests and benchmarks that look between them.

// The material object's settings. Gives nothing when the document is no object or "nodes" holds
// too many elements (after its issue); else the settings and the "nodes" array, when it is one.
struct MaterialObject {
  MaterialSettings settings{};
  std::optional<JsonValue> nodes{};
};
std::optional<MaterialObject> read_material_object(MaterialContext& context, JsonValue document);

// A node the node pass kept, with its JSON object for the link pass.
struct NodeObject {
  std::uint32_t node;
  JsonValue object;
};
// Appends a node to context.nodes for every sound element of `nodes` and records its id.
std::vector<NodeObject> read_material_nodes(MaterialContext& context, JsonValue nodes);

// Fills the inputs and sources of the kept nodes, appending implicit source nodes.
void link_material_nodes(MaterialContext& context, std::span<const NodeObject> kept);

// The node indices with every node after the nodes that feed it, and each node's `order` set;
// nothing after material_cycle when the links go round in a loop.
std::optional<std::vector<std::uint32_t>> order_material_nodes(MaterialContext& context);

}  // namespace brisklume
