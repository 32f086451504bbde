#pragma once
// Starts an entry gets through the timelines of the animations that play: each animation whose
// events fire the entry starts it as often as its fires land in one window, looping as far as
// its loop delay lets it. The playable clips are such animations, and the controller and
// reaction sources (controller_sources.hpp, reaction_sources.hpp) count theirs through the same
// lookups.
//
//   ChainedSources chained(names, animations);
//   chained.select_entry(entry, entry_windows(set, entry, speed));
//   const std::uint64_t p = chained.chained(animation);
//
// Lookups are kept per entry, and counts over the fires of one named effect are kept for the
// whole bundle: entries of one named effect share them.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include "animation/animation.hpp"
#include "asset/effect_load/entry_fires.hpp"
#include "asset/effect_load/estimate_windows.hpp"
#include "effects/read/effect_name_index.hpp"

namespace brisklume {

// Below this many fires the count of a window is cheaper to redo than to look up.
inline constexpr std::size_t kSharedTimesFires = 32;

class ChainedSources {
 public:
  // Keeps `animations`, which must outlive it.
  ChainedSources(const EffectNameIndex& names, std::span<const Animation> animations);

  // Starts the counts of `entry` over `windows`.
  void select_entry(std::size_t entry, const EntryWindows& windows);
  const EntryWindows& windows() const { return windows_; }

  // Whether the index is one of the animations.
  bool valid(std::uint64_t animation) const { return animation < animations_.size(); }
  bool fires_anything(std::uint64_t animation) const { return fires_.fires_anything(animation); }
  // The fires of the selected entry by a valid animation.
  AnimationEntryFires fires(std::uint32_t animation) { return fires_.fires(animation); }

  // effect_times_in_state of the animation's fires.
  std::uint64_t times(std::uint32_t animation, double window, bool may_loop, double delay);
  // Looping as far as the upper loop-delay bound allows.
  std::uint64_t times_upper(std::uint32_t animation, double window);
  // p(A): the fires of one window stretched by the reaction speeds, looping at the lower
  // loop-delay bound.
  std::uint64_t chained(std::uint32_t animation);
  // A trigger per guard window of the animation's events that fire the entry.
  std::uint64_t events_in_window(std::uint32_t animation);

 private:
  // The lower and upper ends of an animation's loop delay when its program is one plain
  // expression with a static interval; a negative end counts as 0.
  struct LoopDelayBounds {
    double lower = 0.0;
    std::optional<double> upper;
  };

  std::span<const Animation> animations_;
  EntryFireIndex fires_;
  std::vector<LoopDelayBounds> delays_;  // per animation that fires something, in order
  // What effect_times_in_state gave for the fires of one group, by animation, group, window,
  // whether it may loop and loop delay (the two doubles by their bits): the entries of one
  // named effect share their groups, and thousands of them may share a window too.
  std::map<std::tuple<std::uint32_t, std::size_t, std::uint64_t, bool, std::uint64_t>,
           std::uint64_t>
      group_times_;
  EntryWindows windows_;
};

// The playable clips (indices past the animations are skipped): the most fires of one of them
// in a window, looping as far as its loop delay allows, and the most chained starts of one.
std::uint64_t clip_runs(ChainedSources& chained, std::span<const std::uint64_t> clips);
std::uint64_t clip_starts(ChainedSources& chained, std::span<const std::uint64_t> clips);

}  // namespace brisklume
