// The link pass: every socket of every kept node gets its entry from the node's "in" object or
// from the socket's default, and SampleAt and Repeat find their source node.
#include "nameplate/material/material_literal.hpp"
#include "nameplate/material/material_paths.hpp"
#include "nameplate/material/material_reader.hpp"

namespace brisklume {

namespace {

// The index of the node an id names, or nothing after node_link or node_output_link at `pointer`.
std::optional<std::uint32_t> linked_node(MaterialContext& context, std::string_view id,
                                         std::string_view node_id, std::string_view step,
                                         std::string_view key) {
  const std::optional<std::uint32_t> found = context.ids.find(id);
  if (!found) {
    push_issue(context.report, with_name_detail(material_issue(IssueCode::node_link, context.file,
                                                               node_pointer(node_id, step, key)),
                                                "node", id));
    return std::nullopt;
  }
  if (context.nodes.at(*found).kind == kOutputNodeKind) {
    push_material_issue(context, IssueCode::node_output_link, node_pointer(node_id, step, key));
    return std::nullopt;
  }
  return found;
}

// The entry of an unconnected socket, appending its implicit source node when it has one.
NodeInput unconnected_input(MaterialContext& context, const InputSocket& socket,
                            std::string_view node_id) {
  NodeInput input;
  const SocketDefault& fallback = socket.unconnected;
  switch (fallback.form) {
    case DefaultForm::required:
      push_material_issue(context, IssueCode::node_required,
                          node_pointer(node_id, "in", socket.name));
      break;
    case DefaultForm::optional:
      break;
    case DefaultForm::constant:
      input.literal = true;
      input.value = NodeLiteral{fallback.values, fallback.components};
      break;
    case DefaultForm::implicit_source: {
      MaterialNode source;
      const std::string_view kind_name = node_kind_name(fallback.source);
      source.id.reserve(kind_name.size() + 1);
      source.id.push_back('~');
      source.id.append(kind_name);
      source.kind = static_cast<std::uint8_t>(fallback.source);
      input.linked = true;
      input.node = static_cast<std::uint32_t>(context.nodes.size());
      context.nodes.push_back(std::move(source));
      break;
    }
  }
  return input;
}

// The entry of one socket; none (after its issue) for a value that gives no entry.
std::optional<NodeInput> socket_input(MaterialContext& context, const InputSocket& socket,
                                      std::optional<JsonValue> in, std::string_view node_id) {
  const std::optional<JsonValue> value = in ? in->find(socket.name) : std::nullopt;
  if (!value) return unconnected_input(context, socket, node_id);
  NodeInput input;
  input.given = true;
  if (const std::optional<std::string_view> id = value->string_value()) {
    const std::optional<std::uint32_t> node = linked_node(context, *id, node_id, "in", socket.name);
    if (!node) return std::nullopt;
    input.linked = true;
    input.node = *node;
    return input;
  }
  const std::optional<NodeLiteral> literal = read_literal(*value);
  if (!literal) {
    push_material_issue(context, IssueCode::node_literal, node_pointer(node_id, "in", socket.name));
    return std::nullopt;
  }
  input.literal = true;
  input.value = *literal;
  return input;
}

}  // namespace

void link_material_nodes(MaterialContext& context, std::span<const NodeObject> kept) {
  for (const NodeObject& entry : kept) {
    // Copies: implicit source nodes are appended to the node list below.
    const std::uint8_t kind = context.nodes.at(entry.node).kind;
    const std::string id = context.nodes.at(entry.node).id;
    std::optional<JsonValue> in = entry.object.find("in");
    if (in && !in->is_object()) {
      push_material_issue(context, IssueCode::node_input, node_pointer(id, "in"));
      in.reset();
    }
    const std::span<const InputSocket> sockets = node_record_sockets(kind);
    context.nodes.at(entry.node).inputs.reserve(sockets.size());
    for (const InputSocket& socket : sockets) {
      // Looked up again after each socket: an implicit source node may move the list.
      if (std::optional<NodeInput> input = socket_input(context, socket, in, id)) {
        context.nodes.at(entry.node).inputs.push_back(*input);
      }
    }
    if (const std::optional<std::string>& source_id = context.nodes.at(entry.node).source_id) {
      const std::string source_text = *source_id;
      const std::optional<std::uint32_t> source =
          linked_node(context, source_text, id, "set", "source");
      context.nodes.at(entry.node).source = source;
    }
  }
}

}  // namespace brisklume
