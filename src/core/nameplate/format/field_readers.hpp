#pragma once
// The member readers every nameplate format reader shares. None of them stops reading: a bad
// member becomes one error issue at that member and the caller goes on with the default. A
// missing member is never a problem here; a caller that needs one checks for it itself.
//
//   const std::int64_t width = read_bounded_int(context, object, "minWidth", location,
//                                               IssueCode::layer, 0, 256, 0);
//
// `location` is the object's location; the issue points at the member below it. Callers narrow
// the result to the width of their field, which their bounds keep it within.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "issues/issue.hpp"
#include "issues/lazy_location.hpp"
#include "json/json_value.hpp"
#include "nameplate/format/load_context.hpp"

namespace brisklume {

// An integer written without fraction or exponent that fits 64 signed bits and lies in
// [min, max]; else the default (which need not lie in the range), after an error with the
// details "min", "max" and, when the member was such an integer, "value".
std::int64_t read_bounded_int(NameplateLoadContext& context, JsonValue object, std::string_view key,
                              const LazyLocation& location, IssueCode code, std::int64_t min,
                              std::int64_t max, std::int64_t fallback);

// Any JSON number, as the nearest double, when finite and in [min, max]; else the default, after
// an error with "min", "max" and, when the member was a number, "value".
double read_bounded_float(NameplateLoadContext& context, JsonValue object, std::string_view key,
                          const LazyLocation& location, IssueCode code, double min, double max,
                          double fallback);

// Each value as a signed 64-bit integer (an unsigned one above that range is none), or none when
// any value is no such integer; no values give an empty list.
std::optional<std::vector<std::int64_t>> integer_list(JsonValue::Elements values);

// The position of exactly `text` among `names` (at most 256 of them), or none.
std::optional<std::uint8_t> name_index(std::span<const std::string_view> names,
                                       std::string_view text);

// The position among `names` of the text of member `key`: none, silently, when the member is
// absent; none after an error with `code` at the member, with "value" = the text when it is
// text, for anything but one of the names.
std::optional<std::uint8_t> read_choice_member(NameplateLoadContext& context, JsonValue object,
                                               std::string_view key, const LazyLocation& location,
                                               IssueCode code,
                                               std::span<const std::string_view> names);

// An error with `code` at `location` and no details yet, for the caller to fill and push.
Issue new_error_issue(const LazyLocation& location, IssueCode code);

}  // namespace brisklume
