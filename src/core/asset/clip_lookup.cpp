/*
 * Adapts the shared name search to a list of strings, handing out names by position; no position
 * gives a default match, with found false.
 */
#include "asset/clip_lookup.hpp"

#include <optional>

#include "animation/clip_name.hpp"

namespace brisklume {

ClipMatch find_animation_by_name(std::span<const std::string> clip_names, std::string_view name) {
  const std::optional<std::size_t> position = find_clip_position(
      clip_names.size(), [&](std::size_t i) -> const std::string& { return clip_names[i]; }, name);
  if (!position) return {};
  return {.found = true, .index = *position};
}

}  // namespace brisklume
