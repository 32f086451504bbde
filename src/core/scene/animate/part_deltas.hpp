#pragma once
// What an emote on the player slot does to the host's own model parts. Once every slot is
// animated (and driven slots are filled), write_part_deltas poses each game part the emote moves
// and tells the host, per part, how far the emote moved it from the pose the host sent: a
// position and rotation difference, a scale ratio and the emote's weight. It also sets each game
// part's transform and the scene's emote play value (the flags of the emote on the player slot,
// emote_state.hpp).
//
//   drive_slots(scene.slots);
//   refresh_rig_cache(scene);
//   write_part_deltas(scene);      // scene.part_deltas: empty, or one per game part
//
// A turned body (an emote whose head and arms hang on its body) takes the other parts, all but
// the head and arms, along with it. Nothing allocates once the delta list has grown.
#include <array>
#include <cstddef>

#include "scene/rig/affine.hpp"
#include "scene/rig/pose_math.hpp"

namespace brisklume {

struct Scene;

// Position difference (3), rotation difference in radians (3), scale ratio (3), weight.
inline constexpr std::size_t kPartDeltaFloats = 10;
using PartDelta = std::array<float, kPartDeltaFloats>;
inline constexpr PartDelta kDefaultPartDelta{0, 0, 0, 0, 0, 0, 1, 1, 1, 0};

// A column no longer than this has no direction: a decomposed rotation is then 0.
inline constexpr float kShortestPoseColumn = 1e-6f;

// Position, rotation (radians, in pose_matrix's order) and scale of a 3x4 transform: the
// translation, the Euler angles of the normalised columns and the column lengths.
std::array<float, kPartPoseFloats> decompose_pose(const Affine& m);

void write_part_deltas(Scene& scene);

struct AssetSlot;

// The player slot while it holds an emote with a part model and an emote entry, whose part
// deltas write_part_deltas fills; null otherwise.
const AssetSlot* player_emote(const Scene& scene);

// A bone's pose as the host reads it: position x, minus position y, position z (model pixels),
// rotation x, y, z (the degrees made radians in single precision) and scale x, y, z.
std::array<float, kPartPoseFloats> host_bone_pose(const PoseAccumulator& pose);

}  // namespace brisklume
