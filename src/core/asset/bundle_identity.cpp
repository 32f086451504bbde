/*
 * Views the bytes as text for the string hash, then xors the length in before the final mix.
 */
#include "asset/bundle_identity.hpp"

#include <string_view>

#include "util/hash.hpp"

namespace brisklume {

std::uint64_t bundle_identity(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return splitmix64_mix(fnv1a64(text) ^ std::uint64_t{bytes.size()});
}

}  // namespace brisklume
