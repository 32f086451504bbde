#pragma once
// A texture a material samples on the CPU: a bundle PNG image after decoding, or a game texture
// the host handed over for fallback jobs. Texel (row, column) is the four bytes red, green, blue,
// alpha at 4 * (row * width + column); readers check offsets against `rgba`, which a host texture
// may leave shorter than its sides say.
#include <cstdint>
#include <vector>

namespace brisklume {

struct PlateTexture {
  std::vector<std::uint8_t> rgba{};
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  bool operator==(const PlateTexture&) const = default;
};

}  // namespace brisklume
