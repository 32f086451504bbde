// The order walk: a depth-first walk over all nodes from each node not yet reached, in node-list
// order, feeders (linked inputs in socket order, then the source) before the node. It runs on an
// explicit stack, so that no input can make it recurse deeply.
#include "nameplate/material/material_paths.hpp"
#include "nameplate/material/material_reader.hpp"

namespace brisklume {

namespace {

enum class Visit : std::uint8_t { not_yet, on_path, done };

struct WalkFrame {
  std::uint32_t node;
  std::uint32_t next;  // the next feeder to look at: inputs by position, then the source
};

// The feeder at `position` of `node`, if that position holds one.
std::optional<std::uint32_t> feeder_at(const MaterialNode& node, std::size_t position) {
  if (position < node.inputs.size()) {
    const NodeInput& input = node.inputs[position];
    return input.linked ? std::optional<std::uint32_t>(input.node) : std::nullopt;
  }
  return node.source;
}

}  // namespace

std::optional<std::vector<std::uint32_t>> order_material_nodes(MaterialContext& context) {
  std::vector<MaterialNode>& nodes = context.nodes;
  std::vector<Visit> visits(nodes.size(), Visit::not_yet);
  std::vector<std::uint32_t> order;
  order.reserve(nodes.size());
  std::vector<WalkFrame> stack;
  stack.reserve(nodes.size());
  std::optional<std::uint32_t> cycle;

  for (std::uint32_t start = 0; start < nodes.size() && !cycle; ++start) {
    if (visits[start] != Visit::not_yet) continue;
    visits[start] = Visit::on_path;
    stack.push_back({start, 0});
    while (!stack.empty()) {
      WalkFrame& top = stack.back();
      const MaterialNode& node = nodes.at(top.node);
      std::optional<std::uint32_t> feeder;
      while (!feeder && top.next <= node.inputs.size()) feeder = feeder_at(node, top.next++);
      if (!feeder) {
        visits[top.node] = Visit::done;
        nodes.at(top.node).order = static_cast<std::uint32_t>(order.size());
        order.push_back(top.node);
        stack.pop_back();
        continue;
      }
      const Visit seen = visits.at(*feeder);
      if (seen == Visit::on_path) {
        cycle = *feeder;
        break;
      }
      if (seen == Visit::not_yet) {
        visits[*feeder] = Visit::on_path;
        stack.push_back({*feeder, 0});
      }
    }
  }
  if (cycle) {
    push_material_issue(context, IssueCode::material_cycle, node_pointer(nodes.at(*cycle).id));
    return std::nullopt;
  }
  return order;
}

}  // namespace brisklume
