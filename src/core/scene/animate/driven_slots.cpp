/*
 * Pairs each driven slot with the slot its driver_slot names and copies that slot's asset-model
 * poses and readiness flags, or hides the driven slot.
 */
#include "scene/animate/driven_slots.hpp"

#include <algorithm>

namespace brisklume {

void drive_slots(std::span<AssetSlot> slots) {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    AssetSlot& slot = slots[i];
    if (!slot.driver_slot) continue;
    const std::size_t driver_index = *slot.driver_slot;
    const AssetSlot* driver =
        driver_index != i && driver_index < slots.size() ? &slots[driver_index] : nullptr;
    // The bone counts must match because the copy below writes into slot.poses without growing it.
    if (driver != nullptr && driver->asset_model &&
        driver->asset_model->poses.size() == slot.poses.size()) {
      std::copy(driver->asset_model->poses.begin(), driver->asset_model->poses.end(),
                slot.poses.begin());
      slot.animating = driver->animating;
      slot.pose_ready = driver->pose_ready;
      continue;
    }
    // Only the scales change here; the slot's animating and pose_ready keep the values they had.
    for (PoseAccumulator& pose : slot.poses) pose.scale = {0.0f, 0.0f, 0.0f};
  }
}

}  // namespace brisklume
