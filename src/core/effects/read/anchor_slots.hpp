#pragma once
// Interning anchor slots with the table's keys hashed: what intern_anchor_slot does, without a
// scan of the table for every key. The loader interns a slot for every world-space particle
// entry, every trail and every effect reference with a place, and one bundle may name thousands
// of different places.
//
//   AnchorSlots slots(set);
//   entry.anchor = slots.intern(entry.locator, points, kAnchorServesParticles);
//
// Keys are found as AnchorKey's == finds them, whatever bytes a kind leaves unused. Only this
// object may add slots to the set while it is used.
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "effects/read/effect_set.hpp"

namespace brisklume {

class AnchorSlots {
 public:
  explicit AnchorSlots(EffectSet& set);

  // intern_anchor_slot(set, key, points, flags).
  std::uint16_t intern(AnchorKey key, std::uint16_t points, std::uint8_t flags);

 private:
  EffectSet& set_;
  std::unordered_map<std::uint32_t, std::size_t> slots_;  // by canonical word, the first slot
};

}  // namespace brisklume
