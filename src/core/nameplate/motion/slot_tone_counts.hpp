#pragma once
// How many tones each palette slot of a nameplate has for a variant: the length of the slot's
// ramp in the variant's colorway (interpolated ramps count their steps), capped at 16; 0 for a
// slot past the palette's slots. The frame palette, the compositor and the registry's per-variant
// tone counts all count tones this way.
#include <array>
#include <cstddef>
#include <cstdint>

#include "nameplate/format/nameplate_bundle.hpp"

namespace brisklume {

inline constexpr std::size_t kPlatePaletteSlots = 32;

using SlotToneCounts = std::array<std::uint8_t, kPlatePaletteSlots>;

std::uint8_t slot_tone_count(const NameplateBundle& bundle, ColorwayChoice colorway,
                             std::size_t slot);

// slot_tone_count of slots 0..31 in the variant's colorway.
SlotToneCounts slot_tone_counts(const NameplateBundle& bundle, const NameplateVariant& variant);

}  // namespace brisklume
