/*
 * Keeps effect instances as triples of floats in a state span that it views but does not own.
 * run() turns an entry into its slot range, newest() searches that range, and start() uses both to
 * join a recent instance or to stop it and claim a slot. Slot values are float positions, so
 * neighbouring slots are 3 apart.
 */
#include "effects/engine/effect_instance_table.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "effects/effect_timing.hpp"
#include "effects/engine/effect_reference.hpp"
#include "effects/read/effect_place.hpp"
#include "util/float_math.hpp"

namespace brisklume {

namespace {

constexpr float kSameStartFloat = static_cast<float>(kSameStartSeconds);

// The place value a tag carries: -1 - attach point for attach points, else the locator position.
float place_value(std::uint32_t place) {
  // Attach point 2 gives -3 and locator position 5 gives 5, so the sign keeps the two kinds apart
  // once the value is part of a tag.
  if ((place & 1u) != 0) return -1.0f - static_cast<float>((place >> 8) & 0xFFu);
  return static_cast<float>(place >> 16);
}

}  // namespace

InstanceRun EffectInstanceTable::run(std::size_t entry) const {
  std::uint64_t first = 6 * static_cast<std::uint64_t>(entry);
  std::uint64_t count = 2;
  // Without a matching layout, entry 2 gets two slots, at floats 12 and 15.
  if (set_.instance_layout.size() == set_.emitters.size()) {
    first = set_.instance_layout[entry].first_float;
    count = set_.instance_layout[entry].count;
  }
  const std::uint64_t end = floats_.size();
  if (first >= end) return {};
  // Whole slots count: 7 floats left hold 2 slots.
  count = std::min(count, (end - first) / 3);
  return {static_cast<std::size_t>(first), static_cast<std::size_t>(count)};
}

std::size_t EffectInstanceTable::newest(std::size_t entry) const {
  const InstanceRun slots = run(entry);
  if (slots.count == 0) return kNoInstance;
  std::size_t newest = slots.first;
  bool found = false;
  for (std::size_t i = 0; i < slots.count; ++i) {
    const std::size_t slot = slots.first + 3 * i;
    const float start = start_time(slot);
    if (!std::isfinite(start)) continue;
    if (!found || !total_order_less(start, start_time(newest))) newest = slot;
    found = true;
  }
  return newest;
}

float EffectInstanceTable::effective_end(std::size_t entry, std::size_t slot) const {
  const EffectEntry& emitter = set_.emitters[entry];
  const float start = start_time(slot);
  // An emitter that is neither looping nor steady emits at its start alone, so it ends there.
  float end = start;
  if (std::holds_alternative<EmitterLifetimeLooping>(emitter.lifetime)) {
    end = kInfinity;
  } else if (emitter.spawn_mode == SpawnMode::steady) {
    const auto* once = std::get_if<EmitterLifetimeOnce>(&emitter.lifetime);
    end = once != nullptr ? start + nan_max(once->active_time, 0.0f) : kInfinity;
  }
  const float stop = stop_time(slot);
  return std::isfinite(stop) ? nan_min(end, stop) : end;
}

StartedInstance EffectInstanceTable::start(std::size_t entry, std::uint32_t place,
                                           float time) const {
  const InstanceRun slots = run(entry);
  if (slots.count == 0) return {};
  const bool untagged = is_entry_place(place);
  const float value = place_value(place);

  const std::size_t newest_slot = newest(entry);
  const float newest_start = start_time(newest_slot);
  if (std::isfinite(newest_start) && std::fabs(newest_start - time) <= kSameStartFloat) {
    const float newest_tag = tag(newest_slot);
    if (!std::isfinite(newest_tag) && untagged) return {false, newest_slot};
    // Undoes the sum stored in the tag: start 100 and value 3 store 103, and rounding the
    // difference removes float error. A held instance's infinite tag counts as untagged.
    if (std::isfinite(newest_tag) && !untagged && std::round(newest_tag - newest_start) == value) {
      return {false, newest_slot};
    }
  }
  // A fire may be dated before the newest start; the larger time keeps the stop from preceding the
  // start.
  if (running(newest_slot)) stop_time(newest_slot) = nan_max(time, newest_start);

  // A free slot, else a dead one, else the oldest.
  const float bound = entry_lifetime_bound(set_, set_.emitters[entry]);
  std::size_t slot = kNoInstance;
  for (std::size_t i = 0; i < slots.count && slot == kNoInstance; ++i) {
    if (!std::isfinite(start_time(slots.first + 3 * i))) slot = slots.first + 3 * i;
  }
  for (std::size_t i = 0; i < slots.count && slot == kNoInstance; ++i) {
    const std::size_t candidate = slots.first + 3 * i;
    // With an effective end of 3 and a particle bound of 2, the slot can be reused from time 5.
    if (time >= effective_end(entry, candidate) + bound) slot = candidate;
  }
  if (slot == kNoInstance) {
    slot = slots.first;
    for (std::size_t i = 1; i < slots.count; ++i) {
      const std::size_t candidate = slots.first + 3 * i;
      if (total_order_less(start_time(candidate), start_time(slot))) slot = candidate;
    }
  }
  start_time(slot) = time;
  stop_time(slot) = -kInfinity;
  tag(slot) = untagged ? -kInfinity : time + value;
  return {true, slot};
}

}  // namespace brisklume
