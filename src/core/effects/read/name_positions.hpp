#pragma once
// The name positions (util/name_positions.hpp) of an effect set's lists: what find_sound and
// find_locator answer, for readers that ask once per entry, trail, reference or image of a
// bundle that may hold thousands of each.
//
//   const NamePositions sounds = sound_positions(set);
//   if (const std::optional<std::uint16_t> sound = sounds.first_short(id)) ...
#include "effects/read/effect_set.hpp"
#include "util/name_positions.hpp"

namespace brisklume {

NamePositions named_effect_positions(const EffectSet& set);
NamePositions sound_positions(const EffectSet& set);
NamePositions locator_positions(const EffectSet& set);

}  // namespace brisklume
