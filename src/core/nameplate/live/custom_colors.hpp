#pragma once
// The host's custom colours of a wearer for one added nameplate, and the recoloured palette they
// give: the last recolouring is kept with the variant it was made for, so that a wearer drawn
// with the same variant frame after frame recolours once.
//
//   CustomColors* entry = find_custom_colors(registry.custom_colors, wearer, asset_index);
//   const RecolouredColors colors = recoloured_variant(bundle, v, bundle.variants[v], *entry);
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "nameplate/format/nameplate_bundle.hpp"
#include "palette/recolor.hpp"

namespace brisklume {

struct CustomColors {
  std::vector<CustomColor> colors{};  // (palette slot, RGB) as the host set them
  // The last recolouring: the palette of variant `recoloured_for` around `colors`, and its hash.
  std::shared_ptr<const NameplateColors> recoloured{};
  std::uint16_t recoloured_for = 0;
  std::uint64_t recoloured_hash = 0;
};

// Keyed by (wearer id, 1-based asset index), in that order.
using CustomColorKey = std::pair<std::uint64_t, std::uint32_t>;
using CustomColorMap = std::map<CustomColorKey, CustomColors>;

CustomColors* find_custom_colors(CustomColorMap& map, std::uint64_t wearer, std::uint32_t asset);

struct RecolouredColors {
  std::shared_ptr<const NameplateColors> colors{};
  std::uint64_t hash = 0;  // hash_custom_colors of `colors`
};

// The variant's palette recoloured around the entry's colours: the kept one when it was made for
// variant `v`, else a new one, which the entry then keeps in place of the old.
RecolouredColors recoloured_variant(const NameplateBundle& bundle, std::uint16_t v,
                                    const NameplateVariant& variant, CustomColors& entry);

// Removes every entry of `wearer`, or of `asset`.
void erase_wearer_colors(CustomColorMap& map, std::uint64_t wearer);
void erase_asset_colors(CustomColorMap& map, std::uint32_t asset);

}  // namespace brisklume
