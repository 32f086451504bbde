#include "nameplate/material/node_settings_reader.hpp"

#include "nameplate/material/material_paths.hpp"

namespace brisklume {

std::optional<JsonValue> NodeSettingsReader::mark_setting_used(std::string_view key) {
  return set_ ? set_->find(key) : std::nullopt;
}

std::optional<std::string> NodeSettingsReader::read_text_setting(std::string_view key) {
  const std::optional<JsonValue> value = mark_setting_used(key);
  if (!value) return std::nullopt;
  if (const std::optional<std::string_view> text = value->string_value()) {
    return std::string(*text);
  }
  push_at(IssueCode::node_setting, key);
  return std::nullopt;
}

std::optional<std::string> NodeSettingsReader::read_required_text_setting(std::string_view key) {
  if (!mark_setting_used(key)) {
    push_at(IssueCode::node_required, key);
    return std::nullopt;
  }
  return read_text_setting(key);
}

void NodeSettingsReader::push_at(IssueCode code, std::string_view key) {
  push_material_issue(context_, code, node_pointer(node_id_, "set", key));
}

void read_node_settings(MaterialContext& context, MaterialNode& node,
                        std::optional<JsonValue> set) {
  NodeSettingsReader reader(context, node.id, set);
  const auto kind = static_cast<NodeKind>(node.kind);
  if (kind == NodeKind::SampleAt || kind == NodeKind::Repeat) {
    node.source_id = reader.read_required_text_setting("source");
  }
}

}  // namespace brisklume
