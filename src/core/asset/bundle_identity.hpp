#pragma once
// The 64-bit identity of a bundle's bytes: a value a host computes once per download, hands to
// the parse and finds again in the bundle's description and its texture keys.
//
//   const std::uint64_t identity = bundle_identity(bytes);
//   parse_cosmetic_asset(bytes, {.identity = identity, ...});
//
// The value is FNV-1a over the bytes with the length mixed in by the SplitMix64 finaliser, so it
// moves with any changed or appended byte; hosts may compute it themselves with that recipe.
#include <cstdint>
#include <span>

namespace brisklume {

std::uint64_t bundle_identity(std::span<const std::uint8_t> bytes);

}  // namespace brisklume
