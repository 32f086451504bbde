/*
 * Builds a wearer's flat list of palette tones and turns palette tints and gradients into packed
 * colours. write_effect_tone_list and palette_tint_color share one layout: a block of
 * kTonesPerSlot tones per slot, then one base colour per slot. A change to that layout has to be
 * made in both.
 */
#include "effects/draw/effect_colors.hpp"

#include <algorithm>
#include <cmath>

#include "util/float_math.hpp"

namespace brisklume {

std::vector<std::uint32_t> effect_tone_list(const PaletteSet& palettes, ColorwayChoice choice,
                                            std::span<const CustomColor> custom) {
  std::vector<std::uint32_t> list;
  write_effect_tone_list(palettes, choice, custom, list);
  return list;
}

void write_effect_tone_list(const PaletteSet& palettes, ColorwayChoice choice,
                            std::span<const CustomColor> custom, std::vector<std::uint32_t>& list) {
  const std::size_t slots = palettes.slots.size();
  list.reserve(slots * (kTonesPerSlot + 1));
  if (custom.empty()) {
    write_tone_table(palettes, choice, list);
  } else {
    write_recolored_tone_table(palettes, choice, custom, list);
  }
  // Pads or cuts the tones to their exact length, so that the base colours start at slots *
  // kTonesPerSlot.
  list.resize(slots * kTonesPerSlot, 0u);
  for (std::size_t slot = 0; slot < slots; ++slot) {
    // The lower middle is taken: 5 colours give tone 2 and 4 give tone 1. An empty ramp counts as
    // one colour and gives tone 0.
    const std::size_t colors = std::max<std::size_t>(slot_ramp_size(palettes, slot, choice), 1);
    list.push_back(list[slot * kTonesPerSlot + std::min<std::size_t>((colors - 1) / 2, 15)]);
  }
}

std::uint32_t palette_tint_color(std::span<const std::uint32_t> tones, const TintPalette& tint) {
  // With 16 tones a slot takes 17 entries, so 34 entries mean 2 slots, and the base colour of slot
  // 1 is entry 33.
  const std::size_t slots = tones.size() / (kTonesPerSlot + 1);
  if (tint.slot >= slots) return kWhiteColor;
  if (tint.tone) return tones[tint.slot * kTonesPerSlot + std::min<std::size_t>(*tint.tone, 15)];
  return tones[slots * kTonesPerSlot + tint.slot];
}

std::uint32_t gradient_color(std::span<const GradientStop> stops, float position) {
  if (stops.empty()) return kWhiteColor;
  if (stops.size() == 1 || std::isnan(position) || position <= stops.front().position) {
    return stops.front().color;
  }
  if (position >= stops.back().position) return stops.back().color;
  // The first stop above the position; the one before it is at or below.
  std::size_t low = 0;
  // The stops have to be in ascending order. The early returns leave low at or below the position
  // and high above it, and each halving keeps that true.
  std::size_t high = stops.size() - 1;
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    (stops[middle].position <= position ? low : high) = middle;
  }
  const GradientStop& a = stops[low];
  const GradientStop& b = stops[high];
  const float span = b.position - a.position;
  const float f = span > 0.0f ? (position - a.position) / span : 0.0f;
  std::uint32_t color = 0;
  // Each byte is blended on its own, and adding 0.5 rounds to the nearest value: halfway from 0 to
  // 255 gives 128.
  for (int shift = 0; shift < 32; shift += 8) {
    const float from = static_cast<float>((a.color >> shift) & 0xFFu) / 255.0f;
    const float to = static_cast<float>((b.color >> shift) & 0xFFu) / 255.0f;
    const float channel = clamp_nan(from + (to - from) * f, 0.0f, 1.0f);
    color |= static_cast<std::uint32_t>(channel * 255.0f + 0.5f) << shift;
  }
  return color;
}

std::array<float, 4> color_channels(std::uint32_t argb) {
  const auto channel = [&](int shift) {
    return static_cast<float>((argb >> shift) & 0xFFu) / 255.0f;
  };
  return {channel(16), channel(8), channel(0), channel(24)};
}

}  // namespace brisklume
