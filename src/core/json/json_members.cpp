/*
 * Reads single members of bundle objects and records what does not fit. The getters tell an absent
 * member, which is silent, from one of the wrong type, which becomes an error at the member's
 * path. The unknown-key checks all end in the first overload, which does nothing unless the full
 * report is on.
 */
#include "json/json_members.hpp"

#include <algorithm>
#include <cmath>

#include "util/float_math.hpp"

namespace brisklume {

namespace {

void push_wrong_type(IssueReport& report, std::string_view key, const LazyLocation& parent,
                     IssueCode code) {
  // The path is spelled here, on the failing branch, so a member that reads well costs no string
  // for its location.
  push_issue(report, new_issue(code, Severity::error, parent.member(key).path()));
}

}  // namespace

void check_unknown_keys(IssueReport& report, std::string_view file_name,
                        std::string_view parent_pointer, JsonValue object,
                        std::span<const std::string_view> allowed) {
  if (!report.keep_all()) return;
  const IssueLocation parent{std::string(file_name), std::string(parent_pointer)};
  for (const JsonMember member : object.members()) {
    // A linear search per member, meant for short lists of allowed keys.
    if (std::find(allowed.begin(), allowed.end(), member.key) != allowed.end()) continue;
    // Counted apart from plain errors, so an unknown key cannot change a decision a reader bases
    // on plain_error_count().
    report.push_full_only(with_name_detail(new_issue(IssueCode::unknown_key, Severity::error,
                                                     path_text(child_location(parent, member.key))),
                                           "key", member.key));
  }
}

void check_unknown_keys(IssueReport& report, std::string_view file_name,
                        std::string_view parent_pointer, JsonValue object,
                        std::initializer_list<std::string_view> allowed) {
  // The span only points into the braced list's array, which lives until the caller's call
  // expression ends; it must not be stored.
  check_unknown_keys(report, file_name, parent_pointer, object,
                     std::span<const std::string_view>(allowed.begin(), allowed.size()));
}

void check_unknown_keys(IssueReport& report, const LazyLocation& parent, JsonValue object,
                        std::span<const std::string_view> allowed) {
  // Repeats the test of the overload below it, because spelling the parent builds two strings that
  // a plain report would throw away.
  if (!report.keep_all()) return;
  const IssueLocation spelled = parent.spelled();
  check_unknown_keys(report, spelled.file_name, spelled.pointer, object, allowed);
}

void check_unknown_keys(IssueReport& report, const LazyLocation& parent, JsonValue object,
                        std::initializer_list<std::string_view> allowed) {
  check_unknown_keys(report, parent, object,
                     std::span<const std::string_view>(allowed.begin(), allowed.size()));
}

std::optional<std::string> get_string_member(IssueReport& report, JsonValue object,
                                             std::string_view key, const LazyLocation& parent,
                                             IssueCode code) {
  const std::optional<JsonValue> value = object.find(key);
  // Absence and JSON null differ: null is a value that was found, has no string, and so gets the
  // error.
  if (!value) return std::nullopt;
  if (const std::optional<std::string_view> text = value->string_value()) {
    return std::string(*text);
  }
  push_wrong_type(report, key, parent, code);
  return std::nullopt;
}

bool get_bool_member(IssueReport& report, JsonValue object, std::string_view key,
                     const LazyLocation& parent, IssueCode code, bool default_value) {
  const std::optional<JsonValue> value = object.find(key);
  if (!value) return default_value;
  // Tests whether a boolean is there, not whether it is true: a member set to false returns false
  // even when the default is true.
  if (const std::optional<bool> flag = value->bool_value()) return *flag;
  push_wrong_type(report, key, parent, code);
  return default_value;
}

std::optional<float> finite_float_value(JsonValue value) {
  const std::optional<double> number = value.number_value();
  if (!number) return std::nullopt;
  const float narrowed = narrow_to_float(*number);
  // Checked after narrowing, since a finite double can exceed the float range: 1e39 is a valid
  // double, but the largest float is about 3.4e38.
  if (!std::isfinite(narrowed)) return std::nullopt;
  return narrowed;
}

}  // namespace brisklume
