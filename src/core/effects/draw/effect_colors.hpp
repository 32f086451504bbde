#pragma once
// Colours of effect quads: the wearer's tone list, palette tints looked up in it, and gradients.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "effects/read/effect_tint.hpp"
#include "palette/palette_set.hpp"
#include "palette/recolor.hpp"
#include "palette/tone_table.hpp"

namespace brisklume {

// For each palette slot its 16 tones (recoloured around `custom` when there is any), then one
// base colour per slot: the middle tone of the slot's colours.
std::vector<std::uint32_t> effect_tone_list(const PaletteSet& palettes, ColorwayChoice choice,
                                            std::span<const CustomColor> custom);
// The same written into `list`, whose storage is reused: no allocation once it has grown.
void write_effect_tone_list(const PaletteSet& palettes, ColorwayChoice choice,
                            std::span<const CustomColor> custom, std::vector<std::uint32_t>& list);

// Tone `tone` of the slot, or its base colour without a tone; all bits set for a slot outside
// the list.
std::uint32_t palette_tint_color(std::span<const std::uint32_t> tones, const TintPalette& tint);

// The colour at `position` along the stops; all bits set for no stops.
std::uint32_t gradient_color(std::span<const GradientStop> stops, float position);

// The four channels of 0xAARRGGBB as 0..1, red first.
std::array<float, 4> color_channels(std::uint32_t argb);

}  // namespace brisklume
