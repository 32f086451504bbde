#include "scene/frame_core.hpp"

#include "scene/animate_wearers.hpp"
#include "scene/effect_stage.hpp"
#include "scene/elytra_stage.hpp"
#include "scene/pose_scene.hpp"
#include "scene/rig_cache.hpp"
#include "scene/spring_stage.hpp"

namespace brisklume {

void frame_core(Affine& root, Scene& scene, const FrameInput& input) {
  refresh_rig_cache(scene);
  animate_wearers(root, scene, input);
  pose_scene(scene, 0);
  const float factor = spring_physics_factor(scene.motion, input.motion);
  const bool physics = spring_physics_on(scene, input.wearer_id, input.motion, factor);
  run_spring_stage(scene, input.wearer_id, root, factor, physics);
  const bool effects = scene_has_effect_slots(scene);
  if (effects || !scene.locators.empty()) run_elytra_stage(scene, input.fixed_block);
  if (effects) run_effect_stage(scene, input, root);
}

}  // namespace brisklume
