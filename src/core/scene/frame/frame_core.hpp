#pragma once
// The per-wearer heart of every frame: animates every slot for the wearer, poses the bones,
// swings the springs, poses the scene's elytra, runs the effect engines and appends the wearer's
// effect events and draw records to the frame's lists.
//
//   advance_clock(...);                         // once per frame, by the caller
//   for (const FrameInput& input : wearers) {
//     Affine root;
//     frame_core(root, scene, input);           // then read the wearer's bones and lists
//   }
//
// Gating, with wm the wearer's and sm the scene's motion level:
//   springs        run at factor min((1, 0.5, 0)[sm], wm == 0 ? 1 : 0), not at all when that is
//                  0, when the physics mode is none, or when it names another wearer; without
//                  physics the wearer's springs start over when physics returns;
//   elytra         posed when some locator is registered or some slot's bundle has effects;
//   effects        run whenever some slot's bundle has effects; only sounds pass unless wm and
//                  sm are both full, and nothing is emitted (no event, no draw record) when
//                  either is still.
// Every per-wearer list describes the wearer just updated; the frame's lists grow over all
// wearers until the next clock advance. Bundle data never faults it; the built-in elytra text
// failing to parse is a broken build (Fault). A steady frame allocates nothing.
#include "scene/record/frame_input.hpp"
#include "scene/rig/affine.hpp"
#include "scene/scene.hpp"

namespace brisklume {

void frame_core(Affine& root, Scene& scene, const FrameInput& input);

}  // namespace brisklume
