#pragma once
// The seeds and identities that the readers derive from ids, worked out here byte by byte from
// the recipe (FNV-1a 64, then the SplitMix64 finaliser) rather than with the library's
// own hash helpers, so that a change to those helpers shows in the tests.
#include <cstdint>
#include <string_view>

namespace brisklume::testing {

inline std::uint64_t fnv1a_splitmix_by_hand(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  std::uint64_t z = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace brisklume::testing
