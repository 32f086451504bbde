#pragma once
// Where an effect reference fires on the wearer, as one 32-bit place code: the AnchorKey word of
// a model locator or an attach point, or kEntryPlace when the fire has no place of its own and
// the entry's own locator counts. The name index finds a reference's code from its locator name
// once per load (EffectNameIndex::place_code, kept in its EffectTarget); the engine fires at it.
#include <cstdint>

#include "animation/effect_target.hpp"
#include "effects/read/effect_set.hpp"

namespace brisklume {

// The place of a fire without a place of its own: the entry's own locator counts.
inline constexpr std::uint32_t kEntryPlace = AnchorKey::none().word;
static_assert(EffectTarget{}.place == kEntryPlace);

// Whether a place code is kEntryPlace; only its kind byte counts.
constexpr bool is_entry_place(std::uint32_t place) {
  return (place & 0xFFu) == kEntryPlace;
}

}  // namespace brisklume
