#pragma once
// The heaviest walk through a controller's states: the states reachable from its initial state
// each weigh something (effect clips they play, effect starts they can make), and a walk of at
// most kStateWalkStates states joined by transitions adds up their weights. The effect budgets
// and estimates use it to bound what a controller can do within a short time.
#include <cstddef>
#include <cstdint>
#include <span>

#include "controller/controller_def.hpp"

namespace brisklume {

inline constexpr std::size_t kStateWalkStates = 5;

// The largest saturating sum of `weights` (one per state; a missing weight is 0) over a walk of
// at most kStateWalkStates states that starts at a state reachable from the initial one.
// Transitions to indices that are not states are ignored; 0 when nothing is reachable.
std::uint64_t heaviest_state_walk(const ControllerDef& controller,
                                  std::span<const std::uint64_t> weights);

}  // namespace brisklume
