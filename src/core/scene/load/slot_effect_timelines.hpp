#pragma once
// The effect timelines of an installed bundle's animations, made once when the bundle is
// installed and kept in the slot beside it (effect_windows.hpp hands them to the engine). The
// timelines view the bundle's animations, which the slot holds as long as it holds them.
#include <cstdint>
#include <vector>

#include "asset/cosmetic_bundle.hpp"
#include "effects/engine/effect_timeline.hpp"

namespace brisklume {

// Per animation of the bundle, in bundle order, its timeline and whether it has a particle or
// sound event.
struct SlotEffectTimelines {
  std::vector<EffectTimeline> timelines;
  std::vector<std::uint8_t> has_effect_events;
};

SlotEffectTimelines slot_effect_timelines(const CosmeticBundle& bundle);

}  // namespace brisklume
