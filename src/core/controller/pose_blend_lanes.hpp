#pragma once
// blend_bone_transform for the poses a blend meets every frame, with the arithmetic of a bone done
// four floats at a time. The result has the same bits as blend_bone_transform's:
//
//   PoseAccumulator shown = blend_bone_lanes(previous, current, w, shortest);
//   fold_blended_poses(into, previous_list, current_list, w, shortest);  // a whole list, folded
//
// It takes the poses whose values are all finite, with angles within a million degrees and
// positions and scales within 1e18: there no step of the blend meets a NaN or an infinity, so
// every result is fixed by the operations alone, and the lanes repeat them one for one in the
// same order. Any other pair of poses (or a NaN weight) goes to blend_bone_transform itself,
// which keeps its handling of NaN and infinities.
#include <cstddef>
#include <span>

#include "animation/animation_sampling.hpp"

namespace brisklume {

PoseAccumulator blend_bone_lanes(const PoseAccumulator& a, const PoseAccumulator& b, float w,
                                 bool shortest);

// Adds `pose` into `into`: rotation and position added, scale multiplied.
inline void fold_pose(PoseAccumulator& into, const PoseAccumulator& pose) {
  for (std::size_t axis = 0; axis < 3; ++axis) {
    into.rotation[axis] += pose.rotation[axis];
    into.position[axis] += pose.position[axis];
    into.scale[axis] *= pose.scale[axis];
  }
}

// fold_pose(into[i], blend_bone_lanes(previous[i], current[i], w, shortest)) for every bone the
// three lists share, with the same bits. The bones' rotation mixes run side by side, each step
// for several bones before the next step, so that their library calls overlap.
void fold_blended_poses(std::span<PoseAccumulator> into, std::span<const PoseAccumulator> previous,
                        std::span<const PoseAccumulator> current, float w, bool shortest);

}  // namespace brisklume
