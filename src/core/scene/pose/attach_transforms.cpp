#include "scene/pose/attach_transforms.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "scene/rig/bone_refs.hpp"
#include "scene/rig/rig_cache.hpp"
#include "scene/rig/rig_transform.hpp"

namespace brisklume {
namespace {

// More rows than the largest rig table (the horse's 20): rows past it would find no part.
constexpr std::size_t kMostRigRows = 32;

// The first game part named exactly `name` that the frame supplied.
std::optional<std::size_t> first_present_part(std::span<const GamePart> parts,
                                              std::string_view name) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].present != 0 && parts[i].name == name) return i;
  }
  return std::nullopt;
}

// The elytra bone a wing tip hangs on: the built list when it has an entry for the point, else
// the first bone of the wing's name.
std::optional<std::size_t> wing_bone(const Scene& scene, std::size_t point,
                                     std::string_view wing_name) {
  if (point < scene.wing_bones.size()) return scene.wing_bones[point];
  return find_model_bone(*scene.elytra, wing_name);
}

}  // namespace

Affine attach_point_transform(const Scene& scene, AttachSlot slot) {
  const std::size_t point = static_cast<std::size_t>(slot);
  const AttachPoint& row = attach_point(slot);
  Affine bone = kIdentityAffine;
  if (rig_cache_current(scene)) {
    bone = bone_ref_transform(scene.rig, scene.game_parts, scene.rig_cache.rig_to_part, scene.slots,
                              scene.slots.size(), scene.rig_cache.attach.at(point), row.bone_name)
               .matrix;
  } else {
    bone = bone_transform_by_name(scene, row.bone_name);
  }
  if (row.wing_bone_name && scene.elytra) {
    const std::optional<std::size_t> wing = wing_bone(scene, point, *row.wing_bone_name);
    if (wing && *wing < scene.elytra_matrices.size()) {
      bone = compose_affine(bone, scene.elytra_matrices[*wing]);
    }
  }
  return compose_affine(bone, translation(row.offset));
}

Affine bone_transform_by_name(const Scene& scene, std::string_view name) {
  const std::span<const GamePart> parts = scene.game_parts;
  const std::span<const RigBone> table = rig_bones(scene.rig);
  std::array<std::optional<std::size_t>, kMostRigRows> row_parts{};
  const std::size_t rows = std::min(table.size(), kMostRigRows);
  for (std::size_t r = 0; r < rows; ++r) row_parts[r] = first_present_part(parts, table[r].name);
  const ResolvedBone from_rig =
      rig_bone_transform(scene.rig, parts, std::span(row_parts).first(rows),
                         first_present_part(parts, name), find_rig_bone(scene.rig, name));
  if (from_rig.found) return from_rig.matrix;
  return find_posed_slot_bone(scene.slots, scene.slots.size(), name).matrix;
}

}  // namespace brisklume
