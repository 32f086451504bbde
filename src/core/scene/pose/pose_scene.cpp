#include "scene/pose/pose_scene.hpp"

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "scene/rig/pose_math.hpp"
#include "scene/rig/rig_cache.hpp"

namespace brisklume {
namespace {

// The first override of `bone` that names an earlier bone.
const ParentOverride* parent_override(std::span<const ParentOverride> overrides, std::size_t bone) {
  for (const ParentOverride& entry : overrides) {
    if (entry.bone == bone && entry.parent < bone) return &entry;
  }
  return nullptr;
}

// The slot's reference list of one kind; empty when the cache has no entry for the slot.
template <class Refs>
std::span<const typename Refs::value_type> slot_refs(const RigCache& cache, std::size_t slot,
                                                     Refs SlotRigRefs::*list) {
  if (slot >= cache.slots.size()) return {};
  return cache.slots[slot].*list;
}

// Poses `bones` into `world`, parents first. A bone hangs from the earlier bone of the model that
// `model_parent` names (a later one gives the identity), else, when it has a parent name, from the
// bone `outside` resolves, scaled by `scale` about that bone's pivot, else from nothing.
template <class ModelParent, class Outside>
void pose_bones(std::span<const ModelBone> bones, std::span<const PoseAccumulator> poses,
                float scale, std::vector<Affine>& world, ModelParent&& model_parent,
                Outside&& outside) {
  world.clear();
  world.reserve(bones.size());
  for (std::size_t i = 0; i < bones.size(); ++i) {
    const ModelBone& bone = bones[i];
    // `world` holds capacity for every bone, so pointers into it stay valid below.
    const Affine* parent = &kIdentityAffine;
    Affine attached;
    if (const std::optional<std::size_t> in_model = model_parent(i, bone)) {
      if (*in_model < i) parent = &world[*in_model];
    } else if (bone.parent_name) {
      const ResolvedBone found = outside(i, *bone.parent_name);
      if (found.found) {
        attached = scaled_attachment(found.matrix, found.pivot, scale);
        parent = &attached;
      }
    }
    world.push_back(compose_affine(*parent, bone_local_matrix(poses, i, bone)));
  }
}

void pose_part_model(Scene& scene, std::size_t index) {
  AssetSlot& slot = scene.slots[index];
  const std::span<const BoneRef> refs = slot_refs(scene.rig_cache, index, &SlotRigRefs::part_bones);
  const auto model_parent = [&](std::size_t i,
                                const ModelBone& bone) -> std::optional<std::size_t> {
    if (const ParentOverride* entry = parent_override(slot.parent_overrides, i)) {
      return entry->parent;
    }
    return bone.parent;
  };
  const auto outside = [&](std::size_t i, const std::string& name) -> ResolvedBone {
    if (i >= refs.size()) return {};
    return bone_ref_transform(scene.rig, scene.game_parts, scene.rig_cache.rig_to_part, scene.slots,
                              index, refs[i], name);
  };
  pose_bones(slot.part_model->bones, slot.poses, slot.scale, slot.bone_matrices, model_parent,
             outside);
}

void pose_asset_model(Scene& scene, std::size_t index) {
  AssetSlot& slot = scene.slots[index];
  SlotAssetModel& asset = *slot.asset_model;
  const std::vector<ModelBone>& part_bones = slot.part_model->bones;
  const std::span<const SlotBoneRef> refs =
      slot_refs(scene.rig_cache, index, &SlotRigRefs::asset_bones);
  const auto model_parent = [](std::size_t, const ModelBone& bone) -> std::optional<std::size_t> {
    return bone.parent;
  };
  const auto outside = [&](std::size_t i, const std::string&) -> ResolvedBone {
    if (i >= refs.size()) return {};
    const SlotBoneRef& ref = refs[i];
    const ResolvedBone rig = rig_bone_transform(
        scene.rig, scene.game_parts, scene.rig_cache.rig_to_part, ref.game_part, ref.rig_row);
    if (rig.found || !ref.part_bone) return rig;
    const std::size_t n = *ref.part_bone;
    if (n >= slot.bone_matrices.size() || n >= part_bones.size()) return {};
    return {true, slot.bone_matrices[n], part_bones[n].pivot};
  };
  pose_bones(asset.bones.bones, asset.poses, slot.scale, asset.bone_matrices, model_parent,
             outside);
}

}  // namespace

void pose_scene(Scene& scene, std::size_t first_slot) {
  refresh_rig_cache(scene);
  for (std::size_t s = first_slot; s < scene.slots.size(); ++s) {
    AssetSlot& slot = scene.slots[s];
    if (!slot.part_model) continue;
    pose_part_model(scene, s);
    if (slot.asset_model) pose_asset_model(scene, s);
  }
}

}  // namespace brisklume
