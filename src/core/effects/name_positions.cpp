/*
 * Looks up names in a map from name to position, and builds such maps over an effect set's named
 * effects, sounds and locators. Readers that store 16-bit positions go through the short lookup.
 */
#include "effects/name_positions.hpp"

#include <limits>
#include <string>

namespace brisklume {

std::optional<std::size_t> NamePositions::first(std::string_view name) const {
  const auto found = positions_.find(name);
  if (found == positions_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::uint16_t> NamePositions::first_short(std::string_view name) const {
  const std::optional<std::size_t> position = first(name);
  // A position past 65535 counts as not found, since the cast would wrap 65536 to 0 and name the
  // first item.
  if (!position || *position > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
  return static_cast<std::uint16_t>(*position);
}

NamePositions named_effect_positions(const EffectSet& set) {
  return NamePositions(set.named,
                       [](const NamedEffect& named) -> std::string_view { return named.name; });
}

NamePositions sound_positions(const EffectSet& set) {
  return NamePositions(set.sounds,
                       [](const SoundEntry& sound) -> std::string_view { return sound.id; });
}

NamePositions locator_positions(const EffectSet& set) {
  // The written return type matters: a deduced one would copy the string instead of viewing the
  // set's own.
  return NamePositions(set.locators,
                       [](const std::string& locator) -> std::string_view { return locator; });
}

}  // namespace brisklume
