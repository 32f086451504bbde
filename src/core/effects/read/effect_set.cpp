#include "effects/read/effect_set.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "util/saturate.hpp"

namespace brisklume {

namespace {

// The position of the first element whose name `name_of` gives is `name`, when it fits in 16
// bits.
template <class Item, class NameOf>
std::optional<std::uint16_t> first_position(const std::vector<Item>& items, std::string_view name,
                                            NameOf name_of) {
  const auto found = std::find_if(items.begin(), items.end(),
                                  [&](const Item& item) { return name_of(item) == name; });
  const auto position = static_cast<std::size_t>(found - items.begin());
  if (found == items.end() || position > std::numeric_limits<std::uint16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(position);
}

// min(ceil(20 x) + extra, effect_ring_points); `floor_points` when x is not above 0 (NaN
// included). Computed in 32-bit floats, the sum saturating.
std::uint16_t ring_points(float seconds, std::uint32_t extra, std::uint16_t floor_points) {
  if (!(seconds > 0.0f)) return floor_points;
  const float samples = std::ceil(static_cast<float>(effect_ring_hz) * seconds);
  const std::uint32_t whole = saturate_cast<std::uint32_t>(samples);
  const std::uint32_t points =
      whole > std::numeric_limits<std::uint32_t>::max() - extra ? whole : whole + extra;
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(points, effect_ring_points));
}

}  // namespace

std::uint16_t intern_anchor_slot(EffectSet& set, AnchorKey key, std::uint16_t points,
                                 std::uint8_t flags) {
  const auto found = std::find(set.anchor_keys.begin(), set.anchor_keys.end(), key);
  return raise_anchor_slot(set, static_cast<std::size_t>(found - set.anchor_keys.begin()), key,
                           points, flags);
}

std::uint16_t raise_anchor_slot(EffectSet& set, std::size_t slot, AnchorKey key,
                                std::uint16_t points, std::uint8_t flags) {
  if (slot == set.anchor_keys.size()) {
    set.anchor_keys.push_back(key);
    set.anchor_points.push_back(0);
    set.anchor_flags.push_back(0);
  }
  std::uint16_t& slot_points = set.anchor_points.at(slot);
  slot_points = std::max(slot_points, points);
  set.anchor_flags.at(slot) |= flags;
  return saturate_cast<std::uint16_t>(slot);
}

std::uint16_t particle_anchor_points(float lifetime_bound) {
  return ring_points(lifetime_bound, 2, 2);
}

std::uint16_t trail_anchor_points(float fade) {
  return ring_points(fade, 1, 1);
}

void mark_anchor_gated(EffectSet& set, std::uint16_t slot) {
  if (set.anchor_gated.size() <= slot) set.anchor_gated.resize(std::size_t{slot} + 1, 0);
  set.anchor_gated[slot] = 1;
}

std::optional<std::uint32_t> resolve_effect_alias(const EffectSet& set, std::string_view name,
                                                  EffectReferenceKind kind) {
  if (kind == EffectReferenceKind::sound && find_sound(set, name)) return std::nullopt;
  const NamedEffect* named = find_named_effect(set, name);
  if (named == nullptr) return std::nullopt;
  return pack_entry_range(named->first, named->end);
}

std::optional<std::uint32_t> resolve_effect_alias(const EffectSet& set, const EffectTarget& target,
                                                  EffectReferenceKind kind) {
  if (kind == EffectReferenceKind::sound && target_sound(set, target)) return std::nullopt;
  const NamedEffect* named = target_named(set, target);
  if (named == nullptr) return std::nullopt;
  return pack_entry_range(named->first, named->end);
}

std::optional<std::uint16_t> target_sound(const EffectSet& set, const EffectTarget& target) {
  if (target.sound >= set.sounds.size() ||
      target.sound > std::numeric_limits<std::uint16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(target.sound);
}

const NamedEffect* target_named(const EffectSet& set, const EffectTarget& target) {
  return target.named < set.named.size() ? &set.named[target.named] : nullptr;
}

std::optional<std::uint16_t> find_sound(const EffectSet& set, std::string_view id) {
  return first_position(set.sounds, id,
                        [](const SoundEntry& sound) -> std::string_view { return sound.id; });
}

std::optional<std::uint16_t> find_locator(const EffectSet& set, std::string_view name) {
  return first_position(set.locators, name,
                        [](const std::string& locator) -> std::string_view { return locator; });
}

const NamedEffect* find_named_effect(const EffectSet& set, std::string_view name) {
  const auto found = std::find_if(set.named.begin(), set.named.end(),
                                  [&](const NamedEffect& named) { return named.name == name; });
  return found == set.named.end() ? nullptr : &*found;
}

}  // namespace brisklume
