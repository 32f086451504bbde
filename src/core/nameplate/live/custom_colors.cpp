/*
 * Finds, recolours and removes custom colours in a map ordered by wearer first, so a wearer's
 * entries go as one range while an asset's need a walk over the whole map.
 */
#include "nameplate/live/custom_colors.hpp"

#include <limits>

namespace brisklume {

CustomColors* find_custom_colors(CustomColorMap& map, std::uint64_t wearer, std::uint32_t asset) {
  const auto found = map.find({wearer, asset});
  return found == map.end() ? nullptr : &found->second;
}

RecolouredColors recoloured_variant(const NameplateBundle& bundle, std::uint16_t v,
                                    const NameplateVariant& variant, CustomColors& entry) {
  // Only the variant is compared, so code that changes entry.colors must also reset
  // entry.recoloured, or the old palette is returned.
  if (!entry.recoloured || entry.recoloured_for != v) {
    entry.recoloured = std::make_shared<const NameplateColors>(
        recolor_nameplate_palette(bundle.palettes, variant.colors, entry.colors));
    entry.recoloured_for = v;
    entry.recoloured_hash = hash_custom_colors(*entry.recoloured);
  }
  return {entry.recoloured, entry.recoloured_hash};
}

void erase_wearer_colors(CustomColorMap& map, std::uint64_t wearer) {
  map.erase(map.lower_bound({wearer, 0}),
            map.upper_bound({wearer, std::numeric_limits<std::uint32_t>::max()}));
}

void erase_asset_colors(CustomColorMap& map, std::uint32_t asset) {
  std::erase_if(map, [asset](const auto& entry) { return entry.first.second == asset; });
}

}  // namespace brisklume
