#pragma once
// Raw geometry to GeometryModel: parent-first bone order, parent links by name, face UVs, the
// depth axis turned around, locators and spring settings. Value problems become ModelIssues and
// never stop the build; only a cycle in the parent links does.
#include <optional>
#include <string>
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

// Finishes a cube read as written (origin, size, inflate, rotation and a face map's faces) with
// the rest of its record: a box UV unfolded (and mirrored when the cube, or failing that its
// bone, says so); faces too small to see dropped; the pivot set; z turned around.
void build_cube(ModelCube& cube, const RawCube& raw, bool bone_mirror);

// A dotted path inside a geometry, kept in pieces and joined only when an issue needs it:
// "<model>.bones.<bone>.<section>", without the model step when the identifier is empty.
struct ModelPath {
  std::string_view model;
  std::string_view bone;
  std::string_view section;  // "locators" or "tallowen:spring"

  std::string text() const;
  std::string child(std::string_view key) const;  // "<text>.<key>"
};

// The locators of a bone's "locators" object in member order; a member of the wrong shape is
// left out with a LocatorInvalid issue at the member's path. Anything but an object gives no
// locators and no issue.
std::vector<Locator> read_locators(JsonValue locators, const ModelPath& locators_path,
                                   std::vector<ModelIssue>& issues);

// The spring settings of a bone's "tallowen:spring" value (absent: nothing), with its issues at
// the member's path (or at the spring path itself when the value is not an object).
SpringSettings read_spring_settings(std::optional<JsonValue> spring, const ModelPath& spring_path,
                                    std::vector<ModelIssue>& issues);

void push_spring_issue(std::vector<ModelIssue>& issues, const ModelPath& spring_path,
                       std::string_view member_key, ModelIssueKind kind, double value);

}  // namespace brisklume
