#pragma once
// The part of an emote's model that hangs on the player rig. An emote animates the player, and
// its own bones ride along on the rig bones they name as parents ("body", "rightArm", ...):
//
//   std::optional<GeometryModel> attached = build_bone_table(emote_model);
//
// Only bones that hold something to draw or a locator decide what attaches, but once a bone is
// attached every bone below it comes along, drawn or not.
#include <optional>

#include "model/geometry_model.hpp"

namespace brisklume {

// The model's identifier and texture size with, in model order, every bone whose parent is a
// rig bone (a root carrying the rig name as its parent name) followed by its descendants. When
// nothing attaches that way, the first bone without a parent bone (naming a parent outside the
// model, rig bone or not, still leaves it without one) is hung on "root" if it or a bone below
// it holds cubes or locators. None when nothing attaches.
std::optional<GeometryModel> build_bone_table(const GeometryModel& model);

// An independent copy of a bone, every field included.
ModelBone clone_model_bone(const ModelBone& bone);

}  // namespace brisklume
