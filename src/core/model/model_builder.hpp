#pragma once
// Raw geometry to GeometryModel: parent-first bone order, parent links by name, face UVs, the
// depth axis turned around, locators and spring settings. Value problems become ModelIssues and
// never stop the build; only a cycle in the parent links does.
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "json/json_value.hpp"
#include "model/geometry_error.hpp"
#include "model/geometry_model.hpp"
#include "model/raw_geometry.hpp"

namespace brisklume {

// The model, or a CyclicBones error naming every bone that could not be ordered. Issues of all
// models of one document go into one list, in build order.
std::variant<GeometryModel, GeometryError> build_model(RawGeometry&& raw,
                                                       std::vector<ModelIssue>& issues);

// The locators of a bone's "locators" object in member order; a member of the wrong shape is
// left out with a LocatorInvalid issue at "<locators_path>.<key>". Anything but an object gives
// no locators and no issue.
std::vector<Locator> read_locators(JsonValue locators, std::string_view locators_path,
                                   std::vector<ModelIssue>& issues);

// The spring settings of a bone's "tallowen:spring" value (absent: nothing), with its issues at
// "<spring_path>.<key>" (or at the spring path itself when the value is not an object).
SpringSettings read_spring_settings(std::optional<JsonValue> spring, std::string_view spring_path,
                                    std::vector<ModelIssue>& issues);

void push_spring_issue(std::vector<ModelIssue>& issues, std::string_view spring_path,
                       std::string_view member_key, ModelIssueKind kind, double value);

// "<parent>.<step>", or the step alone when the parent is empty.
std::string join_model_path(std::string_view parent, std::string_view step);

}  // namespace brisklume
