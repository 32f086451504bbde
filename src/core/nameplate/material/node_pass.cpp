// The node pass: one MaterialNode per sound element of "nodes", in order. An element with a
// problem is skipped; every later element is still read.
#include <algorithm>

#include "container/manifest_container.hpp"
#include "issues/issue_location.hpp"
#include "json/json_members.hpp"
#include "nameplate/material/material_paths.hpp"
#include "nameplate/material/material_reader.hpp"
#include "nameplate/material/node_settings_reader.hpp"

namespace brisklume {

namespace {

constexpr std::string_view kNodeKeys[] = {"id", "type", "in", "set"};

// The kind byte of a "type" text: a node kind, the output node, or nothing.
std::optional<std::uint8_t> kind_of_type(std::string_view type) {
  if (type == kOutputNodeName) return kOutputNodeKind;
  const std::optional<NodeKind> kind = find_node_kind(type);
  if (!kind) return std::nullopt;
  return static_cast<std::uint8_t>(*kind);
}

// Keep-all only: each key of "in" that names no socket of the kind, a full-report finding.
void check_input_keys(MaterialContext& context, std::string_view id, std::uint8_t kind,
                      JsonValue in) {
  const std::span<const InputSocket> sockets = node_record_sockets(kind);
  for (const JsonMember member : in.members()) {
    const bool known = std::any_of(sockets.begin(), sockets.end(),
                                   [&](const InputSocket& s) { return s.name == member.key; });
    if (known) continue;
    context.report.push_full_only(with_name_detail(
        material_issue(IssueCode::node_input, context.file, node_pointer(id, "in", member.key)),
        "type", node_record_name(kind)));
  }
}

}  // namespace

// Gives each kept node's position in context.nodes together with its JSON element, so that later
// steps can return to the element. The position can differ from the place in the list: with
// context.nodes empty at the start and the second of three elements refused, the first and third
// get 0 and 1.
std::vector<NodeObject> read_material_nodes(MaterialContext& context, JsonValue nodes) {
  std::vector<NodeObject> kept;
  kept.reserve(nodes.size());
  // Room for every node and one implicit source node each, so that linking moves no node.
  context.nodes.reserve(context.nodes.size() + 2 * nodes.size());
  context.ids.reserve(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const JsonValue element = nodes.at(i);
    // No id can be read from such an element, so the issue is located by list position instead.
    if (!element.is_object()) {
      push_material_issue(context, IssueCode::node_id,
                          element_location({context.file, "nodes"}, i).pointer);
      continue;
    }
    const std::optional<JsonValue> id_value = element.find("id");
    // An absent id and one that is not text both end up as nothing here, and the issue then
    // carries an empty name.
    const std::optional<std::string_view> id =
        id_value ? id_value->string_value() : std::optional<std::string_view>();
    if (!id || !is_valid_bundle_id(*id)) {
      push_issue(context.report,
                 with_name_detail(material_issue(IssueCode::node_id, context.file, "nodes"), "node",
                                  id.value_or("")));
      continue;
    }
    // Runs before the duplicate and type checks, so the unknown keys of an element refused by
    // those are still reported.
    if (context.report.keep_all()) {
      check_unknown_keys(context.report, context.file, node_pointer(*id), element, kNodeKeys);
    }
    const std::uint64_t id_hash = NodeIds::hash(*id);
    // This pass adds an id only once the type has been accepted. If a first "a" has an unknown
    // type and a second "a" is sound, the second is kept and is no duplicate.
    if (context.ids.find(*id, id_hash)) {
      push_material_issue(context, IssueCode::node_duplicate, node_pointer(*id));
      continue;
    }
    const std::optional<JsonValue> type_value = element.find("type");
    const std::optional<std::string_view> type =
        type_value ? type_value->string_value() : std::optional<std::string_view>();
    const std::optional<std::uint8_t> kind = type ? kind_of_type(*type) : std::nullopt;
    if (!kind) {
      push_issue(context.report, with_name_detail(material_issue(IssueCode::node_type, context.file,
                                                                 node_pointer(*id, "type")),
                                                  "type", type.value_or("")));
      continue;
    }
    const std::optional<JsonValue> in = element.find("in");
    if (context.report.keep_all() && in && in->is_object()) {
      check_input_keys(context, *id, *kind, *in);
    }

    // Taken before the new node is appended, so the size is the position that node will get.
    const auto index = static_cast<std::uint32_t>(context.nodes.size());
    // This reference is used until the settings are read; the reserve above is what keeps appends
    // within that room from moving the node.
    MaterialNode& node = context.nodes.emplace_back();
    node.id = std::string(*id);
    node.kind = *kind;
    std::optional<JsonValue> set = element.find("set");
    if (set && !set->is_object()) {
      push_material_issue(context, IssueCode::node_setting, node_pointer(*id, "set"));
      // After its one issue, a malformed "set" counts as absent: optional settings get their
      // defaults and required ones are reported as missing.
      set.reset();
    }
    read_node_settings(context, node, set);
    // Settings issues do not drop the node. It keeps its id and its place, so a later element with
    // the same id is still a duplicate.
    context.ids.add(*id, id_hash, index);
    kept.push_back({index, element});
  }
  return kept;
}

}  // namespace brisklume
