#pragma once
// ASCII character tests and case mapping, the one home of these rules. Bytes outside ASCII are
// never letters or digits and are left alone by the lowering, so UTF-8 text stays valid.
#include <string>
#include <string_view>

namespace brisklume {

inline bool ascii_is_digit(char c) {
  return c >= '0' && c <= '9';
}

inline bool ascii_is_lower_letter(char c) {
  return c >= 'a' && c <= 'z';
}

inline bool ascii_is_letter(char c) {
  return ascii_is_lower_letter(c) || (c >= 'A' && c <= 'Z');
}

// The value of a hexadecimal digit of either case, or -1 for any other byte.
inline int ascii_hex_value(char c) {
  if (ascii_is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = ascii_lower(c);
  return lowered;
}

}  // namespace brisklume
