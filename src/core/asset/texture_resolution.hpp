#pragma once
// Paints a bundle texture in one variant (texture_variant.hpp): the pixels of an indexed texture
// take the tones of the colorway, recoloured around the wearer's custom colours; everything else
// stays as stored. Called when a wearer's colours change, not per frame.
//
//   std::vector<std::uint8_t> rgba(resolved_texture_size(texture));
//   resolve_texture(bundle.palette, texture, variant, rgba);
#include <cstdint>
#include <span>

#include "asset/cosmetic_bundle.hpp"
#include "asset/texture_variant.hpp"

namespace brisklume {

// 4 x width x height, the bytes of the painted texture; saturates at 2^64 - 1.
std::uint64_t resolved_texture_size(const CosmeticTexture& texture);

// Writes the painted texture into `rgba`, which must hold resolved_texture_size bytes (a Fault
// otherwise). The tone tables are built before the first byte is written, so a fault while
// building them (out of memory) leaves `rgba` untouched.
//
// A pixel with palette index k (1 to 255) takes the colour of recoloured tone k - 1 and its
// stored alpha scaled by that tone's alpha over the base tone's (255 for a missing or clear base
// tone), rounded and capped at 255. Index 0, an index past the table, a texture without index
// map, and one whose map or pixels do not match its sides keep the stored pixels; pixels missing
// from a short pixel list are written as 0.
void resolve_texture(const PaletteSet& palettes, const CosmeticTexture& texture,
                     const TextureVariant& variant, std::span<std::uint8_t> rgba);

}  // namespace brisklume
