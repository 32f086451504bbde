#pragma once
// Facts about a bound controller set that hold for every wearer, found without running any
// Molang: for each state the state machine can reach, how the time of each animation it plays
// advances, which animations it always plays at a constant positive weight, whether it can be
// entered again after leaving, and whether it can be left at all. The effect estimate of the
// asset loader builds on them.
//
//   std::vector<std::vector<StateFacts>> facts = analyse_controller_states(set, animations);
//   // facts[c] lists the reachable states of set.controllers[c], in state order.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "animation/animation.hpp"
#include "controller/controller_set.hpp"
#include "molang/program.hpp"

namespace brisklume {

enum class AnimationTimeKind : std::uint8_t {
  kNone = 0,    // neither the animation nor the state has an anim_time_update
  kLinear = 1,  // the update is anim_time + rate * delta_time
  kOther = 2,   // any other update
};

struct AnimationTimeFact {
  std::uint32_t animation = 0;  // index into the asset's animations
  AnimationTimeKind time_kind = AnimationTimeKind::kNone;
  double rate = 0.0;  // kLinear only: finite, not negative
};

struct StateFacts {
  std::uint32_t state = 0;                         // the state's index in its controller
  std::vector<AnimationTimeFact> animation_times;  // per bound state animation, in state order
  std::vector<std::uint32_t> constant_weight_animations;  // always played at one weight > 0
  bool re_enterable = false;  // on a cycle of the transition graph (a self-transition included)
  bool final_state = false;   // has no transitions
};

// Per controller of the set, in set order: the facts of each state reachable from its initial
// state, in state order. `animations` is the list the set was bound to.
std::vector<std::vector<StateFacts>> analyse_controller_states(
    const ControllerSet& set, std::span<const Animation> animations);

// One flag per state: reachable from any of `start` by transitions, whatever their conditions.
// Start indices that are not states are ignored.
std::vector<std::uint8_t> reachable_states(std::span<const ControllerState> states,
                                           std::span<const std::uint32_t> start);

// constant + anim_time coefficient * anim_time + delta_time coefficient * delta_time.
struct LinearForm {
  double constant = 0.0;
  double anim_time = 0.0;
  double delta_time = 0.0;
};

// The linear form of expression `node` of `program` in the two queries, when it has one: only
// constants, the two queries, negation, "+", "-", "*" by a constant and "/" by a non-zero
// constant qualify.
std::optional<LinearForm> linear_form(std::uint16_t anim_time_id, std::uint16_t delta_time_id,
                                      const MolangProgram& program, MolangIndex node);

}  // namespace brisklume
