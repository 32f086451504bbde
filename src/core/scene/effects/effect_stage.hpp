#pragma once
// The effect stage of a wearer's frame: the ten attach matrices, then for every slot whose bundle
// has effects and whose table has a row for the wearer, the slot's locator matrices, one run of
// the effect engine (effects/engine/effect_engine.hpp) over what can start effects this frame
// (the host's fired effects, the live effects of the controller states), the wearer's effect
// events and one draw record. The wearer's fired effects are consumed at the end.
//
//   if (scene_has_effect_slots(scene)) {
//     run_elytra_stage(scene, input.fixed_block);   // elytra_stage.hpp; the wing tips need it
//     run_effect_stage(scene, input, root);
//   }
//
// How much shows follows the motion levels: at full motion (the wearer's and the scene's)
// everything, when either is reduced only sounds (and the rings of the wearer's particles start
// over every frame), when either is still nothing at all, though the engine still keeps the
// wearer's timers going. Bundle data never faults the stage: a slot without a row is skipped, a
// state effect that does not resolve is dropped, a short effect area is left alone. The engine's
// working lists are one per thread; once the lists have grown nothing allocates.
#include <cstddef>
#include <cstdint>
#include <span>

#include "scene/record/frame_input.hpp"
#include "scene/rig/affine.hpp"
#include "scene/scene.hpp"

namespace brisklume {

// Fired effects handed to the engine per slot and wearer, and the live state effects that travel
// without any choice being made.
inline constexpr std::size_t kMostFiredPerSlot = 64;
inline constexpr std::size_t kMostFreeStateEffects = 64;

// What the two motion levels allow: events and draw records at all, and more than sounds.
struct EffectMotion {
  bool emit = true;
  bool full = true;
};
EffectMotion effect_motion(MotionLevel scene, MotionLevel wearer);

// Whether some slot's bundle has particles, sounds, emitters or trails.
bool scene_has_effect_slots(const Scene& scene);

// The engine seed of a slot for a wearer: from the installed asset's seed and the wearer hash.
std::uint64_t effect_slot_seed(std::uint64_t asset_seed, std::uint64_t wearer_hash);

// A live state effect of a slot as the stage sees it before admission.
struct LiveStateEffect {
  const StateEffect* reference = nullptr;
  std::uint32_t controller = 0;
  std::int32_t state = 0;
  float age = 0.0f;
  bool forced = false;
  // The one emitter the controller narrowed the effect to, when has_entry is 1.
  std::uint16_t has_entry = 0;
  std::uint16_t entry = 0;
};

// How many live state effects a bundle takes in one frame without choosing among them:
// max(64, the emitters' instance limits plus the controller-bound reserved slots).
std::size_t state_effect_room(const EffectSet& set);

// Orders `live` youngest first (stable) and moves the kept ones to its front: those just started
// or forced always; the others when they are the first to claim a slot their controller reserved
// for an emitter of their named effect, or while such an emitter that stands at no locator of its
// own can still show what they started and has instance room left. Returns how many are kept.
std::size_t admit_state_effects(const EffectSet& set, std::span<LiveStateEffect> live);

void run_effect_stage(Scene& scene, const FrameInput& input, const Affine& root);

}  // namespace brisklume
