#pragma once
// Reading one node's "set" object into the settings fields of its MaterialNode. Every refused
// setting is one error at nodes.<id>.set.<key>, and the field keeps its default; reading goes on
// with the next setting. A kind reads its settings in the order of its settings table, with the
// bounds and defaults written there; in keep-all mode every key the kind did not ask for is an
// error of its own.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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

  // Records `key` as asked for and gives its value, or nothing when absent.
  std::optional<JsonValue> mark_setting_used(std::string_view key);
  // Absent: nothing. A text: a copy. Anything else: node_setting, and nothing.
  std::optional<std::string> read_text_setting(std::string_view key);
  // As read_text_setting, except that absent is node_required.
  std::optional<std::string> read_required_text_setting(std::string_view key);
  // Absent: `fallback`. A whole number within [min, max]: it. Anything else: node_setting with
  // "min" and "max", and `fallback`.
  std::int64_t read_int_setting(std::string_view key, std::int64_t min, std::int64_t max,
                                std::int64_t fallback);
  // The same for an array of exactly two whole numbers.
  std::array<std::int64_t, 2> read_pair_setting(std::string_view key, std::int64_t min,
                                                std::int64_t max,
                                                std::array<std::int64_t, 2> fallback);
  // Absent: `fallback`. One of `choices` exactly: its index. Another text: node_setting with the
  // name detail "value". Anything else: node_setting without details. Both give `fallback`.
  std::size_t read_choice_setting(std::string_view key, std::span<const std::string_view> choices,
                                  std::size_t fallback);

  // Keep-all only: node_setting at each key of the "set" object that was never asked for, a
  // full-report finding.
  void check_unasked_keys();

  // nodes.<id>.set.<key>
  std::string setting_pointer(std::string_view key) const;
  // An error with `code` at setting_pointer(key), no details, not pushed.
  Issue setting_issue(IssueCode code, std::string_view key) const;
  void push_at(IssueCode code, std::string_view key);
  MaterialContext& context() { return context_; }

 private:
  // No kind asks for more keys than this.
  static constexpr std::size_t kMaxAsked = 4;

  MaterialContext& context_;
  std::string_view node_id_;
  std::optional<JsonValue> set_;
  std::array<std::string_view, kMaxAsked> asked_{};
  std::size_t asked_count_ = 0;
};

// Reads the settings of `node` (its kind and id already read) from `set`.
void read_node_settings(MaterialContext& context, MaterialNode& node, std::optional<JsonValue> set);

}  // namespace brisklume
