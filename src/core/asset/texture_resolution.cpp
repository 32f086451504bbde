#include "asset/texture_resolution.hpp"

#include <algorithm>
#include <array>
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

// The colour a palette index paints, the alpha it scales the stored alpha by and the base alpha
// it divides by; index 0 and indices past the table paint nothing.
struct TonePaint {
  std::uint32_t tone = 0;
  std::uint32_t alpha = 0;
  std::uint32_t divisor = 255;
  bool paints = false;
};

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

  // What each palette index paints, worked out once instead of once a pixel.
  std::array<TonePaint, 256> paints{};
  const std::size_t tones = std::min<std::size_t>(recolored.size(), paints.size() - 1);
  for (std::size_t k = 1; k <= tones; ++k) {
    const std::uint32_t tone = recolored[k - 1];
    paints[k] = {
        .tone = tone, .alpha = tone >> 24, .divisor = base_alpha(base, k - 1), .paints = true};
  }
  const std::vector<std::uint8_t>& indices = *texture.indices;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const TonePaint& paint = paints[indices[i]];
    if (!paint.paints) continue;
    std::uint8_t* pixel = rgba.data() + 4 * i;
    pixel[0] = static_cast<std::uint8_t>(paint.tone >> 16);
    pixel[1] = static_cast<std::uint8_t>(paint.tone >> 8);
    pixel[2] = static_cast<std::uint8_t>(paint.tone);
    // Equal alphas leave the stored alpha: (a x v + v / 2) / v is a.
    if (paint.alpha != paint.divisor) {
      const std::uint32_t alpha = (pixel[3] * paint.alpha + paint.divisor / 2) / paint.divisor;
      pixel[3] = static_cast<std::uint8_t>(std::min<std::uint32_t>(alpha, 255));
    }
  }
}

}  // namespace brisklume
