/*
 * Turns a bundle's model into a bone table, maps the animations onto it and gives each bone a
 * fresh pose.
 */
#include "scene/load/installed_asset.hpp"

#include <utility>

#include "animation/bone_table.hpp"

namespace brisklume {

std::optional<SlotAssetModel> build_installed_asset(const CosmeticBundle& bundle) {
  if (!bundle.model) return std::nullopt;
  std::optional<GeometryModel> table = build_bone_table(*bundle.model);
  if (!table) return std::nullopt;
  SlotAssetModel model;
  model.channel_bones = map_animation_bones(bundle.animations, table->bones);
  model.poses.assign(table->bones.size(), PoseAccumulator{});
  // Moved last, since the two lines above still read the table's bones.
  model.bones = std::move(*table);
  return model;
}

}  // namespace brisklume
