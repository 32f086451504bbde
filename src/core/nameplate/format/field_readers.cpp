/*
 * Reads single members of a JSON object into numbers and choices. The member readers share one
 * path: an absent member silently gives the fallback or none, a good one gives its value, and
 * anything else pushes one error at the member's own location before giving the fallback or none.
 * integer_list and name_index report nothing and leave that to their caller.
 */
#include "nameplate/format/field_readers.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace brisklume {

namespace {

void push_bounds_issue(NameplateLoadContext& context, std::string_view key,
                       const LazyLocation& location, IssueCode code, double min, double max,
                       std::optional<double> value) {
  Issue issue = with_value_detail(
      with_value_detail(new_error_issue(location.member(key), code), "min", min), "max", max);
  if (value) issue = with_value_detail(std::move(issue), "value", *value);
  push_issue(context.report(), std::move(issue));
}

}  // namespace

std::int64_t read_bounded_int(NameplateLoadContext& context, JsonValue object, std::string_view key,
                              const LazyLocation& location, IssueCode code, std::int64_t min,
                              std::int64_t max, std::int64_t fallback) {
  const std::optional<JsonValue> member = object.find(key);
  if (!member) return fallback;
  const std::optional<std::int64_t> value = member->i64_value();
  // Both bounds are inclusive: with 1 to 8, an 8 is returned, while a 9 gives the fallback and an
  // issue with min 1, max 8 and value 9.
  if (value && *value >= min && *value <= max) return *value;
  // The comparison above was made in 64-bit integers. The doubles serve only the issue's details,
  // where a number past 2^53 may be rounded.
  std::optional<double> shown;
  if (value) shown = static_cast<double>(*value);
  push_bounds_issue(context, key, location, code, static_cast<double>(min),
                    static_cast<double>(max), shown);
  return fallback;
}

double read_bounded_float(NameplateLoadContext& context, JsonValue object, std::string_view key,
                          const LazyLocation& location, IssueCode code, double min, double max,
                          double fallback) {
  const std::optional<JsonValue> member = object.find(key);
  if (!member) return fallback;
  const std::optional<double> value = member->number_value();
  // A NaN fails the comparisons anyway; the finite test matters when a caller passes an infinite
  // bound, which an infinity would otherwise meet.
  if (value && std::isfinite(*value) && *value >= min && *value <= max) return *value;
  push_bounds_issue(context, key, location, code, min, max, value);
  return fallback;
}

std::optional<std::vector<std::int64_t>> integer_list(JsonValue::Elements values) {
  std::vector<std::int64_t> list;
  list.reserve(values.size());
  for (const JsonValue value : values) {
    const std::optional<std::int64_t> integer = value.i64_value();
    // One bad value gives up the whole list, so a caller never gets a shorter one whose positions
    // have shifted.
    if (!integer) return std::nullopt;
    list.push_back(*integer);
  }
  return list;
}

std::optional<std::uint8_t> name_index(std::span<const std::string_view> names,
                                       std::string_view text) {
  const auto found = std::find(names.begin(), names.end(), text);
  if (found == names.end()) return std::nullopt;
  // The limit of 256 names comes from this cast: position 256 would wrap round to 0.
  return static_cast<std::uint8_t>(found - names.begin());
}

std::optional<std::uint8_t> read_choice_member(NameplateLoadContext& context, JsonValue object,
                                               std::string_view key, const LazyLocation& location,
                                               IssueCode code,
                                               std::span<const std::string_view> names) {
  const std::optional<JsonValue> member = object.find(key);
  if (!member) return std::nullopt;
  const std::optional<std::string_view> text = member->string_value();
  if (text) {
    // Text that is not among the names falls through to the same issue as a member that is no
    // text; only the "value" detail tells them apart.
    if (const std::optional<std::uint8_t> index = name_index(names, *text)) return index;
  }
  Issue issue = new_error_issue(location.member(key), code);
  if (text) issue = with_name_detail(std::move(issue), "value", *text);
  push_issue(context.report(), std::move(issue));
  return std::nullopt;
}

Issue new_error_issue(const LazyLocation& location, IssueCode code) {
  return new_issue(code, Severity::error, location.path());
}

}  // namespace brisklume
