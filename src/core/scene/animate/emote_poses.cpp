/*
 * Reworks a slot's already sampled poses by the strength of its emote. apply_emote_poses scales
 * the asset model's poses by the fade and the part model's by the weight, then marks the bones
 * that the active animations drive, moves the root by the role's placement and hangs the limbs on
 * a driven body. The marks in animated_bones link these steps: mark_active_bones fills them,
 * place_root adds the root, and the limb test reads them last.
 */
#include "scene/animate/emote_poses.hpp"

#include <algorithm>
#include <optional>

namespace brisklume {
namespace {

void weigh_pose(PoseAccumulator& pose, float weight) {
  for (std::size_t i = 0; i < 3; ++i) {
    pose.rotation[i] = pose.rotation[i] * weight;
    pose.position[i] = pose.position[i] * weight;
    pose.scale[i] = (pose.scale[i] - 1.0f) * weight + 1.0f;
  }
}

bool names_bone(const AnimationBoneMapping& mapping, std::uint32_t bone) {
  return std::find(mapping.begin(), mapping.end(), std::optional<std::uint32_t>{bone}) !=
         mapping.end();
}

// Needs a part model, which the caller has checked. Animations without a bone map, and bones
// beyond the part model, are skipped.
void mark_active_bones(AssetSlot& slot) {
  EmoteState& emote = slot.emote;
  const std::size_t bones = slot.part_model->bones.size();
  emote.animated_bones.assign(bones, 0);
  if (!slot.asset) return;
  const std::vector<AnimationBoneMapping>& channel_bones = slot.asset->channel_bones;
  for (const std::uint64_t animation : emote.active_animations) {
    if (animation >= channel_bones.size()) continue;
    for (const std::optional<std::uint32_t>& bone : channel_bones[animation]) {
      if (bone && *bone < bones) emote.animated_bones[*bone] = 1;
    }
  }
}

// A role's placement moves and turns the model's root bone.
void place_root(AssetSlot& slot, float weight) {
  EmoteState& emote = slot.emote;
  const std::optional<std::uint32_t> root = slot.bone_indices.root;
  if (emote.placement.valid == 0 || !root || *root >= slot.poses.size() ||
      *root >= emote.animated_bones.size()) {
    return;
  }
  // The offsets carry the weight themselves, so they must be added after weigh_pose ran over the
  // poses; before it they would be weighed twice.
  PoseAccumulator& pose = slot.poses[*root];
  const EmotePlacement& place = emote.placement;
  pose.position[0] = pose.position[0] + weight * (kPixelsPerBlock * place.x);
  pose.position[1] = pose.position[1] + weight * (kPixelsPerBlock * place.y);
  pose.position[2] = pose.position[2] + weight * (-kPixelsPerBlock * place.z);
  pose.rotation[1] = pose.rotation[1] + weight * place.yaw;
  // Tested before the mark is set: placed_bone names the root only when no active animation drives
  // it.
  if (emote.animated_bones[*root] == 0) emote.placed_bone = *root;
  emote.animated_bones[*root] = 1;
}

void hang_limbs_on_body(AssetSlot& slot, std::uint32_t body) {
  const PartBoneIndices& bones = slot.bone_indices;
  for (const std::optional<std::uint32_t>& limb : {bones.head, bones.right_arm, bones.left_arm}) {
    if (limb) slot.parent_overrides.push_back({*limb, body});
  }
}

// Looks through all of the asset's animations, not just the active ones.
bool any_animation_drives(const AssetSlot& slot, std::uint32_t bone) {
  if (!slot.asset) return false;
  return std::any_of(
      slot.asset->channel_bones.begin(), slot.asset->channel_bones.end(),
      [&](const AnimationBoneMapping& mapping) { return names_bone(mapping, bone); });
}

}  // namespace

void apply_emote_poses(AssetSlot& slot, bool player_slot) {
  EmoteState& emote = slot.emote;
  emote.placed_bone.reset();
  // Cleared ahead of the early returns, so no override of an earlier frame outlives its emote.
  slot.parent_overrides.clear();
  const bool shown = emote.present != 0 && emote.weight > 0.0f;
  if (slot.asset_model) {
    for (PoseAccumulator& pose : slot.asset_model->poses) {
      if (shown) {
        weigh_pose(pose, emote.fade);
      } else {
        pose.scale = {0.0f, 0.0f, 0.0f};
      }
    }
  }
  if (!slot.part_model) return;
  const std::optional<std::uint32_t> body = slot.bone_indices.body;
  // Without an emote the part poses stay as sampled, yet the player slot's limbs still follow a
  // body that some animation can drive.
  if (emote.present == 0) {
    if (player_slot && body && any_animation_drives(slot, *body)) hang_limbs_on_body(slot, *body);
    return;
  }
  const float weight = emote.weight;
  slot.animating = 1;
  for (PoseAccumulator& pose : slot.poses) weigh_pose(pose, weight);
  mark_active_bones(slot);
  place_root(slot, weight);
  if (weight > 0.0f && body && *body < emote.animated_bones.size() &&
      emote.animated_bones[*body] != 0) {
    hang_limbs_on_body(slot, *body);
  }
}

}  // namespace brisklume
