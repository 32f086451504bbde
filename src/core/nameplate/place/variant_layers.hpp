#pragma once
// What a variant changes about the layers a layout places and paints: the layer that stands in a
// slot of the layer map (or none, when the variant hides it) and the flag a flag fill draws.
//
//   if (const auto layer = variant_layer_in_place(bundle, variant, mask.index)) ...
//   const std::optional<std::size_t> flag = variant_flag_in_effect(bundle, variant);
//
// A variant index past the variants counts as variant 0; a bundle without variants maps every
// slot to itself.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "nameplate/format/nameplate_bundle.hpp"

namespace brisklume {

// The layer drawn in slot `slot` under the variant; none when the variant hides it or the layer
// is past the bundle's layers.
std::optional<std::size_t> variant_layer_in_place(const NameplateBundle& bundle,
                                                  std::uint16_t variant, std::size_t slot);

// The flag of the variant when the bundle holds it, else flag 0; none without flags.
std::optional<std::size_t> variant_flag_in_effect(const NameplateBundle& bundle,
                                                  std::uint16_t variant);

}  // namespace brisklume
