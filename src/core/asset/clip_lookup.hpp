#pragma once
// Finding a bundle's clip by the name a manifest gives it (a reaction's "play", a role's
// "animation", the emote rules): the exact name first, else the one clip whose dotted name ends
// with it ("wave" for "animation.wave"); a short name that two clips end with finds neither.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace brisklume {

// A bundle keeps clip indices in 16 bits: a clip at this position or later counts as not found.
inline constexpr std::size_t kClipIndexLimit = 65536;

struct ClipMatch {
  bool found = false;
  std::size_t index = 0;  // meaningful only when found

  // Whether the bundle can store the index.
  bool storable() const { return found && index < kClipIndexLimit; }
};

// Over the bundle's clip names, in list order.
ClipMatch find_animation_by_name(std::span<const std::string> clip_names, std::string_view name);

}  // namespace brisklume
