#pragma once
// The first position of every name of a list, found by hashing instead of a scan: what
// find_sound and find_locator answer for an effect set's lists, for readers that ask once per
// entry, trail, reference or image of a bundle that may hold thousands of each. Names compare
// whole, byte for byte; the first of a repeated name wins.
//
//   const NamePositions sounds = sound_positions(set);
//   if (const std::optional<std::uint16_t> sound = sounds.first_short(id)) ...
//
// It keeps views of the names: the list must not change while it is used.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "effects/read/effect_set.hpp"

namespace brisklume {

class NamePositions {
 public:
  NamePositions() = default;

  template <class Item, class NameOf>
  NamePositions(const std::vector<Item>& items, NameOf name_of) {
    positions_.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) positions_.try_emplace(name_of(items[i]), i);
  }

  // Inline: passes over hundreds of thousands of references ask several times each.
  std::optional<std::size_t> first(std::string_view name) const {
    const auto found = positions_.find(name);
    if (found == positions_.end()) return std::nullopt;
    return found->second;
  }
  // The first position when it fits 16 bits; a name first met at 65536 or later counts as none.
  std::optional<std::uint16_t> first_short(std::string_view name) const {
    const auto found = positions_.find(name);
    if (found == positions_.end() || found->second > std::numeric_limits<std::uint16_t>::max()) {
      return std::nullopt;
    }
    return static_cast<std::uint16_t>(found->second);
  }

 private:
  std::unordered_map<std::string_view, std::size_t> positions_;
};

NamePositions named_effect_positions(const EffectSet& set);
NamePositions sound_positions(const EffectSet& set);
NamePositions locator_positions(const EffectSet& set);

}  // namespace brisklume
