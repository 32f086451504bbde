#pragma once
// The rigs a cosmetic can hang on and the bones of each: the player, a generic actor, a boat, a
// minecart and a horse. Each table lists the rig's bones in a fixed order, "root" first, with
// the rest pose the scene places them in (pivot in model pixels as the scene uses it, parent
// row). Bundles name rig bones exactly, case included; the player rig also answers to the
// looser names of rig_bone_name (rig_bones.hpp).
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "model/geometry_model.hpp"

namespace brisklume {

// The number is the rig's index in bundles and at the boundary; 1 names no rig.
enum class RigKind : std::uint8_t {
  player = 0,
  unnamed = 1,
  actor = 2,
  boat = 3,
  minecart = 4,
  horse = 5,
};

struct RigBone {
  std::string_view name;
  ModelVec3 pivot{};
  std::optional<std::uint8_t> parent;  // row of the same table; none for "root"
};

// "player", "", "actor", "boat", "minecart" or "horse".
std::string_view rig_name(RigKind rig);

// The rig named exactly `name` (one of the five names above); none for anything else.
std::optional<RigKind> parse_rig_name(std::string_view name);

// The rig's bones in table order; empty for RigKind::unnamed.
std::span<const RigBone> rig_bones(RigKind rig);

// The row of the bone named exactly `name`; none when the rig has no such bone.
std::optional<std::size_t> find_rig_bone(RigKind rig, std::string_view name);

}  // namespace brisklume
