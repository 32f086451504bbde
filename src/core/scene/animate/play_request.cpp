/*
 * Decides which clip a slot plays for a wearer, and since when. play_targets looks over all slots
 * once, and slot_play then uses its result for one slot at a time. A request or a valid pet role
 * is tried first, and the slot's own play start only if neither applies.
 */
#include "scene/animate/play_request.hpp"

#include <algorithm>

#include "scene/animate/emote_roles.hpp"
#include "util/float_math.hpp"

namespace brisklume {
namespace {

// The longest the clip list lets `clip` play.
double listed_length(const CosmeticBundle& bundle, std::uint64_t clip) {
  std::optional<float> longest;
  for (const EffectMoment& moment : bundle.effects.moments) {
    if (moment.has_clip != 0 && moment.clip == clip) {
      longest = longest ? nan_max(*longest, moment.seconds) : moment.seconds;
    }
  }
  return longest ? *longest : kUnlistedClipSeconds;
}

bool is_target(const PlayTargets& targets, const AssetSlot& slot, std::size_t index) {
  if (targets.clip_listed) return has_clip_list(slot);
  // An empty player_slot equals no index, so such a scene has no target here.
  return targets.player_slot == index;
}

}  // namespace

bool has_clip_list(const AssetSlot& slot) {
  const CosmeticBundle* bundle = installed_bundle(slot);
  return bundle != nullptr && bundle->kind == BundleKind::effect &&
         !bundle->effects.moments.empty();
}

PlayTargets play_targets(const Scene& scene) {
  const bool clip_listed = std::any_of(scene.slots.begin(), scene.slots.end(), has_clip_list);
  return {clip_listed, scene.player_slot};
}

std::optional<SlotPlay> slot_play(const Scene& scene, const PlayTargets& targets, std::size_t index,
                                  const FrameInput& frame) {
  if (index >= scene.slots.size()) return std::nullopt;
  const AssetSlot& slot = scene.slots[index];
  const CosmeticBundle* bundle = installed_bundle(slot);
  const bool clip_listed = has_clip_list(slot);
  const bool pet = bundle != nullptr && bundle->kind == BundleKind::pet;
  const std::optional<std::uint16_t> role =
      pet ? valid_role(frame.role, bundle->roles) : std::nullopt;
  const bool target = is_target(targets, slot, index);
  if ((frame.play && target) || role) {
    // A pet's role applies without a play too; it then starts in this frame.
    const double age = frame.play ? frame.play->age : 0.0;
    // The start is worked back from the age: at clock 100 an age of 4 gives 96.
    SlotPlay out{frame.play ? frame.play->clip_id : 0, scene.clock - age, age, true, false};
    if (role) {
      // Only the clip is replaced, so the pet runs on the same start and age as the wearer's play.
      out.clip = bundle->roles[*role].animation;
      out.pet_role = true;
    }
    // A slot with a clip list has a bundle, which makes the dereference valid. The negated test
    // also ends a play whose age is NaN.
    if (target && clip_listed && !(age <= listed_length(*bundle, out.clip))) return std::nullopt;
    return out;
  }
  // A slot with a clip list does not play by itself, even if it has a play start.
  if (slot.play_start && !clip_listed) {
    return SlotPlay{0, *slot.play_start, scene.clock - *slot.play_start, false, false};
  }
  return std::nullopt;
}

}  // namespace brisklume
