#pragma once
// The 64-bit key of a resolved texture: equal for two requests that paint the same pixels of one
// bundle, whatever the order of their custom colours and however often an earlier pair of a slot
// was overridden. Hosts cache resolved textures under it.
#include <cstdint>

#include "asset/texture_variant.hpp"

namespace brisklume {

// Each step folds one part of the request into the SplitMix64 finaliser. Only the last pair of
// a slot counts, and the kept pairs are summed, which makes their order irrelevant.
std::uint64_t texture_key(std::uint64_t identity, std::uint32_t texture_index,
                          const TextureVariant& variant);

}  // namespace brisklume
