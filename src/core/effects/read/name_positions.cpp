/*
 * Builds lookups from name to list position for an effect set's named effects, sounds and
 * locators, handing NamePositions a list and a function that views each entry's name.
 */
#include "effects/read/name_positions.hpp"

#include <string>

namespace brisklume {

NamePositions named_effect_positions(const EffectSet& set) {
  return NamePositions(set.named,
                       [](const NamedEffect& named) -> std::string_view { return named.name; });
}

NamePositions sound_positions(const EffectSet& set) {
  return NamePositions(set.sounds,
                       [](const SoundEntry& sound) -> std::string_view { return sound.id; });
}

NamePositions locator_positions(const EffectSet& set) {
  // Taken by reference, so the view points into the set rather than a temporary string.
  return NamePositions(set.locators,
                       [](const std::string& locator) -> std::string_view { return locator; });
}

}  // namespace brisklume
