#pragma once
// The scene's own elytra, posed for one wearer so that the wing-tip attach points
// (attach_transforms.hpp) follow the wings the wearer would show: gliding, sneaking or at rest,
// read from the wearer's owner queries.
//
//   run_elytra_stage(scene, input.fixed_block);   // fills scene.elytra_matrices
//
// The model is parsed from the built-in text on first need and kept with the scene, as is the
// list of the bones the wing tips hang on. A built-in text that does not parse is a broken build
// of the library (Fault). Once the model and its matrices exist nothing allocates.
#include <span>

#include "scene/scene.hpp"

namespace brisklume {

// Poses the scene's elytra from the wearer's 23 owner-query values and rewrites
// Scene::elytra_matrices, one world matrix per elytra bone.
void run_elytra_stage(Scene& scene, std::span<const float> owner_values);

}  // namespace brisklume
