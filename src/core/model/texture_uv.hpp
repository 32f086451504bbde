#pragma once
// Texels to texture fractions. A model's texture size comes from its document unchecked (0,
// negative or beyond the float range all load), so every division by it goes through here.
#include <cmath>

namespace brisklume {

// texels / texture_size, or 0 when the texture size is 0 or the quotient is not finite: a
// broken size gives a collapsed but finite texture coordinate, never an infinity or a NaN.
inline float uv_fraction(float texels, float texture_size) {
  if (texture_size == 0.0f) return 0.0f;
  const float fraction = texels / texture_size;
  return std::isfinite(fraction) ? fraction : 0.0f;
}

}  // namespace brisklume
