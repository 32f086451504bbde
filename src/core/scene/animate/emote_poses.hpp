#pragma once
// An animated slot's poses under its emote: the emote's own bones fade with it, the player
// model's bones are weighed by it, a role moves the model's root, and a turned body carries the
// head and arms with it.
//
//   ... animate the slot, then write_emote_state(..., slot.emote, ...) ...
//   apply_emote_poses(slot, slot_index == scene.player_slot);
//
// The slot's parent overrides and placed bone are rewritten; nothing allocates once the
// animated-bone list has grown to the part model.
#include "scene/record/asset_slot.hpp"

namespace brisklume {

void apply_emote_poses(AssetSlot& slot, bool player_slot);

}  // namespace brisklume
