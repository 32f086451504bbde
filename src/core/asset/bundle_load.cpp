/*
 * Copies each clip's name into a string, so that a position in the result is also a clip index.
 */
#include "asset/bundle_load.hpp"

#include <string>
#include <vector>

namespace brisklume {

std::vector<std::string> BundleLoad::animation_names() const {
  std::vector<std::string> names;
  names.reserve(bundle.animations.size());
  for (const Animation& animation : bundle.animations) names.emplace_back(animation.name);
  return names;
}

}  // namespace brisklume
