/*
 * Builds the world matrix of every bone from its pose and its parent's matrix, slot by slot.
 * pose_scene refreshes the rig cache, whose references resolve parents outside a model, then poses
 * each part model and after it the asset model that may hang on it. Both walk the bones in list
 * order and use only parents that come earlier, so one pass is enough. A bone without a usable
 * parent starts from the identity.
 */
#include "scene/pose_scene.hpp"

#include <span>

#include "scene/pose_math.hpp"
#include "scene/rig_cache.hpp"

namespace brisklume {
namespace {

// The first override of `bone` that names an earlier bone.
const ParentOverride* parent_override(std::span<const ParentOverride> overrides, std::size_t bone) {
  // The order test keeps posing from reading a matrix that is not built yet; an override that
  // fails it is passed over, and a later one may still apply.
  for (const ParentOverride& entry : overrides) {
    if (entry.bone == bone && entry.parent < bone) return &entry;
  }
  return nullptr;
}

// The slot's reference list of one kind; empty when the cache has no entry for the slot.
template <class Refs>
std::span<const typename Refs::value_type> slot_refs(const RigCache& cache, std::size_t slot,
                                                     Refs SlotRigRefs::*list) {
  // An empty list makes the callers' `i < refs.size()` tests fail, so bones with outside parents
  // fall back to the identity.
  if (slot >= cache.slots.size()) return {};
  return cache.slots[slot].*list;
}

// Needs the slot's part model. A parent is sought in a fixed order: the frame's override, the
// bone's own parent index, then its outside parent name.
void pose_part_model(Scene& scene, std::size_t index) {
  AssetSlot& slot = scene.slots[index];
  const std::vector<ModelBone>& bones = slot.part_model->bones;
  const std::span<const BoneRef> refs = slot_refs(scene.rig_cache, index, &SlotRigRefs::part_bones);
  std::vector<Affine>& world = slot.bone_matrices;
  world.clear();
  world.reserve(bones.size());
  for (std::size_t i = 0; i < bones.size(); ++i) {
    const ModelBone& bone = bones[i];
    // `world` holds capacity for every bone, so pointers into it stay valid below.
    const Affine* parent = &kIdentityAffine;
    Affine attached;
    if (const ParentOverride* entry = parent_override(slot.parent_overrides, i)) {
      parent = &world[entry->parent];
    } else if (bone.parent) {
      // A parent index that is not earlier leaves the identity; the parent name is not tried in
      // that case.
      if (*bone.parent < i) parent = &world[*bone.parent];
    } else if (bone.parent_name && i < refs.size()) {
      const ResolvedBone outside =
          bone_ref_transform(scene.rig, scene.game_parts, scene.rig_cache.rig_to_part, scene.slots,
                             index, refs[i], *bone.parent_name);
      if (outside.found) {
        // Held in a local of this iteration, which outlives the use of `parent` below.
        attached = scaled_attachment(outside.matrix, outside.pivot, slot.scale);
        parent = &attached;
      }
    }
    world.push_back(compose_affine(*parent, bone_local_matrix(slot.poses, i, bone)));
  }
}

// Needs both models and must follow pose_part_model, whose fresh matrices it reads. An outside
// parent is taken from the rig first and from the slot's own part model only when the rig has
// none.
void pose_asset_model(Scene& scene, std::size_t index) {
  AssetSlot& slot = scene.slots[index];
  SlotAssetModel& asset = *slot.asset_model;
  const std::vector<ModelBone>& bones = asset.bones.bones;
  const std::vector<ModelBone>& part_bones = slot.part_model->bones;
  const std::span<const SlotBoneRef> refs =
      slot_refs(scene.rig_cache, index, &SlotRigRefs::asset_bones);
  std::vector<Affine>& world = asset.bone_matrices;
  world.clear();
  world.reserve(bones.size());
  for (std::size_t i = 0; i < bones.size(); ++i) {
    const ModelBone& bone = bones[i];
    const Affine* parent = &kIdentityAffine;
    Affine attached;
    if (bone.parent) {
      if (*bone.parent < i) parent = &world[*bone.parent];
    } else if (bone.parent_name && i < refs.size()) {
      const SlotBoneRef& ref = refs[i];
      const ResolvedBone outside = rig_bone_transform(
          scene.rig, scene.game_parts, scene.rig_cache.rig_to_part, ref.game_part, ref.rig_row);
      if (outside.found) {
        attached = scaled_attachment(outside.matrix, outside.pivot, slot.scale);
        parent = &attached;
      } else if (ref.part_bone && *ref.part_bone < slot.bone_matrices.size() &&
                 *ref.part_bone < part_bones.size()) {
        attached = scaled_attachment(slot.bone_matrices[*ref.part_bone],
                                     part_bones[*ref.part_bone].pivot, slot.scale);
        parent = &attached;
      }
    }
    world.push_back(compose_affine(*parent, bone_local_matrix(asset.poses, i, bone)));
  }
}

}  // namespace

void pose_scene(Scene& scene, std::size_t first_slot) {
  refresh_rig_cache(scene);
  // Ascending order lets a slot build on matrices of earlier slots. Those before first_slot keep
  // what they had, so they must already be posed.
  for (std::size_t s = first_slot; s < scene.slots.size(); ++s) {
    AssetSlot& slot = scene.slots[s];
    if (!slot.part_model) continue;
    pose_part_model(scene, s);
    if (slot.asset_model) pose_asset_model(scene, s);
  }
}

}  // namespace brisklume
