#pragma once
// Lookups of a finished effect set by name, for the passes that visit every effect reference of a
// bundle's animations and controllers. A bundle may hold hundreds of thousands of references and
// tens of thousands of named effects, sounds and locators, so the lists are indexed once rather
// than scanned per reference. Answers equal those of the list-order lookups of effect_set.hpp
// (find_named_effect, find_sound, find_locator, resolve_effect_alias): whole names byte for byte,
// the first match; a sound or locator whose first match lies at position 65536 or later counts
// as none.
//
//   const EffectNameIndex index(set);
//   event.target = index.target(event.effect, locator);       // once per load, for the engine
//   if (const auto range = index.alias(name, EffectReferenceKind::sound)) ...
//
// The index keeps views of the set's names: the set's lists must not change while it is used.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "animation/effect_target.hpp"
#include "effects/read/effect_set.hpp"
#include "effects/read/name_positions.hpp"

namespace brisklume {

class EffectNameIndex {
 public:
  explicit EffectNameIndex(const EffectSet& set);

  // The first named effect of that name, or null.
  const NamedEffect* named(std::string_view name) const;
  // The position of the first sound of that id.
  std::optional<std::uint16_t> sound(std::string_view id) const;
  // A model locator of that name (its first position), else the attach point of that name.
  std::optional<AnchorKey> place(std::string_view locator) const;
  // Whether a sound reference names something: a sound id or a named effect.
  bool sound_target_exists(std::string_view name) const {
    return sound(name) || named(name) != nullptr;
  }
  // resolve_effect_alias: the packed entry range a reference of that kind fires.
  std::optional<std::uint32_t> alias(std::string_view name, EffectReferenceKind kind) const;
  // The engine's place code of a fire at that locator (effect_place.hpp): the place's
  // AnchorKey word, kEntryPlace without a locator or for one that names no place.
  std::uint32_t place_code(std::optional<std::string_view> locator) const;
  // Everything a reference of that effect name and locator names.
  EffectTarget target(std::string_view effect, std::optional<std::string_view> locator) const;

 private:
  const EffectSet& set_;
  NamePositions named_;
  NamePositions sounds_;
  NamePositions locators_;
};

}  // namespace brisklume
