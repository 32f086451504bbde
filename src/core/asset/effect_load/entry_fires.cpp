#include "asset/effect_load/entry_fires.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <variant>

#include "util/saturate.hpp"

namespace brisklume {
namespace {

// An event that fires some entry: where it sits and the entries it fires.
struct FiringEvent {
  float time = 0.0f;
  std::uint32_t position = 0;
  std::uint32_t range = 0;  // packed first | end << 16
};

std::vector<FiringEvent> firing_events(const EffectNameIndex& names, const Animation& animation) {
  std::vector<FiringEvent> events;
  for (std::size_t i = 0; i < animation.events.size(); ++i) {
    const AnimationEvent& event = animation.events[i];
    if (!(event.time <= animation.animation_length)) continue;
    std::optional<std::uint32_t> range;
    if (const auto* particle = std::get_if<ParticleEffectEvent>(&event.payload)) {
      range = names.alias(particle->effect, EffectReferenceKind::effect);
    } else if (const auto* sound = std::get_if<SoundEffectEvent>(&event.payload)) {
      range = names.alias(sound->effect, EffectReferenceKind::sound);
    }
    if (range) events.push_back({event.time, saturate_cast<std::uint32_t>(i), *range});
  }
  return events;
}

}  // namespace

std::vector<EntryFire> entry_fires(const EffectSet& set, const Animation& animation,
                                   std::size_t entry) {
  std::vector<EntryFire> fires;
  for (const FiringEvent& event : firing_events(EffectNameIndex(set), animation)) {
    if (range_holds(event.range, entry)) fires.push_back({event.time, event.position});
  }
  return fires;
}

EntryFireIndex::EntryFireIndex(const EffectNameIndex& names, std::span<const Animation> animations)
    : firing_slot_(animations.size(), kNotFiring) {
  for (std::size_t a = 0; a < animations.size(); ++a) {
    const std::vector<FiringEvent> events = firing_events(names, animations[a]);
    if (events.empty()) continue;
    std::vector<FireGroup> groups;
    // An animation may fire thousands of different named effects: groups are found by range.
    std::unordered_map<std::uint32_t, std::size_t> group_of;
    for (const FiringEvent& event : events) {
      const auto [found, added] = group_of.try_emplace(event.range, groups.size());
      if (added) groups.push_back({event.range, {}});
      groups[found->second].fires.push_back({event.time, event.position});
    }
    std::vector<std::uint32_t> ranges;
    for (const FireGroup& group : groups) ranges.push_back(group.range);
    firing_slot_[a] = saturate_cast<std::uint32_t>(firing_.size());
    firing_.push_back({std::move(groups), EntryRangeIndex(ranges), {}});
  }
}

void EntryFireIndex::select_entry(std::size_t entry) {
  entry_ = entry;
  for (const std::uint32_t slot : found_) firing_[slot].lookup.found = false;
  found_.clear();
}

AnimationEntryFires EntryFireIndex::fires(std::uint32_t animation) {
  const std::optional<std::size_t> slot = firing(animation);
  if (!slot) return {};
  FiringAnimation& fired = firing_[*slot];
  Lookup& lookup = fired.lookup;
  if (lookup.found) return lookup.fires;
  lookup.found = true;
  found_.push_back(static_cast<std::uint32_t>(*slot));
  holding_.clear();
  fired.group_ranges.for_each_holding(entry_, [&](std::size_t g) { holding_.push_back(g); });
  lookup.fires.group = holding_.size() == 1 ? holding_[0] : kNoFireGroup;
  if (holding_.size() == 1) {
    lookup.fires.fires = fired.groups[holding_[0]].fires;
  } else {
    // Groups hold disjoint events: in event order whatever order they were met in.
    lookup.merged.clear();
    for (const std::size_t g : holding_) {
      const std::vector<EntryFire>& group = fired.groups[g].fires;
      lookup.merged.insert(lookup.merged.end(), group.begin(), group.end());
    }
    std::sort(lookup.merged.begin(), lookup.merged.end(),
              [](const EntryFire& a, const EntryFire& b) { return a.position < b.position; });
    lookup.fires.fires = lookup.merged;
  }
  return lookup.fires;
}

}  // namespace brisklume
