/*
 * Lays a variant's own parameter values over the bundle's. The constructor builds the name lookup
 * and the value list from the same parameters, so a position found by name fits both. read then
 * checks each member against its parameter's range and copies the list only once a valid value
 * needs a place.
 */
#include "nameplate/format/variant_params.hpp"

#include <cmath>
#include <string_view>
#include <utility>

#include "nameplate/format/field_readers.hpp"
#include "nameplate/nameplate_limits.hpp"

namespace brisklume {

namespace {

std::vector<double> param_values(const std::vector<NameplateParam>& params) {
  std::vector<double> values;
  values.reserve(params.size());
  for (const NameplateParam& param : params) values.push_back(param.value);
  return values;
}

Issue param_issue(const IssueLocation& location) {
  return new_error_issue(location, IssueCode::variant);
}

}  // namespace

VariantParamReader::VariantParamReader(const std::vector<NameplateParam>& params)
    : params_(params),
      positions_(params,
                 [](const NameplateParam& param) -> std::string_view { return param.name; }),
      bundle_values_(param_values(params)) {}

SharedList<double> VariantParamReader::read(NameplateLoadContext& context,
                                            std::optional<JsonValue> params,
                                            const IssueLocation& variant_location) const {
  if (!params) return bundle_values_;
  const IssueLocation params_location = child_location(variant_location, "params");
  if (!params->is_object()) {
    push_error(context, param_issue(params_location));
    return bundle_values_;
  }
  const bool own_list_allowed = params_.size() <= nameplate_params;
  std::optional<std::vector<double>> own;
  for (const JsonMember member : params->members()) {
    const IssueLocation location = child_location(params_location, member.key);
    const std::optional<std::size_t> index = positions_.first(member.key);
    if (!index) {
      push_error(context, with_name_detail(param_issue(location), "param", member.key));
      continue;
    }
    const NameplateParam& param = params_[*index];
    const std::optional<double> value = member.value.number_value();
    const bool finite = value && std::isfinite(*value);
    // Both ends belong to the range: with min 0 and max 1, a value of 1 is taken and 1.5 is
    // refused.
    if (finite && *value >= param.min && *value <= param.max) {
      // Tested after the range, so a bundle over the limit still has its bad values reported while
      // its good ones are passed over.
      if (!own_list_allowed) continue;
      // The first valid member makes the copy and later ones write into it, so members that are
      // left out keep the bundle's values.
      if (!own) own.emplace(bundle_values_.begin(), bundle_values_.end());
      (*own)[*index] = *value;
      continue;
    }
    Issue issue = with_value_detail(param_issue(location), "min", param.min);
    issue = with_value_detail(std::move(issue), "max", param.max);
    // A value that is no finite number is reported with the range alone.
    if (finite) issue = with_value_detail(std::move(issue), "value", *value);
    push_error(context, std::move(issue));
  }
  if (!own) return bundle_values_;
  return std::move(*own);
}

}  // namespace brisklume
