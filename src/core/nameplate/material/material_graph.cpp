/*
 * Looks up a value type's name and component count by its stored byte; the bounds checks turn
 * kNoValueType and other unknown bytes into "none" and 0.
 */
#include "nameplate/material/material_graph.hpp"

namespace brisklume {

namespace {

// Both tables are indexed by ValueType, so their order must follow the enum.
constexpr std::array<std::string_view, 5> kValueTypeNames = {"float", "vec2", "vec3", "vec4",
                                                             "slot"};
constexpr std::array<std::uint8_t, 5> kValueTypeComponents = {1, 2, 3, 4, 1};

}  // namespace

std::uint8_t value_type_components(std::uint8_t type) {
  return type < kValueTypeComponents.size() ? kValueTypeComponents[type] : 0;
}

std::string_view value_type_name(std::uint8_t type) {
  return type < kValueTypeNames.size() ? kValueTypeNames[type] : "none";
}

}  // namespace brisklume
