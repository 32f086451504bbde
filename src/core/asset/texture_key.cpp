#include "asset/texture_key.hpp"

#include <array>
#include <cstddef>

#include "util/hash.hpp"

namespace brisklume {
namespace {

// Separate the custom pairs and the identity from the other words folded into a key.
constexpr std::uint64_t kCustomPairSalt = 0x7465787475726573ULL;
constexpr std::uint64_t kIdentitySalt = 0x129CF22DF4BCE188ULL;

std::uint64_t fold(std::uint64_t h, std::uint64_t word) {
  return splitmix64_mix(h ^ word) + kSplitMix64Gamma;
}

}  // namespace

std::uint64_t texture_key(std::uint64_t identity, std::uint32_t texture_index,
                          const TextureVariant& variant) {
  // Where each slot is named last; a pair counts only there.
  std::array<std::size_t, 256> last{};
  for (std::size_t i = 0; i < variant.custom.size(); ++i) last[variant.custom[i].slot] = i;
  std::uint64_t sum = 0;
  std::uint64_t kept = 0;
  for (std::size_t i = 0; i < variant.custom.size(); ++i) {
    if (last[variant.custom[i].slot] != i) continue;
    const CustomColor& pair = variant.custom[i];
    const std::uint64_t word =
        std::uint64_t{pair.slot} << 32 | (std::uint64_t{pair.rgb} & 0x00FFFFFFu);
    sum += splitmix64_mix(word ^ kCustomPairSalt);
    ++kept;
  }
  const std::uint64_t colorway_word = variant.colorway ? (*variant.colorway % 65536u) + 1 : 0;
  std::uint64_t h = splitmix64_mix(identity ^ kIdentitySalt) + kSplitMix64Gamma;
  h = fold(h, texture_index % 65536u);
  h = fold(h, colorway_word);
  h = fold(h, kept);
  return splitmix64_mix(h ^ sum);
}

}  // namespace brisklume
