/*
 * Poses the host's model parts under the emote on the player slot and records how far each one
 * moved. write_part_deltas fills the delta list with defaults, derives the body's turn, then sends
 * each part that is set and present through pose_part. There driven_bone says whether the emote
 * moves the part's own bone, compose_driven mixes that bone with the host's pose, and the body's
 * turn is laid over the parts that follow the body. The turn has to be known before the loop,
 * because a part may come up ahead of the body.
 */
#include "scene/animate/part_deltas.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "scene/scene.hpp"

namespace brisklume {
namespace {

using PoseFloats = std::array<float, kPartPoseFloats>;

struct PartInput {
  ModelVec3 rest_pivot;
  PartPose pose;
};

// The first three floats are the rest pivot, the nine after them the pose. The pose is a view into
// the input's floats, so the GamePartInput must outlive the result.
PartInput part_input(const GamePartInput& input) {
  return {{input.floats[0], input.floats[1], input.floats[2]},
          PartPose{input.floats.data() + 3, kPartPoseFloats}};
}

Affine matrix_of(PartPose pose) {
  return pose_matrix({pose[0], pose[1], pose[2]}, {pose[3], pose[4], pose[5]},
                     {pose[6], pose[7], pose[8]});
}

// What the emote on the player slot needs for its game parts.
struct EmoteParts {
  const AssetSlot& slot;
  float weight = 0.0f;
  std::optional<Affine> body_turn;  // the body's move, when the emote turns the body
};

// The player-slot bone the game part maps to, when the emote moves it.
std::optional<std::uint32_t> driven_bone(const Scene& scene, const EmoteParts& emote,
                                         std::size_t part) {
  const auto& map = scene.rig_cache.part_to_player_bone;
  // Written as a negated comparison, the test also turns away a NaN weight. An emote without
  // weight drives no bone, and so gives no body turn either.
  if (part >= map.size() || !map[part] || !(emote.weight > 0.0f)) return std::nullopt;
  const std::size_t bone = *map[part];
  const EmoteState& state = emote.slot.emote;
  // compose_driven indexes the slot's poses with this bone unchecked, so the bound is enforced
  // here.
  if (bone >= state.animated_bones.size() || state.animated_bones[bone] == 0 ||
      bone >= emote.slot.poses.size()) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(bone);
}

// Whether the part moves toward its rest pose as the emote weighs in, instead of keeping the
// host's pose under the emote's.
bool blends_to_rest(const Scene& scene, const EmoteParts& emote, std::size_t part,
                    std::uint32_t bone) {
  const EmoteState& state = emote.slot.emote;
  // The bone that received the role placement keeps the host's pose, whatever the rules say.
  if (state.placed_bone == bone) return false;
  if (state.rules.allow_vanilla_pose) {
    return scene.rig_cache.head_part == part && state.rules.absolute_head;
  }
  return true;
}

ComposedPartPose compose_driven(const Scene& scene, const EmoteParts& emote, std::size_t part,
                                std::uint32_t bone, const PartInput& input) {
  return compose_part_pose(input.rest_pivot, input.pose, emote.slot.poses[bone], emote.weight,
                           blends_to_rest(scene, emote, part, bone));
}

std::optional<Affine> body_turn(const Scene& scene, const EmoteParts& emote) {
  const std::optional<std::size_t> body = scene.rig_cache.body_part;
  if (!body || emote.slot.parent_overrides.empty() || *body >= scene.game_part_inputs.size() ||
      scene.game_part_inputs[*body].set == 0) {
    return std::nullopt;
  }
  const std::optional<std::uint32_t> bone = driven_bone(scene, emote, *body);
  if (!bone) return std::nullopt;
  const PartInput input = part_input(scene.game_part_inputs[*body]);
  const ComposedPartPose composed = compose_driven(scene, emote, *body, *bone, input);
  const PartPose base{composed.data(), kPartPoseFloats};
  const PartPose combined{composed.data() + kPartPoseFloats, kPartPoseFloats};
  const std::optional<Affine> base_inverse = invert_affine(matrix_of(base));
  if (!base_inverse) return std::nullopt;
  // The turn carries the base pose onto the combined one, so that it can be applied to other parts
  // as well. A body going from x 1 to x 3 gives a shift of 2, which takes a part at x 5 to x 7.
  return compose_affine(matrix_of(combined), *base_inverse);
}

bool follows_body(const Scene& scene, std::size_t part) {
  const auto& not_limb = scene.rig_cache.part_not_limb;
  return part < not_limb.size() && not_limb[part] != 0;
}

PartDelta delta_of(const PoseFloats& pose, PartPose input, float weight) {
  PartDelta delta;
  // Angles are subtracted as they are, without wrapping: 3.1 against an input of -3.1 gives 6.2.
  for (std::size_t i = 0; i < 6; ++i) delta[i] = pose[i] - input[i];
  // A zero input scale has no ratio and reports 1 instead of dividing by zero. An input of 0.5
  // posed to 1.5 gives 3.
  for (std::size_t i = 6; i < 9; ++i) delta[i] = input[i] == 0.0f ? 1.0f : pose[i] / input[i];
  delta[9] = weight;
  return delta;
}

void pose_part(Scene& scene, const EmoteParts& emote, std::size_t part) {
  const PartInput input = part_input(scene.game_part_inputs[part]);
  GamePart& game_part = scene.game_parts[part];
  // The body's own pose made the turn: turning it again would double it.
  const bool turned =
      emote.body_turn && follows_body(scene, part) && scene.rig_cache.body_part != part;
  PoseFloats pose;
  if (const std::optional<std::uint32_t> bone = driven_bone(scene, emote, part)) {
    const ComposedPartPose composed = compose_driven(scene, emote, part, *bone, input);
    std::copy(composed.begin() + kPartPoseFloats, composed.end(), pose.begin());
    if (turned) pose = decompose_pose(compose_affine(*emote.body_turn, matrix_of(pose)));
  } else if (turned) {
    pose = decompose_pose(compose_affine(*emote.body_turn, matrix_of(input.pose)));
  } else {
    // A part neither driven nor turned keeps the default delta, weight 0 included, that
    // write_part_deltas assigned.
    game_part.transform = game_part_transform(input.rest_pivot, input.pose);
    return;
  }
  game_part.transform = game_part_transform(input.rest_pivot, pose);
  scene.part_deltas[part] = delta_of(pose, input.pose, emote.weight);
}

}  // namespace

const AssetSlot* player_emote(const Scene& scene) {
  if (!scene.player_slot || *scene.player_slot >= scene.slots.size()) return nullptr;
  const AssetSlot& slot = scene.slots[*scene.player_slot];
  if (!slot.part_model || !slot.asset || !slot.asset->shared_bundle ||
      slot.asset->shared_bundle->kind != BundleKind::emote || !slot.asset->record_sections.emote) {
    return nullptr;
  }
  return &slot;
}

std::array<float, kPartPoseFloats> host_bone_pose(const PoseAccumulator& pose) {
  return {pose.position[0],
          -pose.position[1],
          pose.position[2],
          pose.rotation[0] * kDegreesToRadiansF,
          pose.rotation[1] * kDegreesToRadiansF,
          pose.rotation[2] * kDegreesToRadiansF,
          pose.scale[0],
          pose.scale[1],
          pose.scale[2]};
}

PoseFloats decompose_pose(const Affine& m) {
  PoseFloats pose{m[3], m[7], m[11], 0, 0, 0, 0, 0, 0};
  std::array<float, 9> unit{};
  bool directed = true;
  for (std::size_t c = 0; c < 3; ++c) {
    // The matrix is stored row by row, so column c lies at c, 4 + c and 8 + c, and the translation
    // at 3, 7 and 11.
    const float x = m[c], y = m[4 + c], z = m[8 + c];
    const float length = std::sqrt(x * x + y * y + z * z);
    pose[6 + c] = length;
    // One column without direction drops all three angles. The infinite or NaN unit values its
    // division may produce are then not read.
    if (std::isnan(length) || length <= kShortestPoseColumn) directed = false;
    unit[c] = x / length;
    unit[3 + c] = y / length;
    unit[6 + c] = z / length;
  }
  if (directed) {
    // Rz(c)·Ry(b)·Rx(a): row 2 is (-sin b, cos b sin a, cos b cos a), column 0 is
    // (cos c cos b, sin c cos b, -sin b).
    pose[3] = std::atan2(unit[7], unit[8]);
    // Taking the cosine as a root keeps this angle between -90 and 90 degrees and avoids an
    // arcsine, which fails once rounding pushes its argument past 1.
    pose[4] = std::atan2(-unit[6], std::sqrt(unit[7] * unit[7] + unit[8] * unit[8]));
    pose[5] = std::atan2(unit[3], unit[0]);
  }
  return pose;
}

void write_part_deltas(Scene& scene) {
  // Both results are reset before the lookup, so a scene whose emote is gone reports nothing left
  // from an earlier call.
  scene.part_deltas.clear();
  scene.emote_play = 0;
  const AssetSlot* slot = player_emote(scene);
  if (slot == nullptr) return;
  scene.emote_play = slot->emote.flags;
  EmoteParts emote{*slot, slot->emote.present != 0 ? slot->emote.weight : 0.0f, std::nullopt};
  const std::size_t parts = scene.game_parts.size();
  scene.part_deltas.assign(parts, kDefaultPartDelta);
  emote.body_turn = body_turn(scene, emote);
  for (std::size_t part = 0; part < parts && part < scene.game_part_inputs.size(); ++part) {
    if (scene.game_part_inputs[part].set == 0 || scene.game_parts[part].present == 0) continue;
    pose_part(scene, emote, part);
  }
}

}  // namespace brisklume
