/*
 * Turns the manifest's "params" object into a list of records holding a name, a value and its
 * bounds, in the order the members are iterated. The entry function deals with the object as a
 * whole, its type and its size, and passes each member to read_param, which returns a record or
 * pushes an issue and returns nothing. Problems go to the context's report instead of stopping the
 * read, so one bad member does not cost the ones after it.
 */
#include "nameplate/format/manifest_params.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "container/manifest_container.hpp"
#include "json/json_members.hpp"
#include "nameplate/format/field_readers.hpp"
#include "nameplate/format/load_context.hpp"
#include "nameplate/nameplate_limits.hpp"

namespace brisklume {

namespace {

// Given as both ends of the allowed range for "min" and "max", so that the range itself excludes
// no finite number.
constexpr double kLargest = std::numeric_limits<double>::max();

// An absent value, one without a number and a number that is infinite or NaN all come out as none,
// so callers test once and can then compare the result freely.
std::optional<double> finite_number(std::optional<JsonValue> value) {
  const std::optional<double> number = value ? value->number_value() : std::nullopt;
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}

// One member of "params" at `at`, or none after its issue.
std::optional<NameplateParam> read_param(NameplateLoadContext& context, std::string_view name,
                                         JsonValue value, const IssueLocation& at) {
  // Param names follow the bundle id rule: 1 to 64 of a-z, 0-9 and "_".
  if (!is_valid_bundle_id(name)) {
    push_issue(context.report(),
               with_name_detail(new_error_issue(at, IssueCode::id_invalid), "id", name));
    return std::nullopt;
  }
  if (!value.is_object()) {
    const std::optional<double> number = finite_number(value);
    if (!number) {
      push_issue(context.report(), new_error_issue(at, IssueCode::manifest));
      return std::nullopt;
    }
    return NameplateParam{std::string(name), *number, *number, *number};
  }
  // Unknown keys do not end the read: the param is still built from the keys that are known.
  check_unknown_keys(context.report(), at.file_name, at.pointer, value, {"value", "min", "max"});
  const std::optional<double> number = finite_number(value.find("value"));
  if (!number) {
    push_issue(context.report(), new_error_issue(child_location(at, "value"), IssueCode::manifest));
    return std::nullopt;
  }
  NameplateParam param{std::string(name), *number, *number, *number};
  // The value is the fallback for both bounds, so {"value": 3, "max": 5} ranges from 3 to 5.
  param.min = read_bounded_float(context, value, "min", at, IssueCode::manifest, -kLargest,
                                 kLargest, *number);
  param.max = read_bounded_float(context, value, "max", at, IssueCode::manifest, -kLargest,
                                 kLargest, *number);
  // With value 7, min 0 and max 5 the second comparison fails and the issue carries all three
  // numbers. The param is returned unclamped, so users of the list cannot rely on the value lying
  // within its bounds.
  if (!(param.min <= param.value && param.value <= param.max)) {
    Issue issue = new_error_issue(at, IssueCode::manifest);
    issue = with_value_detail(std::move(issue), "value", param.value);
    issue = with_value_detail(std::move(issue), "min", param.min);
    issue = with_value_detail(std::move(issue), "max", param.max);
    push_issue(context.report(), std::move(issue));
  }
  return param;
}

}  // namespace

std::vector<NameplateParam> read_manifest_params(NameplateLoadContext& context, JsonValue manifest,
                                                 const IssueLocation& location) {
  std::vector<NameplateParam> params;
  const std::optional<JsonValue> object = manifest.find("params");
  if (!object) return params;
  const IssueLocation at = child_location(location, "params");
  if (!object->is_object()) {
    push_issue(context.report(), new_error_issue(at, IssueCode::manifest));
    return params;
  }
  // There is no return here, so the result can hold more than nameplate_params entries.
  if (object->size() > nameplate_params) {
    Issue issue = new_error_issue(at, IssueCode::manifest);
    issue = with_value_detail(std::move(issue), "count", static_cast<double>(object->size()));
    issue = with_value_detail(std::move(issue), "limit", nameplate_params);
    push_issue(context.report(), std::move(issue));
  }
  for (const JsonMember member : object->members()) {
    std::optional<NameplateParam> param =
        read_param(context, member.key, member.value, child_location(at, member.key));
    if (param) params.push_back(std::move(*param));
  }
  return params;
}

}  // namespace brisklume
