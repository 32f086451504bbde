/*
 * Turns a variant into concrete indices, the layer standing in a slot and the flag to draw,
 * checking each against the bundle before returning it.
 */
#include "nameplate/place/variant_layers.hpp"

namespace brisklume {

std::optional<std::size_t> variant_layer_in_place(const NameplateBundle& bundle,
                                                  std::uint16_t variant, std::size_t slot) {
  if (!bundle.variants.empty()) {
    const NameplateVariant& v = bundle.variants[variant < bundle.variants.size() ? variant : 0];
    if (slot >= v.layers.size() || !v.layers[slot].shown) return std::nullopt;
    slot = v.layers[slot].layer;
  }
  // Tested after the mapping, so it bounds both a layer named by the variant and a slot used
  // directly.
  if (slot >= bundle.layers.size()) return std::nullopt;
  return slot;
}

std::optional<std::size_t> variant_flag_in_effect(const NameplateBundle& bundle,
                                                  std::uint16_t variant) {
  if (bundle.flags.empty()) return std::nullopt;
  if (variant < bundle.variants.size()) {
    const std::optional<std::uint16_t>& flag = bundle.variants[variant].flag;
    // A flag index past the bundle's flags counts as unset and ends at flag 0.
    if (flag && *flag < bundle.flags.size()) return *flag;
  }
  return 0;
}

}  // namespace brisklume
