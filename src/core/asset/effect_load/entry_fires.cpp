/*
 * Finds the timeline events that fire an effect entry, either directly for one entry or through an
 * index meant for many. Both routes start from firing_events, which resolves effect names to
 * packed entry ranges and drops events that fire nothing. The index constructor then groups each
 * animation's events by equal range. For lookups, select_entry comes first and fires after it;
 * answers are cached per animation until the next select_entry.
 */
#include "asset/effect_load/entry_fires.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <variant>

#include "util/fault.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

// An event that fires some entry: where it sits and the entries it fires.
struct FiringEvent {
  float time = 0.0f;
  // Index in the animation's full event list, not in the filtered one, so dropped events leave
  // gaps.
  std::uint32_t position = 0;
  // Entries 3 to 6 have first 3 and end 7, packed as 458755.
  std::uint32_t range = 0;  // packed first | end << 16
};

std::vector<FiringEvent> firing_events(const EffectNameIndex& names, const Animation& animation) {
  std::vector<FiringEvent> events;
  for (std::size_t i = 0; i < animation.events.size(); ++i) {
    const AnimationEvent& event = animation.events[i];
    // Written as a negation so that a NaN time is dropped too; an event exactly at the animation's
    // length stays.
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

// Resolves the names of the whole set and animation again on each call, so it suits single
// questions rather than a loop over entries.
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
  // Per event its range in the high half and its place in the low one: sorted, the events of
  // one range lie together in event order, with no table of groups to grow event by event.
  std::vector<std::uint64_t> by_range;
  // Per group its first event and where its run starts in by_range.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
  for (std::size_t a = 0; a < animations.size(); ++a) {
    const std::vector<FiringEvent> events = firing_events(names, animations[a]);
    if (events.empty()) continue;
    // The event index must fit the low 32 bits of the sort key, or it would spill into the range.
    check(events.size() <= std::numeric_limits<std::uint32_t>::max(), "too many events to group");
    by_range.clear();
    for (std::size_t i = 0; i < events.size(); ++i) {
      by_range.push_back(std::uint64_t{events[i].range} << 32 | i);
    }
    std::sort(by_range.begin(), by_range.end());
    runs.clear();
    for (std::size_t i = 0; i < by_range.size(); ++i) {
      if (i == 0 || by_range[i] >> 32 != by_range[i - 1] >> 32) {
        // The cast keeps the low half, the event index. Within a run the keys ascend, so the first
        // key carries the earliest event.
        runs.emplace_back(static_cast<std::uint32_t>(by_range[i]), static_cast<std::uint32_t>(i));
      }
    }
    // Puts the groups in order of their first event. If events 0 to 3 have ranges B, A, B, A with
    // A below B, the runs (1, 0) and (0, 2) swap, the fires follow as events 0, 2, 1, 3 and
    // group_starts becomes 0, 2, 4.
    std::sort(runs.begin(), runs.end());
    std::vector<EntryFire> fires;
    fires.reserve(events.size());
    std::vector<std::uint32_t> group_starts;
    group_starts.reserve(runs.size() + 1);
    std::vector<std::uint32_t> ranges;
    ranges.reserve(runs.size());
    for (const auto& [first_event, run] : runs) {
      const std::uint32_t range = events[first_event].range;
      group_starts.push_back(static_cast<std::uint32_t>(fires.size()));
      ranges.push_back(range);
      for (std::size_t i = run; i < by_range.size() && by_range[i] >> 32 == range; ++i) {
        const FiringEvent& event = events[static_cast<std::uint32_t>(by_range[i])];
        fires.push_back({event.time, event.position});
      }
    }
    // The closing end lets group(g) read group_starts[g + 1] for the last group as well.
    group_starts.push_back(static_cast<std::uint32_t>(fires.size()));
    // Must be taken before the push_back, while the size is still the index of the new element.
    firing_slot_[a] = saturate_cast<std::uint32_t>(firing_.size());
    firing_.push_back({std::move(fires), std::move(group_starts), EntryRangeIndex(ranges), {}});
  }
}

void EntryFireIndex::select_entry(std::size_t entry) {
  entry_ = entry;
  // Resets only the slots that were looked up, so the cost does not grow with the number of firing
  // animations.
  for (const std::uint32_t slot : found_) firing_[slot].lookup.found = false;
  found_.clear();
}

AnimationEntryFires EntryFireIndex::fires(std::uint32_t animation) {
  const std::optional<std::size_t> slot = firing(animation);
  if (!slot) return {};
  FiringAnimation& fired = firing_[*slot];
  Lookup& lookup = fired.lookup;
  if (lookup.found) return lookup.fires;
  // Set even if no group turns out to hold the entry, so that an empty answer is cached as well.
  lookup.found = true;
  found_.push_back(static_cast<std::uint32_t>(*slot));
  holding_.clear();
  fired.group_ranges.for_each_holding(entry_, [&](std::size_t g) { holding_.push_back(g); });
  lookup.fires.group = holding_.size() == 1 ? holding_[0] : kNoFireGroup;
  if (holding_.size() == 1) {
    // A single group is already in event order, so the span points straight into the stored fires
    // without a copy.
    lookup.fires.fires = fired.group(holding_[0]);
  } else {
    // Groups hold disjoint events: in event order whatever order they were met in.
    lookup.merged.clear();
    for (const std::size_t g : holding_) {
      const std::span<const EntryFire> group = fired.group(g);
      lookup.merged.insert(lookup.merged.end(), group.begin(), group.end());
    }
    std::sort(lookup.merged.begin(), lookup.merged.end(),
              [](const EntryFire& a, const EntryFire& b) { return a.position < b.position; });
    lookup.fires.fires = lookup.merged;
  }
  return lookup.fires;
}

}  // namespace brisklume
