/*
 * Rebuilds a nameplate's tones and ramps around a wearer's custom colours and computes the two
 * hashes that identify the result. One hash covers the palette itself, the other just the colours
 * that the text and badge settings reach through their references. Both chain every value into the
 * running hash, so the order of the feeds is part of the result.
 */
#include "palette/nameplate_colors.hpp"

#include <utility>
#include <vector>

#include "util/hash.hpp"

namespace brisklume {

NameplateColors recolor_nameplate_palette(const PaletteSet& palettes, const NameplateColors& colors,
                                          std::span<const CustomColor> custom) {
  NameplateColors out = colors;
  out.tones = recolor_tone_table(palettes, colors.colorway, custom);
  std::vector<std::vector<std::uint32_t>> ramps = slot_ramps(palettes, colors.colorway);
  for (std::size_t slot = 0; slot < palettes.slots.size(); ++slot) {
    if (!palettes.slots[slot].customizable) continue;
    const std::optional<std::uint32_t> rgb = custom_rgb_for_slot(custom, slot);
    if (!rgb) continue;
    const std::vector<std::uint32_t> tones = slot_ramp(palettes, slot, colors.colorway);
    if (tones.empty()) continue;
    // The lower middle of the ramp is the anchor of the shift: index 2 of 5 tones, index 1 of 4.
    const std::uint32_t base = tones[(tones.size() - 1) / 2];
    const ToneShift shift(base, *rgb);
    for (std::uint32_t& stop : ramps[slot]) {
      const bool is_base = (stop & 0x00FFFFFFu) == (base & 0x00FFFFFFu);
      // The anchor takes the custom RGB directly, so the wearer's exact colour appears in the ramp
      // rather than a shifted value near it.
      stop = is_base ? (stop & 0xFF000000u) | *rgb : shift.apply(stop);
    }
  }
  out.ramps = std::move(ramps);
  return out;
}

std::uint64_t hash_custom_colors(const NameplateColors& colors) {
  std::uint64_t hash = fnv1a64_u64(colors.tones.size());
  for (std::uint32_t tone : colors.tones) hash = fnv1a64_u64(tone, hash);
  for (const std::vector<std::uint32_t>& ramp : colors.ramps) {
    // The length marks where a ramp ends: without it, ramps of 2 and 1 colours would hash like
    // ramps of 1 and 2 with the same colours in a row.
    hash = fnv1a64_u64(ramp.size(), hash);
    for (std::uint32_t color : ramp) hash = fnv1a64_u64(color, hash);
  }
  return hash;
}

std::uint64_t hash_resolved_colors(std::span<const std::uint32_t> custom_colors,
                                   const NameplateColors& colors, ToneTableView table) {
  std::uint64_t hash = kFnv1a64Offset;
  const auto feed = [&](ColorRef ref) {
    hash = fnv1a64_u64(resolve_color_ref(ref, table, custom_colors, colors.ramps), hash);
  };
  const TextColorSettings& text = colors.text;
  // Kinds 0 and 1 do not use the stored reference, so a leftover value there must not change the
  // key.
  if (text.color.kind == 2) feed(text.color.color);
  if (text.shadow.kind == 2) feed(text.shadow.color);
  if (text.outline.kind == 2) feed(text.outline.color);
  for (ColorRef ref : text.candidates) feed(ref);
  for (ColorRef ref : text.backdrop_hint) feed(ref);
  const BadgeColorSettings& badge = colors.badge;
  if (badge.tint) feed(*badge.tint);
  if (badge.decoration_color && (badge.decoration == 2 || badge.decoration == 3)) {
    feed(*badge.decoration_color);
  }
  for (ColorRef ref : badge.candidates) feed(ref);
  return hash;
}

}  // namespace brisklume
