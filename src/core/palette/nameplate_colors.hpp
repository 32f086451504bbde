#pragma once
// The colour part of a nameplate variant and what the nameplate runtime does with it per wearer:
// recolour it around the wearer's custom colours, and hash it for the caches that keep recoloured
// variants and colour choices. The nameplate reader fills a NameplateColors per variant; every
// other field of a variant is the reader's own and never changes here.
#include <cstdint>
#include <span>
#include <vector>

#include "palette/contrast.hpp"
#include "palette/recolor.hpp"
#include "palette/tone_table.hpp"
#include "util/shared_list.hpp"

namespace brisklume {

// The tones and ramps depend on the colorway alone: variants of one colorway share them.
struct NameplateColors {
  ColorwayChoice colorway{};
  SharedList<std::uint32_t> tones{};               // the palette's ToneTable for the variant
  SharedList<std::vector<std::uint32_t>> ramps{};  // per palette slot, the ramp stops
  TextColorSettings text{};
  BadgeColorSettings badge{};
};

// A copy whose tones and ramps are rebuilt from the palette around the custom colours: tones as
// recolor_tone_table gives them, ramps as slot_ramps gives them with the stops of customizable
// slots moved like their tones (a stop with the RGB of the slot's middle tone takes the custom
// RGB and keeps its alpha).
NameplateColors recolor_nameplate_palette(const PaletteSet& palettes, const NameplateColors& colors,
                                          std::span<const CustomColor> custom);

// FNV-1a of the tone count, the tones, and each ramp's length and colours, 8 little-endian bytes
// each: the identity of a (possibly recoloured) palette.
std::uint64_t hash_custom_colors(const NameplateColors& colors);

// FNV-1a of every colour the text and badge settings use, resolved against the table, the custom
// colours and the variant's ramps (alpha kept): the key of the colour choices of one plate.
std::uint64_t hash_resolved_colors(std::span<const std::uint32_t> custom_colors,
                                   const NameplateColors& colors, ToneTableView table);

}  // namespace brisklume
