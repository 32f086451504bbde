#pragma once
// The first position of every name of a list, found by hashing instead of a scan, for readers
// that ask once per entry, reference or variant of a bundle that may hold thousands of each.
// Names compare whole, byte for byte; the first of a repeated name wins. The hash is keyed
// (keyed_hash.hpp): the names come from bundles.
//
//   const NamePositions colorways(palettes.colorways, [](const Colorway& c) { ... c.name; });
//   if (const std::optional<std::uint16_t> at = colorways.first_short(name)) ...
//
// It keeps views of the names: the list must not change while it is used.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "util/keyed_hash.hpp"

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
  std::unordered_map<std::string_view, std::size_t, KeyedTextHash> positions_;
};

}  // namespace brisklume
