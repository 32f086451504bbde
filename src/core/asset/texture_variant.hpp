#pragma once
// One variant of a bundle texture: the palette colorway it is shown in and the custom colours a
// wearer picked. The resolution (texture_resolution.hpp) paints it, the key (texture_key.hpp)
// names it so that a host can cache what was painted.
//
//   TextureVariant variant{.colorway = 2, .custom = pairs};
//   const std::uint64_t key = texture_key(bundle.identity, index, variant);
//   resolve_texture(bundle.palette, bundle.textures[index], variant, rgba);
#include <cstdint>
#include <optional>
#include <span>

#include "palette/recolor.hpp"

namespace brisklume {

struct TextureVariant {
  std::optional<std::uint32_t> colorway;  // below the palette's colorway count; none: no colorway
  std::span<const CustomColor> custom;    // in the caller's order; the last pair of a slot counts
};

}  // namespace brisklume
