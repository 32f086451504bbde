/*
 * Picks the slots to draw and works out from the clock which sheet frame each one shows. The
 * entries borrow the slot's model and matrices rather than copying them.
 */
#include "scene/skin/visible_slots.hpp"

#include "util/float_math.hpp"
#include "util/saturate.hpp"

namespace brisklume {

std::uint32_t sheet_frame(const AssetSlot& slot, double clock, MotionLevel motion) {
  if (motion == MotionLevel::still) return 0;
  const double start = slot.play_start.value_or(0.0);
  // A NaN difference or a clock before the start becomes 0, hence frame 0.
  const float elapsed = nan_max(narrow_to_float(clock - start), 0.0f);
  // With 0.25 seconds per frame, 1 second gives frame 4, which a sheet of 3 frames wraps to 1.
  const std::uint32_t frame = saturate_cast<std::uint32_t>(elapsed / slot.sheet_frame_time);
  // Installation never stores 0 frames; a slot that did shows its first.
  return slot.sheet_frames == 0 ? 0 : frame % slot.sheet_frames;
}

void collect_visible_slots(std::span<const AssetSlot> slots, double clock, MotionLevel motion,
                           std::vector<VisibleSlot>& out) {
  out.clear();
  for (std::size_t s = 0; s < slots.size(); ++s) {
    const AssetSlot& slot = slots[s];
    if (slot.visible != 1 || !slot.part_model) continue;
    out.push_back({&*slot.part_model, slot.bone_matrices, static_cast<std::uint32_t>(s),
                   slot.sheet_frames, sheet_frame(slot, clock, motion), slot.built_in});
  }
}

}  // namespace brisklume
