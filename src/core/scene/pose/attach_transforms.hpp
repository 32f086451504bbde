#pragma once
// Where the ten attach points (model/attach_points.hpp) and other named bones sit this frame:
// the point's bone (a game part, a rig bone or a bone of an installed part model), for the two
// wing tips the posed wing of the scene's elytra, and the point's fixed offset.
//
//   refresh_rig_cache(scene);            // the frame does this first
//   const Affine head = attach_point_transform(scene, AttachSlot::head);
//   const Affine tail = bone_transform_by_name(scene, "tail");
//
// Nothing here fails: a bone that resolves to nothing is the identity, so an unresolved point
// sits at its offset in model space, and a missing elytra or wing leaves a wing tip on the root.
// Nothing allocates.
#include <string_view>

#include "model/attach_points.hpp"
#include "scene/rig/affine.hpp"
#include "scene/scene.hpp"

namespace brisklume {

// B·W·T(offset): B the point's bone through the rig cache when it is current (else by name),
// W the wing's posed elytra matrix for the wing tips when the scene holds an elytra.
Affine attach_point_transform(const Scene& scene, AttachSlot point);

// The bone named exactly `name`: the first game part of that name present this frame, chained
// up the rig in force like rig_bone_transform (rig_transform.hpp) but through the first present
// part of each row's name; failing that, the posed part-model bone of that name in the highest
// slot that has one. The identity when nothing matches.
Affine bone_transform_by_name(const Scene& scene, std::string_view name);

}  // namespace brisklume
