/*
 * Lowercases UTF-8 text whose lowercase form is plain ASCII, and gives nothing as soon as one code
 * point fails to decode or has no such form.
 */
#include "util/unicode_lower.hpp"

#include <cstddef>

#include "util/ascii.hpp"
#include "util/utf8.hpp"

namespace brisklume {
namespace {

constexpr char32_t kKelvinSign = 0x212A;
constexpr char32_t kAsciiEnd = 0x80;

}  // namespace

std::optional<char> ascii_lower_case_of(char32_t code_point) {
  if (code_point < kAsciiEnd) return ascii_lower(static_cast<char>(code_point));
  // U+212A lies outside ASCII, yet its Unicode lowercase is the ordinary letter k.
  if (code_point == kKelvinSign) return 'k';
  return std::nullopt;
}

std::optional<std::string> unicode_lower_as_ascii(std::string_view text) {
  std::string lowered;
  lowered.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    // The loop moves pos nowhere else, so it relies on the decoder to advance it.
    const std::optional<char32_t> code_point = decode_utf8(text, pos);
    if (!code_point) return std::nullopt;
    const std::optional<char> lower = ascii_lower_case_of(*code_point);
    if (!lower) return std::nullopt;
    lowered += *lower;
  }
  return lowered;
}

}  // namespace brisklume
