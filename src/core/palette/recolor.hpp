#pragma once
// Recolouring around a player's custom colours: the middle tone of a customizable slot becomes
// the chosen colour, and every other tone keeps its OKLab lightness, chroma and hue distance from
// that middle tone.
#include <cstdint>
#include <optional>
#include <span>

#include "palette/oklab.hpp"
#include "palette/tone_table.hpp"

namespace brisklume {

// A wearer's colour for one slot. When several pairs name one slot the last counts.
struct CustomColor {
  std::uint8_t slot = 0;
  std::uint32_t rgb = 0;  // the low 24 bits; the top byte is not used
};

// The RGB of the last pair naming `slot`, if any.
std::optional<std::uint32_t> custom_rgb_for_slot(std::span<const CustomColor> custom,
                                                 std::size_t slot);

// How one ramp is moved: from its middle tone `base` to the custom colour.
class ToneShift {
 public:
  ToneShift(std::uint32_t base, std::uint32_t custom_rgb);

  // `tone` moved by the shift, keeping its own alpha.
  std::uint32_t apply(std::uint32_t tone) const;

 private:
  Oklch base_;
  Oklch custom_;
};

// tone_table of the palette and choice, with the rows of customizable slots named by a pair
// recoloured. A pair for a slot that is not customizable or past the slots changes nothing.
ToneTable recolor_tone_table(const PaletteSet& palettes, ColorwayChoice choice,
                             std::span<const CustomColor> custom);
// The same written into `table`, whose storage is reused: no allocation once it has grown.
void write_recolored_tone_table(const PaletteSet& palettes, ColorwayChoice choice,
                                std::span<const CustomColor> custom, ToneTable& table);

}  // namespace brisklume
