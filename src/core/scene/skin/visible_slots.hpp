#pragma once
// The slots the mesh and output code draw this frame, with the texture-sheet frame each shows.
//
//   collect_visible_slots(scene.slots, scene.clock, scene.motion, visible);  // refills `visible`
//   for (const VisibleSlot& v : visible) draw(*v.model, v.bone_matrices, v.sheet_frame);
//
// Entries point into the slots: they hold until the slots or their matrices change.
#include <cstdint>
#include <span>
#include <vector>

#include "model/geometry_model.hpp"
#include "scene/record/asset_slot.hpp"
#include "scene/record/scene_settings.hpp"

namespace brisklume {

struct VisibleSlot {
  const GeometryModel* model = nullptr;  // the slot's part model
  std::span<const Affine> bone_matrices;
  std::uint32_t slot = 0;
  std::uint32_t sheet_frames = 1;
  std::uint32_t sheet_frame = 0;  // below sheet_frames
  std::uint8_t built_in = 0;
};

// The sheet frame a slot shows at `clock`: frames advance every sheet_frame_time seconds from the
// play start (from time 0 while nothing plays) and wrap at the frame count. Frame 0 when nothing
// may move (MotionLevel::still), before the play start, and when the elapsed frames are not a
// number.
std::uint32_t sheet_frame(const AssetSlot& slot, double clock, MotionLevel motion);

// Replaces `out` by one entry per visible slot that holds a part model, in slot order. `out`
// keeps its capacity, so a steady frame allocates nothing.
void collect_visible_slots(std::span<const AssetSlot> slots, double clock, MotionLevel motion,
                           std::vector<VisibleSlot>& out);

}  // namespace brisklume
