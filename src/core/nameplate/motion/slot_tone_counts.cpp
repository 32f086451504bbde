#include "nameplate/motion/slot_tone_counts.hpp"

#include <algorithm>

namespace brisklume {

std::uint8_t slot_tone_count(const NameplateBundle& bundle, ColorwayChoice colorway,
                             std::size_t slot) {
  // The size alone: resampling an interpolated ramp to count its steps would cost the frame
  // palette most of its time.
  const std::size_t tones = slot_ramp_size(bundle.palettes, slot, colorway);
  return static_cast<std::uint8_t>(std::min<std::size_t>(tones, kTonesPerSlot));
}

SlotToneCounts slot_tone_counts(const NameplateBundle& bundle, const NameplateVariant& variant) {
  SlotToneCounts counts{};
  for (std::size_t slot = 0; slot < counts.size(); ++slot) {
    counts[slot] = slot_tone_count(bundle, variant.colors.colorway, slot);
  }
  return counts;
}

}  // namespace brisklume
