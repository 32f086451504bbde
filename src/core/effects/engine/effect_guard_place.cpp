/*
 * Turns a place code into a guard sub value, even from 2 for attach points and odd for locators,
 * so the two kinds never collide.
 */
#include "effects/engine/effect_guard_place.hpp"

namespace brisklume {

std::uint32_t place_guard_sub(const EffectSet& set, std::size_t entry, std::uint32_t place) {
  if (is_entry_place(place)) {
    if (entry >= set.emitters.size()) return 0;
    place = set.emitters[entry].locator.word;
  }
  switch (place & 0xFFu) {
    case 1:
      return 2 * ((place >> 8) & 0xFFu) + 2;
    case 0:
      return (place >> 15) | 1u;
    default:
      return 0;
  }
}

}  // namespace brisklume
