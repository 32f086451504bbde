#pragma once
// The 64-bit hashes of the library. All arithmetic wraps modulo 2^64.
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// A quick hash of a short text, taken eight bytes at a time, for sorted indexes that order texts
// with equal hashes by the texts themselves: crafted texts can be made to collide (it is not
// keyed), which then costs comparisons of texts but never a scan. Its values depend on the
// machine's byte order, so they never leave the process.
inline std::uint64_t text_word_hash(std::string_view text) {
  const char* at = text.data();
  std::size_t left = text.size();
  std::uint64_t hash = splitmix64_mix(kSplitMix64Gamma * (left + 1));
  std::uint64_t word = 0;
  while (left > 8) {
    std::memcpy(&word, at, 8);
    hash = (hash ^ word) * kFnv1a64Prime;
    hash ^= hash >> 32;
    at += 8;
    left -= 8;
  }
  // The last one to eight bytes, from two loads that may overlap.
  if (left >= 4) {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::memcpy(&low, at, 4);
    std::memcpy(&high, at + left - 4, 4);
    word = low | (std::uint64_t{high} << 32);
  } else if (left > 0) {
    word = static_cast<unsigned char>(at[0]) |
           (std::uint64_t{static_cast<unsigned char>(at[left / 2])} << 8) |
           (std::uint64_t{static_cast<unsigned char>(at[left - 1])} << 16);
  } else {
    word = 0;
  }
  return splitmix64_mix(hash ^ word);
}

}  // namespace brisklume
