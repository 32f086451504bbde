/*
 * Answers name lookups from three position indexes built once over an effect set's named effects,
 * sounds and locators. The single lookups return positions or keys, and target combines them into
 * the record kept for an effect reference. The set is held by reference, so it must outlive the
 * index.
 */
#include "effects/read/effect_name_index.hpp"

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "effects/read/effect_place.hpp"
#include "model/attach_points.hpp"
#include "util/saturate.hpp"

namespace brisklume {

EffectNameIndex::EffectNameIndex(const EffectSet& set)
    : set_(set),
      named_(named_effect_positions(set)),
      sounds_(sound_positions(set)),
      locators_(locator_positions(set)) {}

// The pointer leads into the set's own list, so it is valid only as long as that list is
// unchanged.
const NamedEffect* EffectNameIndex::named(std::string_view name) const {
  const std::optional<std::size_t> position = named_.first(name);
  return position ? &set_.named[*position] : nullptr;
}

std::optional<std::uint16_t> EffectNameIndex::sound(std::string_view id) const {
  return sounds_.first_short(id);
}

// Model locators win over attach points of the same name. A locator that first_short does not
// report falls through to the attach point test.
std::optional<AnchorKey> EffectNameIndex::place(std::string_view locator) const {
  if (const std::optional<std::uint16_t> position = locators_.first_short(locator)) {
    return AnchorKey::model_locator(*position);
  }
  if (const std::optional<AttachSlot> slot = parse_attach_slot(locator)) {
    return AnchorKey::attach_point(*slot);
  }
  return std::nullopt;
}

std::optional<std::uint32_t> EffectNameIndex::alias(std::string_view name,
                                                    EffectReferenceKind kind) const {
  return resolve_effect_alias(set_, target(name, std::nullopt), kind);
}

std::uint32_t EffectNameIndex::place_code(std::optional<std::string_view> locator) const {
  if (!locator) return kEntryPlace;
  const std::optional<AnchorKey> key = place(*locator);
  return key ? key->word : kEntryPlace;
}

// Sound and named effect are looked up independently, so one name may fill both; alias then lets
// the reference kind decide. A lookup without a match leaves its field at the default.
EffectTarget EffectNameIndex::target(std::string_view effect,
                                     std::optional<std::string_view> locator) const {
  EffectTarget target;
  if (const std::optional<std::uint16_t> position = sound(effect)) target.sound = *position;
  if (const std::optional<std::size_t> position = named_.first(effect)) {
    target.named = saturate_cast<std::uint32_t>(*position);
  }
  target.place = place_code(locator);
  return target;
}

}  // namespace brisklume
