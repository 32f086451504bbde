#pragma once
// Uniform member access for the readers of bundle JSON: take a string or boolean member, and
// report keys a reader does not know. A member of the wrong type becomes one error with the
// caller's code at the member's location; the reader goes on with nothing or the default.
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "issues/issue_code.hpp"
#include "issues/issue_location.hpp"
#include "issues/issue_report.hpp"
#include "issues/lazy_location.hpp"
#include "json/json_value.hpp"

namespace brisklume {

// In full-report mode only: one unknown_key error (name "key") per member of `object` whose key
// is not one of `allowed`, in member order, at file#parent_pointer.key. Nothing for non-objects.
// The errors are full-report findings (IssueReport::push_full_only).
void check_unknown_keys(IssueReport& report, std::string_view file_name,
                        std::string_view parent_pointer, JsonValue object,
                        std::span<const std::string_view> allowed);
void check_unknown_keys(IssueReport& report, std::string_view file_name,
                        std::string_view parent_pointer, JsonValue object,
                        std::initializer_list<std::string_view> allowed);
// The same below a place spelled only in full-report mode.
void check_unknown_keys(IssueReport& report, const LazyLocation& parent, JsonValue object,
                        std::span<const std::string_view> allowed);
void check_unknown_keys(IssueReport& report, const LazyLocation& parent, JsonValue object,
                        std::initializer_list<std::string_view> allowed);

// Absent (or `object` not an object): nothing, silently. A string: its text. Anything else,
// null included: an error with `code` at child_location(parent, key), and nothing.
std::optional<std::string> get_string_member(IssueReport& report, JsonValue object,
                                             std::string_view key, const LazyLocation& parent,
                                             IssueCode code);

// Absent: `default_value`, silently. A boolean: its value. Anything else: an error with `code`
// at child_location(parent, key), and `default_value`.
bool get_bool_member(IssueReport& report, JsonValue object, std::string_view key,
                     const LazyLocation& parent, IssueCode code, bool default_value);

// A JSON number of any form narrowed to a 32-bit float when the result is finite; nothing for
// other values and for numbers beyond the float range.
std::optional<float> finite_float_value(JsonValue value);

}  // namespace brisklume
