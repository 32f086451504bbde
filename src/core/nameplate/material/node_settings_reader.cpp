/*
 * Looks up settings in a node's "set" object, checks their form and returns the value or, where
 * one is given, the caller's fallback, pushing an issue on refusal. Each lookup passes through
 * mark_setting_used, which records the key; check_unasked_keys later compares the object's members
 * with that record, so it must run after the last setting is read. The node id and the recorded
 * keys are held as views, and their text must outlive the reader.
 */
#include "nameplate/material/node_settings_reader.hpp"

#include <algorithm>
#include <cmath>

#include "issues/issue_location.hpp"
#include "nameplate/material/material_paths.hpp"

namespace brisklume {

namespace {

// A whole number within [min, max] (2.0 counts as whole), or nothing.
std::optional<std::int64_t> whole_number_in(JsonValue value, std::int64_t min, std::int64_t max) {
  const std::optional<double> number = value.number_value();
  // The range is tested before the cast because converting a double that does not fit the integer
  // type is undefined. With bounds 0 to 8, 2.0 gives 2, while 2.5 and 9 give nothing.
  if (!number || !std::isfinite(*number) || *number != std::floor(*number) ||
      *number < static_cast<double>(min) || *number > static_cast<double>(max)) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(*number);
}

}  // namespace

std::optional<JsonValue> NodeSettingsReader::mark_setting_used(std::string_view key) {
  const auto asked = asked_.begin() + static_cast<std::ptrdiff_t>(asked_count_);
  // Only the filled part of the array is searched, and a repeated key takes no second place. Once
  // the array is full, a further key is still looked up but not recorded, and check_unasked_keys
  // would report it; kMaxAsked must therefore cover the kind with the most settings.
  if (std::find(asked_.begin(), asked, key) == asked && asked_count_ < kMaxAsked) {
    asked_[asked_count_++] = key;
  }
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
  // Separates absent from malformed: a missing key is reported here, a value that is not text by
  // read_text_setting, so one setting never gets both issues.
  if (!mark_setting_used(key)) {
    push_at(IssueCode::node_required, key);
    return std::nullopt;
  }
  return read_text_setting(key);
}

std::int64_t NodeSettingsReader::read_int_setting(std::string_view key, std::int64_t min,
                                                  std::int64_t max, std::int64_t fallback) {
  const std::optional<JsonValue> value = mark_setting_used(key);
  if (!value) return fallback;
  if (const std::optional<std::int64_t> number = whole_number_in(*value, min, max)) return *number;
  push_issue(context_.report,
             with_value_detail(with_value_detail(setting_issue(IssueCode::node_setting, key), "min",
                                                 static_cast<double>(min)),
                               "max", static_cast<double>(max)));
  return fallback;
}

std::array<std::int64_t, 2> NodeSettingsReader::read_pair_setting(
    std::string_view key, std::int64_t min, std::int64_t max,
    std::array<std::int64_t, 2> fallback) {
  const std::optional<JsonValue> value = mark_setting_used(key);
  if (!value) return fallback;
  if (value->is_array() && value->size() == 2) {
    const std::optional<std::int64_t> first = whole_number_in(value->at(0), min, max);
    const std::optional<std::int64_t> second = whole_number_in(value->at(1), min, max);
    // Both numbers must pass or neither is used. With bounds 0 to 8, [3, 2.5] gives the whole
    // fallback pair, not 3 with a default second value.
    if (first && second) return {*first, *second};
  }
  push_issue(context_.report,
             with_value_detail(with_value_detail(setting_issue(IssueCode::node_setting, key), "min",
                                                 static_cast<double>(min)),
                               "max", static_cast<double>(max)));
  return fallback;
}

std::size_t NodeSettingsReader::read_choice_setting(std::string_view key,
                                                    std::span<const std::string_view> choices,
                                                    std::size_t fallback) {
  const std::optional<std::string> text = read_text_setting(key);
  // Nothing here means absent or not text. The second case has already been reported, so the
  // fallback is returned without another issue.
  if (!text) return fallback;
  const auto found = std::find(choices.begin(), choices.end(), *text);
  // The first equal entry counts, and the comparison is case-sensitive.
  if (found != choices.end()) return static_cast<std::size_t>(found - choices.begin());
  push_issue(context_.report,
             with_name_detail(setting_issue(IssueCode::node_setting, key), "value", *text));
  return fallback;
}

void NodeSettingsReader::check_unasked_keys() {
  if (!set_) return;
  const auto asked = asked_.begin() + static_cast<std::ptrdiff_t>(asked_count_);
  for (const JsonMember member : set_->members()) {
    // Member keys are compared with the recorded ones whether or not their values were accepted,
    // so a refused setting is not reported again as unasked.
    if (std::find(asked_.begin(), asked, member.key) == asked) {
      context_.report.push_full_only(setting_issue(IssueCode::node_setting, member.key));
    }
  }
}

std::string NodeSettingsReader::setting_pointer(std::string_view key) const {
  return child_key_path(node_pointer(node_id_, "set"), key);
}

Issue NodeSettingsReader::setting_issue(IssueCode code, std::string_view key) const {
  return material_issue(code, context_.file, setting_pointer(key));
}

void NodeSettingsReader::push_at(IssueCode code, std::string_view key) {
  push_issue(context_.report, setting_issue(code, key));
}

}  // namespace brisklume
