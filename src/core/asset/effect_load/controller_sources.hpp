#pragma once
// Starts an entry gets from the controllers' states through the animations they play: a state
// plays its animations' timelines while it holds, a state entered again and again starts them
// without bound, and a walk through a few states adds up what each plays. The loops of a final
// state played together at constant weights are walked side by side.
//
//   ControllerSources states(controllers, animations, chained);
//   chained.select_entry(entry, windows);
//   const std::uint64_t runs = states.runs(chained);
//
// `controllers` is an empty set when the controllers do not decide what plays.
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "animation/animation.hpp"
#include "asset/effect_load/chained_sources.hpp"
#include "controller/controller_analysis.hpp"
#include "controller/controller_set.hpp"

namespace brisklume {

class ControllerSources {
 public:
  // Keeps `controllers`, which must outlive it; `chained` tells which animations fire anything.
  ControllerSources(const ControllerSet& controllers, std::span<const Animation> animations,
                    const ChainedSources& chained);

  // The most fires of the selected entry within one window from one state's animations, or from
  // the loops of one final state walked together.
  std::uint64_t runs(ChainedSources& chained);
  // The chained starts of every state animation that fires the entry, without bound for one
  // whose time is not the state's or whose state is entered again.
  std::uint64_t chained_starts(ChainedSources& chained) const;
  // The heaviest walks of the controllers, added up.
  std::uint64_t sustained_starts(ChainedSources& chained) const;

  // What one animation contributes when it loops in a final state with the entry's fires added.
  struct WalkCandidate {
    std::uint32_t animation = 0;
    double start_delay = 0.0;
    double loop_delay = 0.0;
  };

 private:
  std::uint64_t walk(ChainedSources& chained, std::size_t controller, std::size_t fact);
  // The walk of the selected entry's fires, done once for every entry whose fires make the same
  // pattern.
  std::uint64_t shared_walk(ChainedSources& chained, std::size_t controller, std::size_t fact);
  std::uint64_t controller_chain(ChainedSources& chained, std::size_t controller) const;

  const ControllerSet& controllers_;
  std::span<const Animation> animations_;
  // Per controller, its reachable states' facts, keeping only animations that fire something.
  std::vector<std::vector<StateFacts>> facts_;
  std::vector<std::vector<std::vector<WalkCandidate>>> walks_;  // per controller and fact
  // Per controller and state: the animations it plays that fire anything, and whether each
  // keeps a time of its own.
  std::vector<std::vector<std::vector<std::pair<std::uint32_t, bool>>>> state_fires_;
  // What walk_state_graph gave, by controller, fact, window (by its bits) and the group each
  // candidate's fires come from (kNoFireGroup for none).
  std::map<std::tuple<std::size_t, std::size_t, std::uint64_t, std::vector<std::size_t>>,
           std::uint64_t>
      group_walks_;
  // What walk_state_graph gave, by the pattern of fires it walked (see shared_walk): thousands of
  // entries of a bundle may each be fired alike by the loops of one final state.
  std::map<std::vector<std::uint64_t>, std::uint64_t> pattern_walks_;
  std::unordered_map<std::uint32_t, std::uint32_t> sub_numbers_;  // scratch of shared_walk
};

}  // namespace brisklume
