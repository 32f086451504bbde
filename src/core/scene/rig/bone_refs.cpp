/*
 * Resolves bone names to indexes and turns those indexes into transforms. resolve_bone_ref does
 * the name comparisons up front; bone_ref_transform then asks the rig, next the referenced slot
 * bone, and last searches the lower slots by name. Slot matrices are read as they stand, so a slot
 * has to be posed before others can hang from its bones.
 */
#include "scene/rig/bone_refs.hpp"

#include <algorithm>

namespace brisklume {
namespace {

// The matrix and pivot of a posed part-model bone; none when the slot has not posed that far.
std::optional<ResolvedBone> posed_slot_bone(const AssetSlot& slot, std::size_t bone) {
  // The matrix list can be shorter than the model's bone list, so the index is checked against
  // both.
  if (!slot.part_model || bone >= slot.bone_matrices.size() ||
      bone >= slot.part_model->bones.size()) {
    return std::nullopt;
  }
  return ResolvedBone{true, slot.bone_matrices[bone], slot.part_model->bones[bone].pivot};
}

}  // namespace

std::optional<std::size_t> find_game_part(std::span<const GamePart> parts, std::string_view name) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].name == name) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> find_model_bone(const GeometryModel& model, std::string_view name) {
  for (std::size_t i = 0; i < model.bones.size(); ++i) {
    if (model.bones[i].name == name) return i;
  }
  return std::nullopt;
}

BoneRef resolve_bone_ref(RigKind rig, std::span<const GamePart> parts,
                         std::span<const AssetSlot> slots, std::string_view name) {
  // Game part and rig row are looked up independently of the slot bone, which serves as the
  // fallback when the rig yields no transform.
  BoneRef ref{find_game_part(parts, name), find_rig_bone(rig, name), std::nullopt};
  // Counts down without wrapping below zero: three slots are visited as 2, 1, 0, and an empty list
  // is skipped.
  for (std::size_t s = slots.size(); s-- > 0;) {
    if (!slots[s].part_model) continue;
    if (const std::optional<std::size_t> bone = find_model_bone(*slots[s].part_model, name)) {
      ref.slot_bone = SlotBone{s, *bone};
      break;
    }
  }
  return ref;
}

ResolvedBone bone_ref_transform(RigKind rig, std::span<const GamePart> parts,
                                std::span<const std::optional<std::size_t>> rig_to_part,
                                std::span<const AssetSlot> slots, std::size_t slot_limit,
                                const BoneRef& ref, std::string_view name) {
  const ResolvedBone from_rig =
      rig_bone_transform(rig, parts, rig_to_part, ref.game_part, ref.rig_row);
  if (from_rig.found || !ref.slot_bone) return from_rig;
  const std::size_t limit = std::min(slot_limit, slots.size());
  // A reference at or above the limit ends here without a search: with limit 2 and a reference to
  // slot 3, a bone of that name in slot 1 is not used. A caller that wants it must resolve against
  // the lower slots alone.
  if (ref.slot_bone->slot >= limit) return {};
  if (std::optional<ResolvedBone> bone =
          posed_slot_bone(slots[ref.slot_bone->slot], ref.slot_bone->bone))
    return *bone;
  // Reached when the referenced bone has no matrix yet; a lower slot may already have posed one of
  // that name.
  return find_posed_slot_bone(slots, limit, name);
}

ResolvedBone find_posed_slot_bone(std::span<const AssetSlot> slots, std::size_t slot_limit,
                                  std::string_view name) {
  for (std::size_t s = std::min(slot_limit, slots.size()); s-- > 0;) {
    if (!slots[s].part_model) continue;
    const std::optional<std::size_t> bone = find_model_bone(*slots[s].part_model, name);
    if (!bone) continue;
    if (std::optional<ResolvedBone> posed = posed_slot_bone(slots[s], *bone)) return *posed;
  }
  return {};
}

}  // namespace brisklume
