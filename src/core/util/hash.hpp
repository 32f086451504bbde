#pragma once
// The two 64-bit hashes of the library. All arithmetic wraps modulo 2^64.
#include <cstdint>
#include <string_view>

namespace brisklume {

// The SplitMix64 finaliser applied to an already advanced state.
constexpr std::uint64_t splitmix64_mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

constexpr std::uint64_t kSplitMix64Gamma = 0x9e3779b97f4a7c15ULL;

// One SplitMix64 step: advances the state and returns the next output.
constexpr std::uint64_t splitmix64_next(std::uint64_t& state) {
  state += kSplitMix64Gamma;
  return splitmix64_mix(state);
}

constexpr std::uint64_t kFnv1a64Offset = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnv1a64Prime = 0x100000001b3ULL;

// FNV-1a over bytes, continuing from `hash` so that several pieces can be chained.
constexpr std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t hash = kFnv1a64Offset) {
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= kFnv1a64Prime;
  }
  return hash;
}

// FNV-1a over the 8 little-endian bytes of `value`, continuing from `hash`.
constexpr std::uint64_t fnv1a64_u64(std::uint64_t value, std::uint64_t hash = kFnv1a64Offset) {
  for (int byte = 0; byte < 8; ++byte) {
    hash ^= (value >> (8 * byte)) & 0xFF;
    hash *= kFnv1a64Prime;
  }
  return hash;
}

}  // namespace brisklume
