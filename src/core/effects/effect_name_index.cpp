/*
 * Answers name lookups on an effect set from three hash maps built once in the constructor,
 * instead of searching its lists for each name. The maps hold positions, and their keys are views
 * of the set's own strings, so the set must outlive the index and keep its lists unchanged. Sound,
 * named effect and place are looked up independently, and target() joins the three results into
 * one EffectTarget.
 */
#include "effects/effect_name_index.hpp"

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "effects/effect_guard_place.hpp"
#include "model/attach_points.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

using Positions = std::unordered_map<std::string_view, std::size_t>;

// Every name with its first position.
template <class Item, class NameOf>
Positions first_positions(const std::vector<Item>& items, NameOf name_of) {
  Positions positions;
  positions.reserve(items.size());
  // try_emplace keeps the entry already there, so a duplicate name resolves to its earliest
  // position: for a, b, a the name a gives 0.
  for (std::size_t i = 0; i < items.size(); ++i) positions.try_emplace(name_of(items[i]), i);
  return positions;
}

// The first position of the name when it fits 16 bits.
std::optional<std::uint16_t> short_position(const Positions& positions, std::string_view name) {
  const auto found = positions.find(name);
  // Position 65535 still fits; 65536 counts as not found rather than wrapping to 0 and naming
  // another item.
  if (found == positions.end() || found->second > std::numeric_limits<std::uint16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(found->second);
}

}  // namespace

EffectNameIndex::EffectNameIndex(const EffectSet& set)
    : set_(set),
      named_(first_positions(
          set.named, [](const NamedEffect& named) -> std::string_view { return named.name; })),
      sounds_(first_positions(
          set.sounds, [](const SoundEntry& sound) -> std::string_view { return sound.id; })),
      locators_(first_positions(
          set.locators, [](const std::string& locator) -> std::string_view { return locator; })) {}

const NamedEffect* EffectNameIndex::named(std::string_view name) const {
  const auto found = named_.find(name);
  return found == named_.end() ? nullptr : &set_.named[found->second];
}

std::optional<std::uint16_t> EffectNameIndex::sound(std::string_view id) const {
  return short_position(sounds_, id);
}

std::optional<AnchorKey> EffectNameIndex::place(std::string_view locator) const {
  // The set's locators win over attach slots of the same name; one whose position does not fit 16
  // bits also falls through to the slot names.
  if (const std::optional<std::uint16_t> position = short_position(locators_, locator)) {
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

EffectTarget EffectNameIndex::target(std::string_view effect,
                                     std::optional<std::string_view> locator) const {
  EffectTarget target;
  // A name can be both a sound and a named effect, so both fields may be set; a failed lookup
  // leaves the field's default.
  if (const std::optional<std::uint16_t> position = sound(effect)) target.sound = *position;
  if (const auto found = named_.find(effect); found != named_.end()) {
    target.named = saturate_cast<std::uint32_t>(found->second);
  }
  target.place = place_code(locator);
  return target;
}

}  // namespace brisklume
