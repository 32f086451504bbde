#pragma once
// The emote work of the animation step for one slot and one wearer, over the slot's installed
// bundle and the areas of the wearer's row: clearing the slot's EmoteState before the slot is
// animated, deciding its EmoteStateInput (role variables, interruption flags, role placement and
// the emote machine), and a pet's placement hold afterwards.
//
//   reset_emote_state(slot);                                    // every slot, every wearer
//   const std::optional<SlotPlay> play = slot_play(scene, targets, index, frame);
//   EmoteStateInput input = slot_emote_input(slot, frame, play, areas, row.relative_time);
//   const bool missing = areas.emote_entry.size() > kEmoteEntryMissingVariable &&
//                        areas.emote_entry[kEmoteEntryMissingVariable] != 0.0f;
//   ... animate; write_emote_state(input, ...); apply_emote_poses(slot, ...) ...
//   slot.hold = slot_pet_hold(slot, frame, play, areas, sampled_start_delay, row.relative_time);
#include <optional>

#include "scene/animate/emote_state.hpp"
#include "scene/animate/pet_hold.hpp"
#include "scene/animate/play_request.hpp"
#include "scene/record/asset_slot.hpp"
#include "scene/record/frame_input.hpp"
#include "scene/record/row_areas.hpp"

namespace brisklume {

// Clears what the last wearer left (presence, weight, flags, placement) and refreshes the rules.
void reset_emote_state(AssetSlot& slot);

// For an emote slot whose row keeps an emote entry and a fade-out time; EmoteInputKind::nothing
// for every other slot. Writes the role variables in frames where the wearer's play request
// applies to the slot.
EmoteStateInput slot_emote_input(const AssetSlot& slot, const FrameInput& frame,
                                 const std::optional<SlotPlay>& play, const RowAreas& areas,
                                 float now);

// The hold of a pet slot whose row keeps a play record: placed while the pet plays its role's
// clip, fading out after. `start_delay` is the clip's when it was sampled in this frame.
HoldRecord slot_pet_hold(const AssetSlot& slot, const FrameInput& frame,
                         const std::optional<SlotPlay>& play, const RowAreas& areas,
                         std::optional<float> start_delay, float now);

}  // namespace brisklume
