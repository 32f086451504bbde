#pragma once
// Which timeline events fire an effect entry. An animation event fires the entries of the named
// effect its effect name resolves to; the instance estimate asks this for every entry of a
// bundle and every animation that may play, so each animation's events are grouped by the entry
// range they fire once, and an entry's fires are the groups that hold it.
//
//   EntryFireIndex index(names, animations);
//   index.select_entry(entry);
//   const AnimationEntryFires fired = index.fires(animation);
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "animation/animation.hpp"
#include "asset/effect_load/entry_ranges.hpp"
#include "effects/read/effect_name_index.hpp"
#include "effects/read/effect_set.hpp"

namespace brisklume {

// A timeline event that fires the entry being estimated: its time and its position in the
// animation's events, which is also the sub value of its trigger guard.
struct EntryFire {
  float time = 0.0f;
  std::uint32_t position = 0;
};

// The events of `animation` that fire `entry`, in event order: those within the animation's
// length whose effect (a sound event's only when it names no sound) resolves to a range that
// holds the entry.
std::vector<EntryFire> entry_fires(const EffectSet& set, const Animation& animation,
                                   std::size_t entry);

// No one group: an animation whose fires of an entry come from several groups, or from none.
inline constexpr std::size_t kNoFireGroup = std::numeric_limits<std::size_t>::max();

// The fires of one animation for the selected entry, in event order, and the one group of the
// animation they all come from (kNoFireGroup for none or several). Entries of one named effect
// share their groups, so a count over one group's fires holds for all of them.
struct AnimationEntryFires {
  std::span<const EntryFire> fires;
  std::size_t group = kNoFireGroup;
};

class EntryFireIndex {
 public:
  // The index keeps `animations`, which must outlive it.
  EntryFireIndex(const EffectNameIndex& names, std::span<const Animation> animations);

  // Where the animation stands among those that fire some entry (in animation order), nothing
  // for one that fires nothing or an index past the animations.
  std::optional<std::size_t> firing(std::uint64_t animation) const {
    if (animation >= firing_slot_.size() || firing_slot_[animation] == kNotFiring) {
      return std::nullopt;
    }
    return firing_slot_[animation];
  }
  bool fires_anything(std::uint64_t animation) const { return firing(animation).has_value(); }

  // Starts the lookups of `entry`, forgetting those of the entry before.
  void select_entry(std::size_t entry);

  // The fires of the selected entry by `animation` (an index into the animations), looked up
  // once per entry; the span stays valid until the next select_entry.
  AnimationEntryFires fires(std::uint32_t animation);

 private:
  static constexpr std::uint32_t kNotFiring = std::numeric_limits<std::uint32_t>::max();

  // One animation's fires of the selected entry, once looked up; the fires of several groups are
  // merged in event order into `merged`.
  struct Lookup {
    bool found = false;
    AnimationEntryFires fires;
    std::vector<EntryFire> merged;
  };
  // An animation that fires some entry. A bundle may hold hundreds of thousands of clips that
  // fire nothing: they keep no state but their slot.
  // Its fires are grouped by the range of entries they fire, the groups in the order of their
  // first event and each group's fires in event order; an animation may fire thousands of
  // different named effects, so the groups share one list rather than holding one each.
  struct FiringAnimation {
    std::vector<EntryFire> fires;
    std::vector<std::uint32_t> group_starts;  // per group where its fires start, then the end
    EntryRangeIndex group_ranges;             // over the ranges of its groups
    Lookup lookup;

    std::span<const EntryFire> group(std::size_t g) const {
      return std::span(fires).subspan(group_starts[g], group_starts[g + 1] - group_starts[g]);
    }
  };

  std::vector<std::uint32_t> firing_slot_;  // per animation: its place in firing_, or kNotFiring
  std::vector<FiringAnimation> firing_;
  std::size_t entry_ = 0;
  std::vector<std::uint32_t> found_;  // the places in firing_ looked up for the selected entry
  std::vector<std::size_t> holding_;  // scratch
};

}  // namespace brisklume
