/*
 * Turns a loop frame into a sheet frame index in two stages, first into whole layer steps, then
 * through the timeline's holds or, without a timeline, round the sheet.
 */
#include "nameplate/motion/sprite_frame.hpp"

#include <algorithm>

namespace brisklume {

std::size_t sprite_sheet_frames(const NameplateBundle& bundle, std::uint16_t sprite) {
  if (sprite >= bundle.sprites.size()) return 1;
  return std::max<std::size_t>(bundle.sprites[sprite].frames.size(), 1);
}

std::uint16_t loop_sprite_frame(const SpriteLayer& sprite, std::uint16_t step,
                                std::size_t frame_count, std::uint16_t loop_frame) {
  const std::size_t last = std::max<std::size_t>(frame_count, 1) - 1;
  const std::uint64_t q = loop_frame / std::max<std::uint16_t>(step, 1);
  const std::vector<TimelineStep>& timeline = sprite.timeline;
  if (timeline.empty())
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(q % (last + 1), 0xFFFF));
  std::uint64_t total = 0;
  for (const TimelineStep& entry : timeline) total += entry.hold;
  // Holds are at least 1 as read; a list of zero holds shows its first entry.
  std::size_t shown = 0;
  if (total > 0) {
    // With holds 2, 3 and 1 the total is 6: q = 10 leaves 4, the first entry takes 2, and the
    // remaining 2 falls in the second. Since rest starts below the total, the walk stops before
    // the list ends.
    std::uint64_t rest = q % total;
    while (rest >= timeline[shown].hold) {
      rest -= timeline[shown].hold;
      ++shown;
    }
  }
  return static_cast<std::uint16_t>(std::min<std::size_t>(timeline[shown].frame, last));
}

}  // namespace brisklume
