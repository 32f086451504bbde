/*
 * Classifies code points as white space and trims UTF-8 text to a view of the caller's bytes. The
 * two-sided trim drops the front, then scans the rest once, remembering where the last character
 * to keep ended.
 */
#include "util/white_space.hpp"

#include <cstddef>
#include <optional>

#include "util/utf8.hpp"

namespace brisklume {

bool is_white_space(char32_t code_point) {
  switch (code_point) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return code_point >= 0x2000 && code_point <= 0x200A;
  }
}

std::string_view trim_white_space_start(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    const std::optional<char32_t> code_point = decode_utf8(text, next);
    if (!code_point || !is_white_space(*code_point)) break;
    pos = next;
  }
  return text.substr(pos);
}

std::string_view trim_white_space(std::string_view text) {
  text = trim_white_space_start(text);
  // Walk forward so that a multi-byte sequence is only ever decoded from its start.
  std::size_t end = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::optional<char32_t> code_point = decode_utf8(text, pos);
    // A failed decode leaves `pos` where it was, so stepping one byte is what keeps the loop
    // moving. The bad byte counts as content, which also keeps white space in front of it.
    if (!code_point) {
      ++pos;
      end = pos;
    } else if (!is_white_space(*code_point)) {
      end = pos;
    }
  }
  return text.substr(0, end);
}

}  // namespace brisklume
