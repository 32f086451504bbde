#pragma once
// Which clip each slot plays for a wearer. The wearer's play request goes to the play targets:
// every effect bundle with a clip list when the scene has one, else the player slot. A pet that
// takes a valid role in the play plays its role's clip instead; a slot the request does not
// reach plays its first clip from its own play start, if it has one. A pet's role applies with
// or without a play request (without one, from the current frame).
//
//   const PlayTargets targets = play_targets(scene);            // once per wearer
//   if (std::optional<SlotPlay> play = slot_play(scene, targets, index, frame)) ...
#include <cstddef>
#include <cstdint>
#include <optional>

#include "scene/record/frame_input.hpp"
#include "scene/scene.hpp"

namespace brisklume {

// How long a clip-listed effect plays a clip its list gives no length for.
inline constexpr float kUnlistedClipSeconds = 3.0f;

struct PlayTargets {
  bool clip_listed = false;  // the clip-listed effect slots are the targets
  std::optional<std::uint32_t> player_slot;
};

struct SlotPlay {
  std::uint64_t clip = 0;
  double start = 0.0;      // in frame time
  double age = 0.0;        // the clock minus the start
  bool requested = false;  // the wearer's play request applies to the slot
  bool pet_role = false;   // a pet plays its role's clip
};

// Whether the slot holds an effect bundle with a clip list.
bool has_clip_list(const AssetSlot& slot);

PlayTargets play_targets(const Scene& scene);

// The slot's play; none when it plays nothing (and for an index beyond the slots).
std::optional<SlotPlay> slot_play(const Scene& scene, const PlayTargets& targets, std::size_t index,
                                  const FrameInput& frame);

}  // namespace brisklume
