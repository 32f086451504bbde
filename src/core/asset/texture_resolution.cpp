#include "asset/texture_resolution.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include "util/fault.hpp"

namespace brisklume {
namespace {

ColorwayChoice choice_of(const TextureVariant& variant) {
  if (!variant.colorway) return {};
  check(*variant.colorway <= std::numeric_limits<std::uint16_t>::max(),
        "a colorway index fits 16 bits");
  return {.use = true, .index = static_cast<std::uint16_t>(*variant.colorway)};
}

// The divisor of a pixel's alpha: the base tone's alpha, 255 where the tone is missing or clear.
std::uint32_t base_alpha(const ToneTable& base, std::size_t tone) {
  const std::uint32_t alpha = tone < base.size() ? base[tone] >> 24 : 0;
  return alpha == 0 ? 255 : alpha;
}

bool maps_every_pixel(const CosmeticTexture& texture) {
  if (!texture.indices) return false;
  const std::uint64_t pixels = std::uint64_t{texture.width} * texture.height;
  return texture.indices->size() == pixels && texture.pixels.size() / 4 == pixels &&
         texture.pixels.size() % 4 == 0;
}

}  // namespace

std::uint64_t resolved_texture_size(const CosmeticTexture& texture) {
  const std::uint64_t pixels = std::uint64_t{texture.width} * texture.height;
  return pixels > std::numeric_limits<std::uint64_t>::max() / 4
             ? std::numeric_limits<std::uint64_t>::max()
             : 4 * pixels;
}

void resolve_texture(const PaletteSet& palettes, const CosmeticTexture& texture,
                     const TextureVariant& variant, std::span<std::uint8_t> rgba) {
  check(rgba.size() == resolved_texture_size(texture), "the output holds the painted texture");
  const ColorwayChoice choice = choice_of(variant);
  const ToneTable recolored = recolor_tone_table(palettes, choice, variant.custom);
  const ToneTable base = tone_table(palettes, ColorwayChoice{});

  const std::size_t stored = std::min(texture.pixels.size(), rgba.size());
  if (stored != 0) std::memcpy(rgba.data(), texture.pixels.data(), stored);
  std::fill(rgba.begin() + static_cast<std::ptrdiff_t>(stored), rgba.end(), std::uint8_t{0});
  if (!maps_every_pixel(texture)) return;

  const std::vector<std::uint8_t>& indices = *texture.indices;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const std::size_t k = indices[i];
    if (k == 0 || k > recolored.size()) continue;
    const std::uint32_t tone = recolored[k - 1];
    std::uint8_t* pixel = rgba.data() + 4 * i;
    const std::uint32_t divisor = base_alpha(base, k - 1);
    const std::uint32_t alpha = (pixel[3] * (tone >> 24) + divisor / 2) / divisor;
    pixel[0] = static_cast<std::uint8_t>(tone >> 16);
    pixel[1] = static_cast<std::uint8_t>(tone >> 8);
    pixel[2] = static_cast<std::uint8_t>(tone);
    pixel[3] = static_cast<std::uint8_t>(std::min<std::uint32_t>(alpha, 255));
  }
}

}  // namespace brisklume
