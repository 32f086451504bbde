#include "effects/read/anchor_slots.hpp"

namespace brisklume {
namespace {

// The word of the key with the bytes its kind does not use cleared: equal keys, equal words.
std::uint32_t canonical_word(AnchorKey key) {
  switch (key.kind()) {
    case AnchorKind::attach_point:
      return key.word & 0xFFFFu;
    case AnchorKind::model_locator:
      return key.word & 0xFFFF0000u;
    default:
      return key.word & 0xFFu;
  }
}

}  // namespace

AnchorSlots::AnchorSlots(EffectSet& set) : set_(set) {
  for (std::size_t slot = 0; slot < set.anchor_keys.size(); ++slot) {
    slots_.try_emplace(canonical_word(set.anchor_keys[slot]), slot);
  }
}

std::uint16_t AnchorSlots::intern(AnchorKey key, std::uint16_t points, std::uint8_t flags) {
  const auto found = slots_.try_emplace(canonical_word(key), set_.anchor_keys.size()).first;
  return raise_anchor_slot(set_, found->second, key, points, flags);
}

}  // namespace brisklume
