#pragma once
// The animation step of one frame for one wearer: walks the scene's slots in order and, for each
// that holds something, brings the wearer's row of that slot up to date with the frame's
// signals, fills the slot's Molang inputs, runs its reactions, plays the requested clip or ticks
// its controllers, steps the animation events and leaves the slot's poses, palette and play
// windows ready for the pose stage and the effect stage.
//
//   Affine root;
//   animate_wearers(root, scene, input);   // once per wearer, after the rig cache, before posing
//
// A slot with a controller set animates only while it has a play: its controllers stand still
// (and keep no row for the wearer) until the host plays the slot. Everything that must outlive
// the frame lives in the wearer's rows; the slots' working state is rewritten for every wearer.
// Molang work is capped at kMolangStepsPerCall steps per wearer, shared by the slots in slot
// order, and what is left stays in Scene::molang_budget. A wearer at motion level 2 in a scene
// that is not is re-animated ten times a second at its own phase and otherwise shown from the
// pose its row keeps. Bundle data never makes the step fault: short rows, indices past their
// lists and missing names make the work they concern a no-op. Once the per-slot lists have grown
// a frame allocates nothing.
#include "scene/record/frame_input.hpp"
#include "scene/rig/affine.hpp"
#include "scene/scene.hpp"

namespace brisklume {

// Bit 7 of a wearer's signal bits: the cosmetics were equipped in this frame.
inline constexpr std::uint32_t kEquipSignalBit = 1u << 7;

void animate_wearers(Affine& root, Scene& scene, const FrameInput& input);

}  // namespace brisklume
