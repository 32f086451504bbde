#pragma once
// Turns the pose accumulators of every installed slot into world-space bone matrices: each
// bone's local matrix times the matrix it hangs from, parents before children.
//
//   pose_scene(scene, 0);          // every slot, after the animation step filled the poses
//   pose_scene(scene, simulated);  // again from the first slot whose springs moved
//
// A bone hangs from, in this order: a parent override of the slot that names an earlier bone;
// its parent in the same model; for a bone whose parent lies outside the model, the rig bone or
// the bone of a lower slot of that name (the rig cache's reference), scaled by the slot's scale
// about that bone's pivot; else nothing (the identity). The slot scale thus applies once, where
// the slot's model meets an outside bone; bones below inherit it. An asset model then hangs its
// outside-parented bones from the rig or from the same slot's part model.
//
// A parent index that is not below the bone's own (a model or an override out of order) cannot
// name a posed bone: an override of that kind is passed over, a model parent of that kind gives
// the identity.
//
// Matrix lists keep their capacity, so a steady frame allocates nothing; the rig cache rebuilds
// (and allocates) only when its key moved.
#include <cstddef>

#include "scene/scene.hpp"

namespace brisklume {

// Refreshes the rig cache, then poses the slots from `first_slot` to the last in index order.
// Slots below `first_slot` keep their matrices, and later slots may hang from them.
void pose_scene(Scene& scene, std::size_t first_slot);

}  // namespace brisklume
