#pragma once
// The records read from a geometry document before model building. They hold the document's
// values as read (numbers rounded to float, z not yet negated); texts and the locator and spring
// values are views into the document, which must outlive the raw geometry. A bone's cubes need
// nothing from other bones, so they are built as soon as they are read (build_cube).
#include <array>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "json/json_value.hpp"
#include "model/geometry_model.hpp"

namespace brisklume {

struct RawDescription {
  std::string_view identifier;
  float texture_width = 64.0f;
  float texture_height = 64.0f;
};

struct RawFaceUv {
  ModelVec2 uv{};
  std::optional<ModelVec2> uv_size;
};

// A face map keeps only the six faces that models use, indexed by CubeFace; other face names
// are read (and must be well formed) but not kept.
using RawFaceMap = std::array<std::optional<RawFaceUv>, kCubeFaceCount>;

// Either a box UV offset or a face map.
using RawUv = std::variant<ModelVec2, RawFaceMap>;

struct RawCube {
  ModelVec3 origin{};
  ModelVec3 size{};
  float inflate = 0.0f;
  std::optional<bool> mirror;      // none: the bone's mirror applies
  std::optional<ModelVec3> pivot;  // none: the cube's centre
  ModelVec3 rotation{};
  std::optional<RawUv> uv;  // none: the cube has no faces
};

struct RawBone {
  std::string_view name;
  std::optional<std::string_view> parent;
  ModelVec3 pivot{};
  ModelVec3 rotation{};
  bool mirror = false;
  std::vector<ModelCube> cubes;       // built, in document order
  std::optional<JsonValue> locators;  // absent, or the value as written (null included)
  std::optional<JsonValue> spring;    // "tallowen:spring", likewise
};

struct RawGeometry {
  RawDescription description;
  std::optional<float> texture_width;  // legacy "texturewidth"; wins over the description's
  std::optional<float> texture_height;
  std::vector<RawBone> bones;
};

}  // namespace brisklume
