#pragma once
// How a letter program styles one glyph of the name line. The neutral style, which every field
// starts at, leaves the glyph as the text style draws it.
#include <cstddef>
#include <cstdint>

namespace brisklume {

// The glyphs of the name line that a letter program styles; later glyphs stay neutral.
inline constexpr std::size_t kMaxLetters = 24;

struct LetterStyle {
  std::uint32_t argb = 0;      // text colour 0xFFRRGGBB; 0 keeps the text style's
  std::uint32_t shadow = 0;    // 0 keeps the style's shadow, 1 none, else the colour 0xFFRRGGBB
  std::uint32_t outline = 0;   // coded as the shadow
  std::uint16_t rotation = 0;  // whole degrees 0..359
  std::int8_t dx = 0;          // pixels, -32..32
  std::int8_t dy = 0;          // pixels, -32..32
  std::uint8_t opacity = 255;
  std::uint8_t scale = 4;  // quarters, 1..12
  bool operator==(const LetterStyle&) const = default;
};

}  // namespace brisklume
