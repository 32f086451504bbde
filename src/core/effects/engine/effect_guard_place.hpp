#pragma once
// The sub value that a fire at a place (effects/read/effect_place.hpp) uses in its trigger
// guard. The engine guards fires with it every frame; the asset loader uses the same rule to lay
// out the guards in advance.
//
//   std::uint32_t sub = place_guard_sub(set, entry, event.target.place);
#include <cstddef>
#include <cstdint>

#include "effects/read/effect_place.hpp"
#include "effects/read/effect_set.hpp"

namespace brisklume {

// 2 x point + 2 for an attach point, the locator position x 2 + 1 for a model locator, 0 for no
// place; a fire at kEntryPlace takes the entry's own locator (0 for an entry outside the list).
std::uint32_t place_guard_sub(const EffectSet& set, std::size_t entry, std::uint32_t place);

}  // namespace brisklume
