/*
 * Runs the stages of one wearer's frame in a fixed order over the shared scene, from rig cache and
 * animation through bone poses to springs, elytra and effects. The root handed to animation is the
 * one the springs and effects then receive.
 */
#include "scene/frame/frame_core.hpp"

#include "scene/animate/animate_wearers.hpp"
#include "scene/effects/effect_stage.hpp"
#include "scene/pose/elytra_stage.hpp"
#include "scene/pose/pose_scene.hpp"
#include "scene/pose/spring_stage.hpp"
#include "scene/rig/rig_cache.hpp"

namespace brisklume {

void frame_core(Affine& root, Scene& scene, const FrameInput& input) {
  refresh_rig_cache(scene);
  animate_wearers(root, scene, input);
  pose_scene(scene, 0);
  const float factor = spring_physics_factor(scene.motion, input.motion);
  const bool physics = spring_physics_on(scene, input.wearer_id, input.motion, factor);
  run_spring_stage(scene, input.wearer_id, root, factor, physics);
  // Asked once, because the elytra and the effect stage both depend on the answer.
  const bool effects = scene_has_effect_slots(scene);
  if (effects || !scene.locators.empty()) run_elytra_stage(scene, input.fixed_block);
  if (effects) run_effect_stage(scene, input, root);
}

}  // namespace brisklume
