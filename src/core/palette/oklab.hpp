#pragma once
// sRGB colours to and from OKLab, the perceptual space in which recolouring moves tones and
// contrast corrections move lightness. The sRGB-to-linear table is one of the library's two
// process-wide objects: built once on first use, thread-safely, never freed, read without locks.
#include <array>
#include <cstdint>

namespace brisklume {

struct Oklab {
  double l = 0.0;
  double a = 0.0;
  double b = 0.0;
};

// Lightness, chroma and hue in degrees.
struct Oklch {
  double l = 0.0;
  double c = 0.0;
  double h = 0.0;
};

using SrgbToLinearTable = std::array<double, 256>;

// The table, entry i the linear value of the 8-bit sRGB channel value i; built on the first call.
const SrgbToLinearTable& build_srgb_table();

inline double srgb_to_linear(std::uint8_t channel) {
  return build_srgb_table()[channel];
}

// The alpha byte is ignored.
Oklab argb_to_oklab(std::uint32_t argb);

// Chroma and hue (degrees brought into 0..360) of an OKLab colour.
Oklch oklab_to_oklch(Oklab lab);

// 0..255, the nearest integer with halves away from zero; 0 for anything not above 0.
std::uint8_t linear_to_srgb8(double linear);

// The colour with alpha `alpha`. Lightness is clamped to 0..1; a colour outside the sRGB gamut
// keeps its lightness and hue and loses chroma until it fits. Non-finite parts count as 0.
std::uint32_t oklch_to_argb(Oklch lch, std::uint8_t alpha);

}  // namespace brisklume
