#pragma once
// The manifest's "variants" object into the bundle's list of NameplateVariant, in document order.
// A bundle without variants (no "variants", an empty object, or a value that is no object) gets
// the one variant "default" built from its own settings. Read last, after the layers, flags and
// animations, which the variants name.
//
//   const std::vector<NameplateVariant> variants = read_variants(
//       context, manifest, {"manifest.json", ""},
//       VariantBase{.owns_background = owns_background, .text = text, .text_colors = ...,
//                   .text_object = text_object, ..., .animations = animations});
//
// A variant's "text" and "badge" are read over the bundle's settings: a member it does not write
// keeps the bundle's value, and the colour lists it does not write are the bundle's own (shared,
// as are the parameter values of a variant that sets none and the tone tables of a colorway).
// The bundle's badge members read together with a variant's own (the placement, the decoration)
// are read again silently (they were reported with the bundle's own badge). A variant that
// changes the text mode or the letter program gets a letter program of its own, and with a track
// that moves the whole plate a vanilla text mode becomes motion, so the name moves along.
//
// Every problem is one error issue and reading goes on: a rejected member keeps its default and
// the variant is still added, except for a variant whose key is no id or whose value is no
// object. So a "variants" object whose members are all refused gives an empty list, and its
// errors refuse the bundle. The advice findings (a variant without a flag while layers paint
// one, a background owned with no body layer shown, a letter program under the vanilla mode) are
// excused errors.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "issues/issue_location.hpp"
#include "json/json_value.hpp"
#include "nameplate/format/load_context.hpp"
#include "nameplate/format/nameplate_animations.hpp"
#include "nameplate/format/nameplate_variant.hpp"
#include "palette/contrast.hpp"

namespace brisklume {

// A variant's colorway and flag are positions kept in 16 bits.
inline constexpr std::size_t kMaxVariantChoice = 65535;

// The keys a variant object may hold, for check_unknown_keys.
inline constexpr std::array<std::string_view, 8> kVariantKeys = {
    "palette", "hide", "swap", "flag", "ownsBackground", "text", "badge", "params"};

// The bundle's own settings, which every variant starts from.
struct VariantBase {
  bool owns_background = false;  // the manifest's "ownsBackground"
  TextStyle text{};
  TextColorSettings text_colors{};
  std::optional<JsonValue> text_object{};  // the manifest's "text", when an object
  BadgeStyle badge{};
  BadgeColorSettings badge_colors{};
  std::optional<JsonValue> badge_object{};  // the manifest's "badge", when an object
  const NameplateAnimations& animations;
};

// The FNV-1a hash of bundle id, "#" and key, then the SplitMix64 finaliser: stable across loads,
// and different for the same key in bundles of different ids.
std::uint64_t variant_identity(std::string_view bundle_id, std::string_view key);

// `manifest` is the manifest's top-level object and `location` the manifest file's own. Reads
// the bundle id, palettes, layer entries, flags and parameters from the context.
std::vector<NameplateVariant> read_variants(NameplateLoadContext& context, JsonValue manifest,
                                            const IssueLocation& location, const VariantBase& base);

}  // namespace brisklume
