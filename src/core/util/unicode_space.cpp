/*
 * Classifies code points as white space and trims it from both ends of UTF-8 text, returning a
 * view into the caller's bytes. The front is decoded forwards; the back first finds where its last
 * sequence starts.
 */
#include "util/unicode_space.hpp"

#include <cstddef>
#include <optional>

#include "util/utf8.hpp"

namespace brisklume {

bool is_unicode_white_space(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

namespace {

bool is_continuation_byte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string_view trim_unicode_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    const std::optional<char32_t> c = decode_utf8(text, next);
    if (!c || !is_unicode_white_space(*c)) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // A UTF-8 sequence is at most four bytes: step back over its continuation bytes.
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 && is_continuation_byte(text[start])) --start;
    std::size_t next = start;
    const std::optional<char32_t> c = decode_utf8(text, next);
    // The decode must finish exactly at `end`. With the bytes 61 20 80 the step back lands on the
    // space, whose decode ends at 2 rather than 3, so the stray 80 and the space before it stay.
    if (!c || next != end || !is_unicode_white_space(*c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace brisklume
