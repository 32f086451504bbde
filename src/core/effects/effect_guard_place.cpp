/*
 * Packs a locator name into a place word, the set's locators before attach slots, and turns such a
 * word into a guard sub number.
 */
#include "effects/effect_guard_place.hpp"

#include "model/attach_points.hpp"

namespace brisklume {

std::uint32_t effect_place_code(const EffectSet& set, std::optional<std::string_view> locator) {
  if (!locator) return kEntryPlace;
  if (const std::optional<std::uint16_t> position = find_locator(set, *locator)) {
    return AnchorKey::model_locator(*position).word;
  }
  if (const std::optional<AttachSlot> slot = parse_attach_slot(*locator)) {
    return AnchorKey::attach_point(*slot).word;
  }
  return kEntryPlace;
}

std::uint32_t place_guard_sub(const EffectSet& set, std::size_t entry, std::uint32_t place) {
  if ((place & 0xFFu) == kEntryPlace) {
    if (entry >= set.emitters.size()) return 0;
    place = set.emitters[entry].locator.word;
  }
  // Kind 1 gives even numbers from 2 and kind 0 odd ones, so they never collide and 0 is left for
  // neither: 0x0301 gives 8, 0x00050000 gives 11.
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
