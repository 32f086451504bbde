#pragma once
// Reading one node's "set" object into the settings fields of its MaterialNode. Every refused
// setting is one error at nodes.<id>.set.<key>, and the field keeps its default.
//
// So far only what linking and ordering need is read: the "source" of SampleAt and Repeat. The
// other kinds' settings, and the check for keys a kind does not read, come with the typing and
// lowering of the graph.
#include <optional>
#include <string>
#include <string_view>

#include "json/json_value.hpp"
#include "nameplate/material/material_context.hpp"

namespace brisklume {

class NodeSettingsReader {
 public:
  // `set` is the node's "set" object, nothing when absent or not an object (read as empty).
  NodeSettingsReader(MaterialContext& context, std::string_view node_id,
                     std::optional<JsonValue> set)
      : context_(context), node_id_(node_id), set_(set) {}

  // The value of `key`, or nothing when absent.
  std::optional<JsonValue> mark_setting_used(std::string_view key);
  // Absent: nothing. A text: a copy. Anything else: node_setting, and nothing.
  std::optional<std::string> read_text_setting(std::string_view key);
  // As read_text_setting, except that absent is node_required.
  std::optional<std::string> read_required_text_setting(std::string_view key);

 private:
  void push_at(IssueCode code, std::string_view key);

  MaterialContext& context_;
  std::string_view node_id_;
  std::optional<JsonValue> set_;
};

// Reads the settings of `node` (its kind and id already read) from `set`.
void read_node_settings(MaterialContext& context, MaterialNode& node, std::optional<JsonValue> set);

}  // namespace brisklume
