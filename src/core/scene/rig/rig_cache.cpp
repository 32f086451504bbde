/*
 * Turns bone names into indexes and references once, so that later lookups need no name
 * comparison. refresh_rig_cache compares the stored key with the scene's present one and, when
 * they differ, refills the rig, player, capsule, attach and slot lists from the same parts and
 * slots. The per-slot work goes through build_slot_refs, which resolves parent names first and
 * locator bones last. The new key is written only after all lists are filled.
 */
#include "scene/rig/rig_cache.hpp"

#include <span>

#include "scene/scene.hpp"

namespace brisklume {
namespace {

const GeometryModel* player_model(const Scene& scene) {
  // The slot number may be set before the slot list reaches it, so it is checked against the size
  // before indexing.
  if (!scene.player_slot || *scene.player_slot >= scene.slots.size()) return nullptr;
  const std::optional<GeometryModel>& model = scene.slots[*scene.player_slot].part_model;
  return model ? &*model : nullptr;
}

SlotBoneRef slot_bone_ref(RigKind rig, std::span<const GamePart> parts, const AssetSlot& slot,
                          std::string_view name) {
  SlotBoneRef ref{find_game_part(parts, name), find_rig_bone(rig, name), std::nullopt,
                  std::nullopt};
  // Without a part model the part bone stays none. The asset bone is left none here too; only the
  // locator pass of build_slot_refs fills it in.
  if (slot.part_model) ref.part_bone = find_model_bone(*slot.part_model, name);
  return ref;
}

void build_slot_refs(RigKind rig, std::span<const GamePart> parts, std::span<const AssetSlot> slots,
                     std::size_t index, SlotRigRefs& refs) {
  refs.part_bones.clear();
  refs.asset_bones.clear();
  refs.locators.clear();
  const AssetSlot& slot = slots[index];
  if (slot.part_model) {
    for (const ModelBone& bone : slot.part_model->bones) {
      // Slot 0 gets an empty span and slot 3 sees slots 0 to 2, so no slot can resolve a parent to
      // itself or to a later one. A nameless parent still pushes an entry, keeping the list
      // aligned with the bones.
      refs.part_bones.push_back(
          bone.parent_name ? resolve_bone_ref(rig, parts, slots.first(index), *bone.parent_name)
                           : BoneRef{});
    }
  }
  if (slot.asset_model) {
    for (const ModelBone& bone : slot.asset_model->bones.bones) {
      refs.asset_bones.push_back(
          bone.parent_name ? slot_bone_ref(rig, parts, slot, *bone.parent_name) : SlotBoneRef{});
    }
  }
  const CosmeticBundle* bundle = slot.asset ? slot.asset->shared_bundle.get() : nullptr;
  if (bundle && bundle->model) {
    for (const ModelBone& bone : bundle->model->bones) {
      if (bone.locators.empty()) continue;
      SlotBoneRef ref = slot_bone_ref(rig, parts, slot, bone.name);
      if (slot.asset_model) ref.asset_bone = find_model_bone(slot.asset_model->bones, bone.name);
      // One copy per locator keeps the list flat: bones with 2, 0 and 1 locators give three
      // entries, the last belonging to the third bone.
      refs.locators.insert(refs.locators.end(), bone.locators.size(), ref);
    }
  }
}

}  // namespace

RigCacheKey rig_cache_key(const Scene& scene) {
  // Only counts of parts and slots are compared, so a renamed part or swapped model at equal
  // counts must move rig_stamp to be noticed.
  return {scene.rig_stamp, scene.rig, scene.game_parts.size(), scene.slots.size(),
          scene.player_slot};
}

bool rig_cache_current(const Scene& scene) {
  return scene.rig_cache.key == rig_cache_key(scene);
}

void refresh_rig_cache(Scene& scene) {
  const RigCacheKey key = rig_cache_key(scene);
  RigCache& cache = scene.rig_cache;
  if (cache.key == key) return;
  const RigKind rig = scene.rig;
  const std::span<const GamePart> parts = scene.game_parts;
  const std::span<const AssetSlot> slots = scene.slots;

  cache.rig_to_part.clear();
  for (const RigBone& row : rig_bones(rig))
    cache.rig_to_part.push_back(find_game_part(parts, row.name));

  const GeometryModel* player = player_model(scene);
  cache.part_to_player_bone.clear();
  cache.part_not_limb.clear();
  for (const GamePart& part : parts) {
    cache.part_to_player_bone.push_back(player ? find_model_bone(*player, part.name)
                                               : std::nullopt);
    const bool limb = part.name == "rightArm" || part.name == "leftArm" || part.name == "head";
    cache.part_not_limb.push_back(limb ? 0 : 1);
  }
  cache.body_part = find_game_part(parts, "body");
  cache.head_part = find_game_part(parts, "head");

  // Reset first, so that leaving the player rig also drops its capsules.
  cache.capsules.reset();
  if (rig == RigKind::player) {
    cache.capsules.emplace();
    for (std::size_t i = 0; i < kCapsuleBoneCount; ++i) {
      (*cache.capsules)[i] = resolve_bone_ref(RigKind::player, parts, slots, kCapsuleBoneNames[i]);
    }
  }
  for (std::size_t i = 0; i < kAttachSlotCount; ++i) {
    cache.attach[i] = resolve_bone_ref(rig, parts, slots, kAttachPoints[i].bone_name);
  }

  cache.slots.resize(slots.size());
  for (std::size_t s = 0; s < slots.size(); ++s)
    build_slot_refs(rig, parts, slots, s, cache.slots[s]);
  // Stored last: if an allocation throws midway, the old key remains and the next refresh of the
  // unchanged scene rebuilds again.
  cache.key = key;
}

}  // namespace brisklume
