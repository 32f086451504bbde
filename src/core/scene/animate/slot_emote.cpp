/*
 * Connects one slot's bundle and the wearer's row to the emote machine and the pet hold. Both
 * deciding functions gather the frame's play, role placement and time into a small struct and pass
 * it on with the row's areas, where the lasting state lives. They return an empty result for a
 * slot of the wrong kind or a row without the needed area. reset_emote_state has to run first,
 * since slot_emote_input reads the rules it stores.
 */
#include "scene/animate/slot_emote.hpp"

#include "scene/animate/emote_machine.hpp"
#include "scene/animate/emote_roles.hpp"
#include "util/float_math.hpp"

namespace brisklume {
namespace {

// Null for an empty slot, an asset without a bundle or another kind. The pointer is borrowed from
// the slot's asset, so it must not outlive the installation.
const CosmeticBundle* bundle_of_kind(const AssetSlot& slot, BundleKind kind) {
  if (!slot.asset || !slot.asset->shared_bundle || slot.asset->shared_bundle->kind != kind) {
    return nullptr;
  }
  return slot.asset->shared_bundle.get();
}

}  // namespace

void reset_emote_state(AssetSlot& slot) {
  EmoteState& emote = slot.emote;
  emote.present = 0;
  emote.weight = 0.0f;
  emote.flags = 0;
  emote.placement = {};
  emote.rules = slot_emote_rules(slot);
}

EmoteStateInput slot_emote_input(const AssetSlot& slot, const FrameInput& frame,
                                 const std::optional<SlotPlay>& play, const RowAreas& areas,
                                 float now) {
  const CosmeticBundle* emote = bundle_of_kind(slot, BundleKind::emote);
  if (emote == nullptr || areas.emote_entry.empty()) return {};
  EmoteFrame machine;
  if (play) {
    machine.play = EmotePlay{play->clip, narrow_to_float(play->age), play->requested};
    if (play->requested) {
      // A play that was not requested skips this, leaving the role variables in the row untouched.
      const RoleVariableIds ids = find_role_variables(emote->molang);
      machine.missing_variable =
          write_role_variables(ids, role_values(frame.role, *emote, play->clip), areas.variables);
    }
  }
  machine.hold = frame.hold;
  machine.placement = role_placement(frame.role, emote->roles);
  machine.interruptions =
      emote_interruption_flags(areas.signals, slot.emote.rules, frame.signal_bits);
  machine.now = now;
  return emote_state_input(machine, areas.emote_entry, areas.fade_out);
}

HoldRecord slot_pet_hold(const AssetSlot& slot, const FrameInput& frame,
                         const std::optional<SlotPlay>& play, const RowAreas& areas,
                         std::optional<float> start_delay, float now) {
  const CosmeticBundle* pet = bundle_of_kind(slot, BundleKind::pet);
  if (pet == nullptr || areas.play_record.empty()) return {};
  PetHoldFrame hold;
  if (play && play->pet_role) {
    const EmotePlacement place = role_placement(frame.role, pet->roles);
    // An invalid placement is left out, but the age is still passed on.
    if (place.valid != 0) hold.placement = place;
    hold.age = narrow_to_float(play->age);
  }
  hold.root = frame.root;
  hold.start_delay = start_delay;
  hold.now = now;
  return pet_placement_hold(hold, areas.play_record, areas.fade_out);
}

}  // namespace brisklume
