#pragma once
// The model records that the rest of the library reads: a GeometryModel is built once from a
// Bedrock geometry document (geometry_reader.hpp) and is read-only afterwards.
//
// Coordinates are model pixels (16 to a block) and angles degrees. Models keep the document's
// x and y and store every z negated (pivots, locator offsets, a cube's far face as its origin);
// rotations are stored exactly as written.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brisklume {

using ModelVec2 = std::array<float, 2>;
using ModelVec3 = std::array<float, 3>;

// The model pixels of one game block.
inline constexpr float kPixelsPerBlock = 16.0f;

// One face's texture rectangle in texels from the texture's top left. It runs from (u, v) to
// (u + width, v + height); a negative width or height reads the texture backwards on that axis.
// A face whose present is 0 is not drawn and its other fields mean nothing.
struct FaceUv {
  std::uint32_t present = 0;
  float u = 0.0f;
  float v = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  bool operator==(const FaceUv&) const = default;
};

// Positions of the faces of a ModelCube.
enum class CubeFace : std::uint8_t { south = 0, north, east, west, up, down };
inline constexpr std::size_t kCubeFaceCount = 6;

struct ModelCube {
  std::array<FaceUv, kCubeFaceCount> faces{};  // indexed by CubeFace
  ModelVec3 origin{};  // x, y as written; z is the negated far face: -(origin z + size z)
  ModelVec3 size{};    // as written, may be negative
  float inflate = 0.0f;
  ModelVec3 rotation{};  // degrees, as written
  ModelVec3 pivot{};     // the given pivot or the cube's centre, z negated
  bool box_uv = false;
  bool mirrored = false;

  const FaceUv& face(CubeFace which) const { return faces[static_cast<std::size_t>(which)]; }
};

struct Locator {
  std::string name;
  ModelVec3 offset{};    // z negated
  ModelVec3 rotation{};  // degrees, as written
};

// A bone's spring. collide 2 marks a bone without spring settings; the other fields are then
// meaningless.
struct SpringSettings {
  float stiffness = 0.4f;
  float damping = 0.2f;
  float gravity = 0.6f;
  float drag = 0.1f;
  float limit = 50.0f;  // degrees
  std::uint8_t collide = 2;
  bool operator==(const SpringSettings&) const = default;
};
inline constexpr std::uint8_t kSpringCollideFalse = 0;
inline constexpr std::uint8_t kSpringCollideTrue = 1;
inline constexpr std::uint8_t kSpringNone = 2;

struct ModelBone {
  // Position of the parent in the model's bone list, always below the bone's own position.
  // None for a root and for a bone whose parent is not a bone of this model.
  std::optional<std::uint32_t> parent;
  std::string name;
  std::vector<ModelCube> cubes;
  std::vector<Locator> locators;
  // The parent's name when it is not a bone of this model: the scene attaches the bone to a bone
  // of that name outside the model (the built-in cape hangs from the player's "body").
  std::optional<std::string> parent_name;
  SpringSettings spring;
  ModelVec3 pivot{};                 // z negated
  ModelVec3 rotation{};              // degrees, as written
  std::optional<std::uint8_t> glow;  // set by the scene's cosmetic loader, never by building
};

// Texture sizes are whatever the document says: 0, negative and infinite sizes are kept. Turn
// texels into texture fractions only through uv_fraction (texture_uv.hpp).
struct GeometryModel {
  std::string identifier;
  std::vector<ModelBone> bones;  // every parent precedes its children
  float texture_width = 64.0f;
  float texture_height = 64.0f;
};

enum class ModelIssueKind : std::uint64_t {
  SpringNotObject = 0,   // the spring value is true, a number, a string or an array
  SpringUnknownKey = 1,  // a spring key other than the six known ones
  SpringWrongType = 2,   // a spring number that is not a number, or a collide that is not a boolean
  SpringOutOfRange = 3,  // value holds the number as written; the setting is clamped
  LocatorInvalid = 4,    // the locator is left out
  LocatorDuplicate = 5,  // a name used earlier in the same model; the locator stays
};

// A value problem found while building; the bundle loader turns it into an Issue.
struct ModelIssue {
  ModelIssueKind kind = ModelIssueKind::SpringNotObject;
  double value = 0.0;  // meaningful for SpringOutOfRange only
  std::string path;    // dotted pointer inside the geometry: "<model>.bones.<bone>...."
  bool operator==(const ModelIssue&) const = default;
};

}  // namespace brisklume
