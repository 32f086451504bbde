#pragma once
// How bone names resolve in a scene, worked out once and kept until something that could change
// a resolution moves: the rig stamp, the rig, the number of game parts or slots, or the player
// slot. Frames read the cache by index and never compare names.
//
//   refresh_rig_cache(scene);                  // rebuilds only when the key moved
//   const BoneRef& head = scene.rig_cache.attach[static_cast<std::size_t>(AttachSlot::head)];
//   const ResolvedBone m = bone_ref_transform(scene.rig, scene.game_parts,
//                                             scene.rig_cache.rig_to_part, ...);
//
// A rebuild refills the lists in place, so a scene whose key settles stops allocating here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/attach_points.hpp"
#include "model/rig_tables.hpp"
#include "scene/rig/bone_refs.hpp"

namespace brisklume {

struct Scene;

// The bones the body capsules of the springs follow, in the order of their table.
inline constexpr std::size_t kCapsuleBoneCount = 6;
inline constexpr std::array<std::string_view, kCapsuleBoneCount> kCapsuleBoneNames = {
    "head", "body", "rightArm", "leftArm", "rightLeg", "leftLeg"};

// Everything a resolution depends on; the cache holds while all of it is unchanged.
struct RigCacheKey {
  std::uint32_t rig_stamp = 0;
  RigKind rig = RigKind::player;
  std::size_t game_parts = 0;
  std::size_t slots = 0;
  std::optional<std::uint32_t> player_slot;

  friend bool operator==(const RigCacheKey&, const RigCacheKey&) = default;
};

// One slot's references, per bone and locator of its models.
struct SlotRigRefs {
  // Per part-model bone: its parent name against the rig and the slots below this one. All
  // none for a bone without a parent name.
  std::vector<BoneRef> part_bones;
  // Per asset-model bone: its parent name against the rig and this slot's part model. Empty
  // without an asset model.
  std::vector<SlotBoneRef> asset_bones;
  // Per locator of the installed bundle's model, bone by bone: the name of the bone holding it,
  // against the rig and both of this slot's models. Empty when the bundle has no model.
  std::vector<SlotBoneRef> locators;
};

struct RigCache {
  std::optional<RigCacheKey> key;  // none until the first build
  // Per row of rig_bones(key->rig): the first game part of the row's name.
  std::vector<std::optional<std::size_t>> rig_to_part;
  // Per game part: the first bone of its name in the player slot's part model.
  std::vector<std::optional<std::size_t>> part_to_player_bone;
  // Per game part: 1 unless it is "rightArm", "leftArm" or "head", the parts that keep their own
  // rotation under a body turn.
  std::vector<std::uint8_t> part_not_limb;
  std::optional<std::size_t> body_part;
  std::optional<std::size_t> head_part;
  // Only on the player rig, in kCapsuleBoneNames order.
  std::optional<std::array<BoneRef, kCapsuleBoneCount>> capsules;
  // Per AttachSlot: the bone of its kAttachPoints row, against the rig in force.
  std::array<BoneRef, kAttachSlotCount> attach{};
  std::vector<SlotRigRefs> slots;  // per scene slot
};

// The key of the scene as it is now.
RigCacheKey rig_cache_key(const Scene& scene);

// Whether the cache was built under the scene's current key.
bool rig_cache_current(const Scene& scene);

// Rebuilds every list of the scene's rig cache when its key differs from rig_cache_key(scene);
// does nothing otherwise.
void refresh_rig_cache(Scene& scene);

}  // namespace brisklume
