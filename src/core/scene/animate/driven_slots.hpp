#pragma once
// A driven slot shows the pose its driver's emote gives its own bones: once every slot is
// animated, drive_slots copies the driver's asset-model poses into each driven slot's part-model
// poses. A driven slot whose driver cannot give them (itself, a slot beyond the list, no asset
// model, a different bone count) shows nothing: every scale is 0.
//
//   drive_slots(scene.slots);   // after the last slot was animated
#include <span>

#include "scene/record/asset_slot.hpp"

namespace brisklume {

void drive_slots(std::span<AssetSlot> slots);

}  // namespace brisklume
