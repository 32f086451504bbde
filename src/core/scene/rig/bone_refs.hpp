#pragma once
// A bone name resolved once against everything a cosmetic can hang from: the host's game parts,
// the bones of the rig in force and the part-model bones of the installed slots. The rig cache
// (rig_cache.hpp) keeps these references so that a frame never compares names; a frame turns a
// reference into a world matrix with bone_ref_transform.
//
//   const BoneRef ref = resolve_bone_ref(scene.rig, scene.game_parts, scene.slots, "head");
//   const ResolvedBone head = bone_ref_transform(scene.rig, scene.game_parts,
//                                                cache.rig_to_part, scene.slots,
//                                                scene.slots.size(), ref, "head");
//
// Resolution compares bytes exactly and takes the first game part, the first rig row and, among
// slots, the highest-numbered slot holding a part-model bone of the name (its first such bone).
// Passing only the slots below some index confines the slot search to them.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "model/rig_tables.hpp"
#include "scene/record/asset_slot.hpp"
#include "scene/record/host_registrations.hpp"
#include "scene/rig/rig_transform.hpp"

namespace brisklume {

// A part-model bone of a slot.
struct SlotBone {
  std::size_t slot = 0;
  std::size_t bone = 0;

  friend bool operator==(const SlotBone&, const SlotBone&) = default;
};

struct BoneRef {
  std::optional<std::size_t> game_part;  // into the scene's game parts
  std::optional<std::size_t> rig_row;    // into rig_bones(rig)
  std::optional<SlotBone> slot_bone;

  friend bool operator==(const BoneRef&, const BoneRef&) = default;
};

// A name resolved within one slot: the game part and rig row as in BoneRef, and the bones of
// that name in the slot's own part model and asset model.
struct SlotBoneRef {
  std::optional<std::size_t> game_part;
  std::optional<std::size_t> rig_row;
  std::optional<std::size_t> part_bone;
  std::optional<std::size_t> asset_bone;

  friend bool operator==(const SlotBoneRef&, const SlotBoneRef&) = default;
};

// The first game part named exactly `name`.
std::optional<std::size_t> find_game_part(std::span<const GamePart> parts, std::string_view name);

// The first bone named exactly `name`.
std::optional<std::size_t> find_model_bone(const GeometryModel& model, std::string_view name);

BoneRef resolve_bone_ref(RigKind rig, std::span<const GamePart> parts,
                         std::span<const AssetSlot> slots, std::string_view name);

// Where the bone `ref` names sits this frame. The rig first (rig_bone_transform of the
// reference's game part and rig row); failing that, and only when the reference names a slot
// bone below `slot_limit`, that bone's matrix and pivot once the slot has posed it; when it has
// not, the first bone named `name` in the highest slot below the limit that has posed it. Not
// found otherwise. Slots at or above the limit are never read, so a slot being posed passes
// its own index and sees only the slots posed before it.
ResolvedBone bone_ref_transform(RigKind rig, std::span<const GamePart> parts,
                                std::span<const std::optional<std::size_t>> rig_to_part,
                                std::span<const AssetSlot> slots, std::size_t slot_limit,
                                const BoneRef& ref, std::string_view name);

// The first bone named `name` in the highest slot below `slot_limit` that has posed it (a slot
// whose bone of that name lies past its matrices is passed over); not found otherwise.
ResolvedBone find_posed_slot_bone(std::span<const AssetSlot> slots, std::size_t slot_limit,
                                  std::string_view name);

}  // namespace brisklume
