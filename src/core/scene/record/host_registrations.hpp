#pragma once
// What the host registers with a scene by name: its game parts (the model parts of its own
// player renderer), the queries and variables it feeds to Molang, and the locators whose
// transforms it reads. Each kind is a list in registration order whose index is the id the host
// holds; nothing is ever removed, so ids stay valid for the life of the scene.
#include <array>
#include <cstdint>
#include <string>

#include "model/geometry_model.hpp"
#include "scene/rig/affine.hpp"

namespace brisklume {

// Floats of one game part's input: the rest pivot (3), then position (3), rotation in radians
// (3) and scale (3), all in the host's part frame.
inline constexpr std::size_t kGamePartInputFloats = 12;

struct GamePart {
  std::string name;  // exactly the bytes registered
  // Model space to model space, relative to the rest pose of the host's part.
  Affine transform = kIdentityAffine;
  ModelVec3 pivot{};         // model pixels: (x, 24 - y, -z) of the input's rest pivot
  std::uint8_t present = 0;  // the last frame carried input for the part
};

// The last input a game part received, kept beside it (same index).
struct GamePartInput {
  std::uint32_t set = 0;  // 1 once any input arrived
  std::array<float, kGamePartInputFloats> floats{};
};

enum class HostQueryKind : std::uint64_t {
  plain = 0,        // a query of the host's own
  owner = 1,        // one of the owner queries, by owner_index
  owner_timer = 2,  // an on/off owner query's timer, or the jump
};

struct HostQuerySlot {
  HostQueryKind kind = HostQueryKind::plain;
  std::uint64_t owner_index = 0;  // meaningful for HostQueryKind::owner only
  std::string name;               // exactly as registered, an "owner." prefix included
  float value = 0.0f;             // NaN (not provided) until set, for the owner kinds
};

enum class LocatorKind : std::uint8_t {
  model = 0,  // a locator of a slot's part model
  attach_point = 1,
  unresolved = 2,
};

struct LocatorEntry {
  std::string name;
  LocatorKind kind = LocatorKind::unresolved;
  std::uint8_t attach_point = 0;  // an AttachSlot, for LocatorKind::attach_point
  // Where the locator is, for LocatorKind::model: a bone of the slot's part model and the
  // position in that bone's locator list.
  std::uint64_t slot = 0;
  std::uint64_t bone = 0;
  std::uint64_t locator = 0;
};

}  // namespace brisklume
