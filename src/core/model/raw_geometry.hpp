#pragma once
// The records read from a geometry document before model building. They hold the document's
// values as read (numbers rounded to float, z not yet negated); the parent names and the locator
// and spring values are views into the document, which must outlive the raw geometry. A bone's
// cubes need nothing from other bones, so they are read straight into model cubes and built
// (build_cube) as soon as their bone's record has been read.
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "json/json_value.hpp"
#include "model/geometry_model.hpp"

namespace brisklume {

struct RawDescription {
  std::string_view identifier;
  float texture_width = 64.0f;
  float texture_height = 64.0f;
};

// What a cube record says beyond the model's cube. The reader fills the cube straight from the
// record (origin, size, inflate and rotation as written, a face map's faces) and build_cube
// finishes it with these. A face map keeps only the six faces that models use, each already a
// model face (present, its uv and its uv_size, 0 x 0 when none is given); other face names are
// read (and must be well formed) but not kept.
struct RawCube {
  std::optional<bool> mirror;       // none: the bone's mirror applies
  std::optional<ModelVec3> pivot;   // none: the cube's centre
  std::optional<ModelVec2> box_uv;  // set for a box UV
};

// What a bone record says beyond the model's bone: its links to the rest of the model and the
// values that are checked only when the model is built.
struct RawBoneLinks {
  std::optional<std::string_view> parent;
  std::optional<JsonValue> locators;  // absent, or the value as written (null included)
  std::optional<JsonValue> spring;    // "tallowen:spring", likewise
};

// Bones are read straight into model bones, in document order: the name, the cubes (built) and
// the pivot and rotation as written (z not yet negated), every other field at its default.
// Building orders them, links parents and reads each bone's locators and spring from `links`,
// which holds one entry per bone.
struct RawGeometry {
  RawDescription description;
  std::optional<float> texture_width;  // legacy "texturewidth"; wins over the description's
  std::optional<float> texture_height;
  std::vector<ModelBone> bones;
  std::vector<RawBoneLinks> links;
};

}  // namespace brisklume
