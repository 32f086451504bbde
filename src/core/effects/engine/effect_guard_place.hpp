#pragma once
// Where an effect fires on the wearer, as the engine codes it, and the sub value that a fire at
// that place uses in its trigger guard. The engine guards fires with them every frame; the asset
// loader uses the same rule to lay out the guards in advance. A reference's place code is found
// from its locator name once per load (EffectNameIndex::place_code, kept in its EffectTarget).
//
//   std::uint32_t sub = place_guard_sub(set, entry, event.target.place);
#include <cstddef>
#include <cstdint>

#include "animation/effect_target.hpp"
#include "effects/read/effect_set.hpp"

namespace brisklume {

// The place of a fire without a place of its own: the entry's own locator counts.
inline constexpr std::uint32_t kEntryPlace = 2;
static_assert(EffectTarget{}.place == kEntryPlace && AnchorKey::none().word == kEntryPlace);

// 2 x point + 2 for an attach point, the locator position x 2 + 1 for a model locator, 0 for no
// place; a fire at kEntryPlace takes the entry's own locator (0 for an entry outside the list).
std::uint32_t place_guard_sub(const EffectSet& set, std::size_t entry, std::uint32_t place);

}  // namespace brisklume
