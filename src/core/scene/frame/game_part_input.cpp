/*
 * Turns the host's 12 floats for one part into the transform and pivot the scene works with, and
 * keeps the raw floats in a second table under the same index.
 */
#include "scene/frame/game_part_input.hpp"

#include <algorithm>

#include "scene/rig/pose_math.hpp"

namespace brisklume {

void apply_game_part_input(Scene& scene, std::size_t part,
                           std::span<const float, kGamePartInputFloats> floats) {
  GamePart& target = scene.game_parts.at(part);
  // Both lookups are bounds-checked before the first write, so a bad index changes nothing.
  GamePartInput& input = scene.game_part_inputs.at(part);
  const ModelVec3 rest_pivot{floats[0], floats[1], floats[2]};
  target.transform = game_part_transform(rest_pivot, floats.subspan<3, kPartPoseFloats>());
  target.pivot = game_part_pivot(rest_pivot);
  target.present = 1;
  input.set = 1;
  std::copy(floats.begin(), floats.end(), input.floats.begin());
}

}  // namespace brisklume
