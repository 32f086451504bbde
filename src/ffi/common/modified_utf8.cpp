/*
 * Converts text both ways in a single walk, rewriting the forms that differ, NUL and characters
 * above U+FFFF, and decoding and encoding the rest unchanged. Bad input becomes a replacement
 * character and the walk goes on, so neither direction reports a failure.
 */
#include "modified_utf8.hpp"

#include <optional>

#include "util/utf8.hpp"

namespace brisklume::ffi {
namespace {

void append_three_byte_unit(std::string& out, char32_t unit) {
  out += static_cast<char>(0xE0 | (unit >> 12));
  out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (unit & 0x3F));
}

// A three-byte form of any 16-bit unit, surrogates included, which plain UTF-8 decoding refuses.
std::optional<char32_t> decode_unit(std::string_view text, std::size_t pos) {
  if (text.size() - pos < 3) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(text[pos]);
  const auto b1 = static_cast<unsigned char>(text[pos + 1]);
  const auto b2 = static_cast<unsigned char>(text[pos + 2]);
  if ((b0 & 0xF0) != 0xE0 || (b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return std::nullopt;
  const char32_t unit = ((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
  // Units below 0x800 have a shorter form, so three bytes for one are overlong and refused.
  if (unit < 0x800) return std::nullopt;
  return unit;
}

bool is_high_surrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::string to_modified_utf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto scalar = decode_utf8(utf8, pos);
    if (!scalar) {
      ++pos;
      append_three_byte_unit(out, kReplacementCharacter);
    } else if (*scalar == 0) {
      out += "\xC0\x80";
    } else if (*scalar >= 0x10000) {
      // U+1F600 leaves the offset 0xF600: its upper bits give D83D and its low ten bits DE00, six
      // bytes in all.
      const char32_t offset = *scalar - 0x10000;
      append_three_byte_unit(out, 0xD800 | (offset >> 10));
      append_three_byte_unit(out, 0xDC00 | (offset & 0x3FF));
    } else {
      append_utf8(out, *scalar);
    }
  }
  return out;
}

std::string from_modified_utf8(std::string_view modified) {
  std::string out;
  out.reserve(modified.size());
  std::size_t pos = 0;
  while (pos < modified.size()) {
    // C0 80 is overlong in standard UTF-8, so it is matched before the general decoding.
    if (modified.substr(pos, 2) == "\xC0\x80") {
      out += '\0';
      pos += 2;
      continue;
    }
    if (const auto unit = decode_unit(modified, pos);
        unit && (*unit >= 0xD800 && *unit <= 0xDFFF)) {
      // A decoded unit proves three bytes at pos, so pos + 3 is at most the size and the
      // subtraction in decode_unit cannot wrap.
      const auto low = is_high_surrogate(*unit) ? decode_unit(modified, pos + 3) : std::nullopt;
      if (low && is_low_surrogate(*low)) {
        // D83D and DE00 give 0x10000 + 0xF400 + 0x200, which is U+1F600.
        append_utf8(out, 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
        pos += 6;
      } else {
        append_utf8(out, kReplacementCharacter);
        // Just the lone surrogate is consumed; what follows it is decoded on its own in the next
        // round.
        pos += 3;
      }
      continue;
    }
    if (const auto scalar = decode_utf8(modified, pos)) {
      append_utf8(out, *scalar);
    } else {
      append_utf8(out, kReplacementCharacter);
      ++pos;
    }
  }
  return out;
}

}  // namespace brisklume::ffi
