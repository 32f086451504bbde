#pragma once
// The window arithmetic of the instance estimate: how long one instance of an entry lives (its
// window), how many of an animation's fires land in one window, looping or not, alone or beside
// the other loops of a state that is never left, and how many guard windows or moments one
// window spans. Counts of one window stop at kMaxWindowCount.
//
//   const EntryWindows windows = entry_windows(set, entry, reaction_speed(reactions));
//   std::uint64_t fired = effect_times_in_state(fires, animation, windows.window, true, 0.0);
//
// Windows are half open and a millisecond short, so that a fire exactly one window later starts
// a new one.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "animation/animation.hpp"
#include "asset/cosmetic_reaction.hpp"
#include "asset/effect_load/entry_fires.hpp"
#include "effects/read/effect_set.hpp"

namespace brisklume {

// The most starts one window count stands for.
inline constexpr std::uint64_t kMaxWindowCount = 65536;
// The starts of a source that can start an entry again and again within one window.
inline constexpr std::uint64_t kUnboundedStarts = std::numeric_limits<std::uint64_t>::max();

// The windows one entry is estimated over.
struct EntryWindows {
  double window = 0.0;         // W: how long one instance lives
  double scaled_window = 0.0;  // W', stretched by the reaction speeds
  std::uint64_t guards = 1;    // B: the engine's guard windows within W
};

// How much faster than normal `reactions` can play the wearer's animations: 1 plus what each
// while reaction's speed is above 1.
double reaction_speed(std::span<const CosmeticReaction> reactions);

// The windows of set.emitters[entry]: its particles' lifetime bound, plus the active time of a
// steady emitter that runs once.
EntryWindows entry_windows(const EffectSet& set, std::size_t entry, double speed);

// How many steps of `step` seconds one window of `window` seconds starts: 1 to kMaxWindowCount.
std::uint64_t window_steps(double window, double step);

// The starts `fires` timeline fires of `animation` make within one window of `window` seconds
// when the engine lets one through per guard window; a loop (loop delay `loop_delay`) shortens
// the guard window to just under its period.
std::uint64_t guarded_fire_starts(std::uint64_t fires, const Animation& animation,
                                  double loop_delay, double window);

// The most fires that land in one window of `window` seconds that starts at a fire, counting
// the repeats of a looping animation (loop delay `loop_delay`) when `may_loop` is set; 0 without
// fires, else 1 to kMaxWindowCount.
std::uint64_t effect_times_in_state(std::span<const EntryFire> fires, const Animation& animation,
                                    double window, bool may_loop, double loop_delay);

// The most fires within one window of several looping animations played together at constant
// weights in a state that is never left. Each animation that fires the entry brings its
// constant start delay, its period and its fires; fewer than two of them give 0.
struct WalkedAnimation {
  double start_delay = 0.0;
  double period = 0.0;  // loop delay + length; an animation without a positive period is skipped
  std::vector<EntryFire> fires;
};
std::uint64_t walk_state_graph(std::span<const WalkedAnimation> animations, double window);

}  // namespace brisklume
