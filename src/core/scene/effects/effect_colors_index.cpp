/*
 * Keeps a hash index from wearer to list position and repairs it during lookup, so a returned
 * position has been checked against the list itself.
 */
#include "scene/effects/effect_colors_index.hpp"

namespace brisklume {

void reindex_effect_colors(Scene& scene) {
  scene.effect_colors_index = WearerIndex();
  for (std::size_t i = 0; i < scene.effect_colors.size(); ++i) {
    scene.effect_colors_index.insert(scene.effect_colors[i].wearer_id,
                                     static_cast<std::uint32_t>(i));
  }
}

std::optional<std::size_t> find_effect_colors(Scene& scene, std::uint64_t wearer) {
  if (scene.effect_colors_index.size() != scene.effect_colors.size()) reindex_effect_colors(scene);
  std::optional<std::uint32_t> found = scene.effect_colors_index.find(wearer);
  const auto holds = [&](std::uint32_t at) {
    return at < scene.effect_colors.size() && scene.effect_colors[at].wearer_id == wearer;
  };
  // Only a hit is checked against the list. A miss at equal sizes is final, so code that changes a
  // wearer_id in place must reindex.
  if (found && !holds(*found)) {
    reindex_effect_colors(scene);
    found = scene.effect_colors_index.find(wearer);
  }
  if (!found || !holds(*found)) return std::nullopt;
  return *found;
}

}  // namespace brisklume
