#pragma once
// blend_bone_transform for the poses a blend meets every frame, with the arithmetic of a bone done
// four floats at a time. The result has the same bits as blend_bone_transform's:
//
//   fold_pose(into, blend_bone_lanes(previous, current, w, shortest));
//
// It takes the poses whose values are all finite, with angles within a million degrees and
// positions and scales within 1e18: there no step of the blend meets a NaN or an infinity, so
// every result is fixed by the operations alone, and the lanes repeat them one for one in the
// same order. Any other pair of poses (or a NaN weight) goes to blend_bone_transform itself,
// which keeps its handling of NaN and infinities.
#include "animation/animation_sampling.hpp"

namespace brisklume {

PoseAccumulator blend_bone_lanes(const PoseAccumulator& a, const PoseAccumulator& b, float w,
                                 bool shortest);

}  // namespace brisklume
