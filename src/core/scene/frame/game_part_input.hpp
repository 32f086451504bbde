#pragma once
// One game part's input from the host, applied the same way whether it comes with a frame or on
// its own between frames: the part's transform from the rest pivot and the pose, its pivot in
// model space, its present flag, and a copy of the 12 floats as they came.
//
//   apply_game_part_input(scene, game_part_id(scene, "head"), floats);
#include <cstddef>
#include <span>

#include "scene/scene.hpp"

namespace brisklume {

// `part` is a registered game part. The floats are the rest pivot (3), then the pose (9) as
// game_part_transform takes it.
void apply_game_part_input(Scene& scene, std::size_t part,
                           std::span<const float, kGamePartInputFloats> floats);

}  // namespace brisklume
