/*
 * Finds the heaviest short walk by growing walks one state at a time. For each state it keeps just
 * the best sum of a walk ending there, so the work grows with transitions times steps, not with
 * the number of walks.
 */
#include "asset/effect_load/state_walk.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "controller/controller_analysis.hpp"
#include "util/saturate.hpp"

namespace brisklume {

std::uint64_t heaviest_state_walk(const ControllerDef& controller,
                                  std::span<const std::uint64_t> weights) {
  const std::size_t count = controller.states.size();
  const auto weight = [&](std::size_t state) {
    return state < weights.size() ? weights[state] : std::uint64_t{0};
  };
  const std::uint32_t initial = controller.initial_state;
  const std::vector<std::uint8_t> reachable =
      reachable_states(controller.states, std::span<const std::uint32_t>(&initial, 1));
  // walked[s]: the heaviest walk of the current length that ends at s, when one does.
  std::vector<std::optional<std::uint64_t>> walked(count);
  std::uint64_t best = 0;
  for (std::size_t s = 0; s < count; ++s) {
    if (s >= reachable.size() || reachable[s] == 0) continue;
    // An empty slot means no walk ends here, which differs from a walk of weight 0 that can still
    // be extended.
    walked[s] = weight(s);
    best = std::max(best, weight(s));
  }
  // The seeds are walks of one state, so four extensions reach five states. States may repeat: a
  // lone state of weight 3 with a transition to itself gives 15.
  for (std::size_t step = 1; step < kStateWalkStates; ++step) {
    // A separate array keeps sums made in this step from being extended again within it.
    std::vector<std::optional<std::uint64_t>> longer(count);
    for (std::size_t from = 0; from < count; ++from) {
      if (!walked[from]) continue;
      for (const StateTransition& transition : controller.states[from].transitions) {
        if (transition.target >= count) continue;
        const std::uint64_t sum = saturating_add(*walked[from], weight(transition.target));
        std::optional<std::uint64_t>& slot = longer[transition.target];
        slot = std::max(slot.value_or(0), sum);
        best = std::max(best, sum);
      }
    }
    walked = std::move(longer);
  }
  return best;
}

}  // namespace brisklume
