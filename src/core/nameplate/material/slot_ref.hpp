#pragma once
// Palette slot references of a material: a slot id, optionally followed by a tone of one or two
// decimal digits in brackets ("accent", "accent[3]", "accent[03]"). Nodes' "slot" settings and
// the material's "outline" and "toneHint" share the rule.
#include <cstdint>
#include <optional>
#include <string_view>

#include "palette/palette_set.hpp"

namespace brisklume {

struct SlotRef {
  std::uint32_t slot = 0;        // position in the palette's slots
  std::uint32_t tone = 0;        // below tone_count and at most 15
  std::uint32_t tone_count = 0;  // the slot's tones
  bool operator==(const SlotRef&) const = default;
};

// The reference, or nothing when the text has another form, names no slot (the first slot with
// the id counts), or names a tone the slot does not have.
std::optional<SlotRef> parse_slot_ref(const PaletteSet& palettes, std::string_view text);

// The packed form used by graphs and colour words: slot * 16 + tone.
inline std::uint32_t packed_tone(const SlotRef& ref) {
  return ref.slot * 16 + ref.tone;
}

}  // namespace brisklume
