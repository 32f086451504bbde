#include "scene/pose/elytra_stage.hpp"

#include <variant>

#include "model/attach_points.hpp"
#include "model/builtin_models.hpp"
#include "model/elytra_pose.hpp"
#include "scene/rig/bone_refs.hpp"
#include "scene/rig/pose_math.hpp"
#include "util/fault.hpp"

namespace brisklume {
namespace {

void ensure_elytra(Scene& scene) {
  if (scene.elytra) return;
  std::variant<GeometryModel, GeometryError> parsed = parse_baked_geometry(kElytraGeometryText);
  GeometryModel* model = std::get_if<GeometryModel>(&parsed);
  if (model == nullptr) raise_fault("baked elytra geometry must parse");
  scene.elytra = std::move(*model);
}

// Only the wing tips hang on the elytra; every other attach point ignores it.
void ensure_wing_bones(Scene& scene) {
  if (!scene.wing_bones.empty()) return;
  scene.wing_bones.assign(kAttachSlotCount, std::nullopt);
  scene.wing_bones[static_cast<std::size_t>(AttachSlot::left_wing_tip)] =
      find_model_bone(*scene.elytra, "leftWing");
  scene.wing_bones[static_cast<std::size_t>(AttachSlot::right_wing_tip)] =
      find_model_bone(*scene.elytra, "rightWing");
}

}  // namespace

void run_elytra_stage(Scene& scene, std::span<const float> owner_values) {
  ensure_elytra(scene);
  ensure_wing_bones(scene);
  std::vector<ModelBone>& bones = scene.elytra->bones;
  pose_elytra(bones, wearer_elytra_pose(owner_values));
  scene.elytra_matrices.clear();
  for (const ModelBone& bone : bones) {
    const Affine local = about_pivot(
        bone.pivot, euler_rotation(bone.rotation[0], bone.rotation[1], bone.rotation[2]));
    // The built-in wings name their parent "root", which the model itself lacks: they then stand
    // on their own.
    if (bone.parent && *bone.parent < scene.elytra_matrices.size()) {
      scene.elytra_matrices.push_back(compose_affine(scene.elytra_matrices[*bone.parent], local));
    } else {
      scene.elytra_matrices.push_back(local);
    }
  }
}

}  // namespace brisklume
