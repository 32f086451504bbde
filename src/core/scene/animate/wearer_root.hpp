#pragma once
// The wearer's root matrix once every slot is animated: the frame's root, moved toward the hold
// of the first slot that holds the wearer (a pet placing its wearer for a role, pet_hold.hpp) by
// that hold's weight.
//
//   const Affine root = wearer_root_matrix(scene.slots, frame.root);
#include <span>

#include "scene/record/asset_slot.hpp"
#include "scene/rig/affine.hpp"

namespace brisklume {

// A rotation whose quaternion's vector part is no longer than this counts as none.
inline constexpr float kSmallestHoldRotation = 1e-7f;

// `hold` taken `weight` of the way from the identity: its rotation angle, its uniform scale less
// one and its translation each times the weight. The identity when the hold has no valid
// uniform scale; the hold itself at a weight of 1 or more.
Affine blend_hold(const Affine& hold, float weight);

// The frame's root composed with the blended hold of the first slot, in slot order, whose hold
// is valid with a weight above 0; the frame's root when no slot holds the wearer.
Affine wearer_root_matrix(std::span<const AssetSlot> slots, const Affine& frame_root);

}  // namespace brisklume
