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
//
// Each entry gets a window, how long one of its instances lives (estimate_windows.hpp), and the
// starts within it of every source: the direct ones (direct_sources.hpp) and those chained
// through the timelines of what plays (chained_sources.hpp: the playable clips;
// controller_sources.hpp; reaction_sources.hpp), each animation's fires of the entry found
// through entry_fires.hpp.
#include <cstdint>
#include <span>
#include <vector>

#include "animation/animation.hpp"
#include "asset/cosmetic_reaction.hpp"
#include "asset/effect_load/entry_fires.hpp"
#include "asset/effect_load/estimate_windows.hpp"
#include "asset/sections/reactions.hpp"
#include "controller/controller_set.hpp"
#include "effects/read/effect_set.hpp"

namespace brisklume {

struct InstanceEstimate {
  std::uint64_t runs = 2;    // starts overlapping within one lifetime from the worst one source
  std::uint64_t starts = 2;  // starts of all sources together within one lifetime, >= runs
  std::uint64_t live = 2;    // sustained starts, between runs and starts

  friend bool operator==(const InstanceEstimate&, const InstanceEstimate&) = default;
};

// One estimate per entry of set.emitters, in entry order. Only the first kMaxReactions
// reactions count.
std::vector<InstanceEstimate> estimate_effect_instances(
    const EffectSet& set, std::span<const Animation> animations, const ControllerSet& controllers,
    std::span<const CosmeticReaction> reactions, std::span<const std::uint64_t> playable_clips);

}  // namespace brisklume
