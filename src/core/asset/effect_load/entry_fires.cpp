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
    : lookups_(animations.size()) {
  for (const Animation& animation : animations) {
    std::vector<FireGroup>& groups = groups_.emplace_back();
    // An animation may fire thousands of different named effects: groups are found by range.
    std::unordered_map<std::uint32_t, std::size_t> group_of;
    for (const FiringEvent& event : firing_events(names, animation)) {
      const auto [found, added] = group_of.try_emplace(event.range, groups.size());
      if (added) groups.push_back({event.range, {}});
      groups[found->second].fires.push_back({event.time, event.position});
    }
    std::vector<std::uint32_t> ranges;
    for (const FireGroup& group : groups) ranges.push_back(group.range);
    group_ranges_.emplace_back(ranges);
  }
}

void EntryFireIndex::select_entry(std::size_t entry) {
  entry_ = entry;
  for (const std::uint32_t animation : found_) lookups_[animation].found = false;
  found_.clear();
}

AnimationEntryFires EntryFireIndex::fires(std::uint32_t animation) {
  Lookup& lookup = lookups_[animation];
  if (lookup.found) return lookup.fires;
  lookup.found = true;
  found_.push_back(animation);
  holding_.clear();
  group_ranges_[animation].for_each_holding(entry_, [&](std::size_t g) { holding_.push_back(g); });
  lookup.fires.group = holding_.size() == 1 ? holding_[0] : kNoFireGroup;
  if (holding_.size() == 1) {
    lookup.fires.fires = groups_[animation][holding_[0]].fires;
  } else {
    // Groups hold disjoint events: in event order whatever order they were met in.
    lookup.merged.clear();
    for (const std::size_t g : holding_) {
      const std::vector<EntryFire>& group = groups_[animation][g].fires;
      lookup.merged.insert(lookup.merged.end(), group.begin(), group.end());
    }
    std::sort(lookup.merged.begin(), lookup.merged.end(),
              [](const EntryFire& a, const EntryFire& b) { return a.position < b.position; });
    lookup.fires.fires = lookup.merged;
  }
  return lookup.fires;
}

}  // namespace brisklume
