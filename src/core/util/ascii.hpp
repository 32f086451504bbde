#pragma once
// ASCII-only case mapping: bytes outside "A" to "Z" are left alone, so UTF-8 text stays valid.
#include <string>
#include <string_view>

namespace brisklume {

inline char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = ascii_lower(c);
  return lowered;
}

}  // namespace brisklume
