#pragma once
// How many instances of one effect entry can be alive at once in a wearer's record, bounded from
// the bundle's static content before any wearer exists: the playable clips and their timeline
// events, the reachable states of the controllers, the reactions, the effect moments and the
// entries of the manifest's emitters array. Nothing is run; delays and weights count only where
// their static interval pins them down. Every count saturates at its type's largest value
// instead of wrapping, and window counts stop at kMaxWindowCount.
//
//   std::vector<InstanceEstimate> estimates = estimate_effect_instances(
//       bundle.effects, bundle.animations, controllers, bundle.reactions, playable.clips);
//
// `controllers` is an empty set when the controllers do not decide what plays.
#include <cstdint>
#include <span>
#include <vector>

#include "animation/animation.hpp"
#include "asset/cosmetic_reaction.hpp"
#include "asset/sections/reactions.hpp"
#include "controller/controller_analysis.hpp"
#include "controller/controller_set.hpp"
#include "effects/read/effect_set.hpp"

namespace brisklume {

struct InstanceEstimate {
  std::uint64_t runs = 2;    // starts overlapping within one lifetime from the worst one source
  std::uint64_t starts = 2;  // starts of all sources together within one lifetime, >= runs
  std::uint64_t live = 2;    // sustained starts, between runs and starts

  friend bool operator==(const InstanceEstimate&, const InstanceEstimate&) = default;
};

// The most starts one window count stands for.
inline constexpr std::uint64_t kMaxWindowCount = 65536;

// One estimate per entry of set.emitters, in entry order.
std::vector<InstanceEstimate> estimate_effect_instances(
    const EffectSet& set, std::span<const Animation> animations, const ControllerSet& controllers,
    std::span<const CosmeticReaction> reactions, std::span<const std::uint64_t> playable_clips);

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
