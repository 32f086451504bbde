#pragma once
// One way a nameplate bundle can look: a colorway of its palettes, layers hidden or drawn in
// another layer's place, a flag, whether the plate owns its background, its own text style and
// badge, and its own parameter values. The host picks a variant of each tag by its position in
// the bundle's list.
//
// The colours are kept in the form the runtime recolours and hashes per wearer (NameplateColors):
// the colorway, the tone table and slot ramps of that colorway, and the colour settings of the
// text and the badge.
//
// The lists are shared, immutable: a variant that keeps the bundle's parameter values or colour
// lists holds the bundle's own, and variants of one colorway hold one tone table and one set of
// ramps. A bundle may have thousands of variants; a copy each would multiply its lists by that.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nameplate/format/badge_style.hpp"
#include "nameplate/format/text_style.hpp"
#include "palette/nameplate_colors.hpp"
#include "util/shared_list.hpp"

namespace brisklume {

// What one layer slot of the manifest draws under a variant: slot i starts as (shown, layer i).
struct VariantLayerSlot {
  std::uint8_t shown = 1;
  std::uint8_t layer = 0;  // position among the manifest's layer entries
  bool operator==(const VariantLayerSlot&) const = default;
};

struct NameplateVariant {
  std::string key{};                    // its key in "variants", or "default"
  std::uint64_t identity = 0;           // see variant_identity
  std::optional<std::uint16_t> flag{};  // position among the bundle's flags
  bool owns_background = false;
  std::vector<VariantLayerSlot> layers{};  // one per manifest layer entry, in manifest order
  NameplateColors colors{};                // the colour settings of `text` and `badge` among them
  TextStyle text{};
  BadgeStyle badge{};
  SharedList<double> params{};  // one per bundle parameter, in the bundle's order
};

}  // namespace brisklume
