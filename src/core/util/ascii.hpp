#pragma once
// ASCII character tests and case mapping, the one home of these rules. Bytes outside ASCII are
// never letters or digits and are left alone by the lowering, so UTF-8 text stays valid.
#include <string>
#include <string_view>

namespace brisklume {

inline bool ascii_is_digit(char c) {
  return c >= '0' && c <= '9';
}

inline bool ascii_is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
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
