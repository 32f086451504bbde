/*
 * Derives facts about controller states from their programs and transitions alone, without
 * evaluating a program at run time. The entry point walks the controllers, finds the states that
 * transitions reach from the initial one, and collects the facts of each. The time of an animation
 * is judged by folding its update program into a linear form, built bottom-up over the expression
 * table, and matching that form against anim_time + rate * delta_time. Anything that does not fit
 * falls back to the weakest answer, so an unrecognised program is reported as such and not as an
 * error.
 */
#include "controller/controller_analysis.hpp"

#include <cmath>

#include "molang/step_bound.hpp"

namespace brisklume {

namespace {

// Serves both negation, with factor -1, and multiplication by a constant; the constant part is
// scaled along with the two coefficients.
LinearForm scaled(LinearForm form, double factor) {
  return {form.constant * factor, form.anim_time * factor, form.delta_time * factor};
}

// Both coefficients zero (either sign); a NaN coefficient is not zero.
bool is_constant_form(const LinearForm& form) {
  return form.anim_time == 0.0 && form.delta_time == 0.0;
}

// Combines two operands that already have a form. An empty result means the expression is not
// linear in the two queries, or that the operator is not handled here.
std::optional<LinearForm> binary_form(MolangBinaryOp op, LinearForm left, LinearForm right) {
  switch (op) {
    case MolangBinaryOp::kAdd:
      return LinearForm{left.constant + right.constant, left.anim_time + right.anim_time,
                        left.delta_time + right.delta_time};
    case MolangBinaryOp::kSub:
      return LinearForm{left.constant - right.constant, left.anim_time - right.anim_time,
                        left.delta_time - right.delta_time};
    case MolangBinaryOp::kMul:
      // One side has to be constant, as the product of two time-dependent sides would be
      // quadratic. For example 2 * (anim_time + 3) has a constant left side and gives constant 6,
      // anim_time 2, delta_time 0.
      if (is_constant_form(left)) return scaled(right, left.constant);
      if (is_constant_form(right)) return scaled(left, right.constant);
      return std::nullopt;
    case MolangBinaryOp::kDiv:
      // A NaN divisor is not zero and passes.
      if (is_constant_form(right) && right.constant != 0.0) {
        // Division works only by a constant, so each part is divided alone: (anim_time + 4) / 2
        // gives constant 2 and anim_time 0.5.
        return LinearForm{left.constant / right.constant, left.anim_time / right.constant,
                          left.delta_time / right.constant};
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// The update that drives an animation's time in a state: the animation's own, else the state's.
const MolangProgram* effective_time_update(const Animation& animation,
                                           const ControllerState& state) {
  if (animation.anim_time_update) return &*animation.anim_time_update;
  if (state.anim_time_update) return &*state.anim_time_update;
  return nullptr;
}

// The fact starts as kOther, so each early return below that does not change it means an update
// exists but was not recognised.
AnimationTimeFact time_fact(std::uint32_t index, const Animation& animation,
                            const ControllerState& state, const ControllerSet& set) {
  AnimationTimeFact fact{index, AnimationTimeKind::kOther, 0.0};
  const MolangProgram* update = effective_time_update(animation, state);
  if (update == nullptr) {
    fact.time_kind = AnimationTimeKind::kNone;
    return fact;
  }
  // Without both query ids the form cannot tell anim_time and delta_time from other queries.
  if (!set.anim_time_query || !set.delta_time_query) return fact;
  if (update->statements().size() != 1) return fact;
  const MolangStatement& statement = update->statement(update->statements()[0]);
  // A bare expression counts as the program's value only when the program is a single expression;
  // otherwise a return statement is required.
  const bool plain = statement.kind == MolangStatementKind::kReturn ||
                     (statement.kind == MolangStatementKind::kExpr && update->single_expression());
  if (!plain) return fact;
  const std::optional<LinearForm> form =
      linear_form(*set.anim_time_query, *set.delta_time_query, *update, statement.expr);
  // The coefficient of anim_time must be exactly 1 and the constant 0. For example anim_time +
  // delta_time * 0.5 gives rate 0.5, while anim_time * 2 or anim_time + 1 stays kOther. A NaN rate
  // fails the >= test and an infinite one fails isfinite.
  if (form && form->constant == 0.0 && form->anim_time == 1.0 && form->delta_time >= 0.0 &&
      std::isfinite(form->delta_time)) {
    fact.time_kind = AnimationTimeKind::kLinear;
    fact.rate = form->delta_time;
  }
  return fact;
}

// A weight known to be the same positive value for every wearer, and whose every run finishes
// (a roll count beyond the step budget makes the evaluator give 0 whatever the interval says).
bool constant_positive_weight(const MolangProgram& weight) {
  const NullQueryHost no_ranges;
  const std::optional<Interval> range = finishing_expression_interval(no_ranges, weight);
  // The interval must be a single point above zero: [2, 2] passes, [0, 2] and [0, 0] do not.
  return range && range->lo > 0.0 && range->lo == range->hi;
}

// The caller must pass a valid state index, since it is used unchecked here and on the
// reachability flags.
StateFacts state_facts(const ControllerDef& controller, std::uint32_t index,
                       const ControllerSet& set, std::span<const Animation> animations) {
  const ControllerState& state = controller.states[index];
  StateFacts facts;
  facts.state = index;
  for (const StateAnimation& played : state.animations) {
    // Unbound animations and indices past the list are skipped, so animation_times can be shorter
    // than the state's own animation list.
    if (!played.animation_index || *played.animation_index >= animations.size()) continue;
    const std::uint32_t animation = *played.animation_index;
    facts.animation_times.push_back(time_fact(animation, animations[animation], state, set));
    if (constant_positive_weight(played.weight)) {
      facts.constant_weight_animations.push_back(animation);
    }
  }
  // The search starts from the transition targets and not from the state itself, which would flag
  // it at once. With transitions 0 to 1 and 1 to 0, state 0 starts from {1}, comes back to 0 and
  // is re-enterable.
  std::vector<std::uint32_t> targets;
  targets.reserve(state.transitions.size());
  for (const StateTransition& transition : state.transitions) targets.push_back(transition.target);
  facts.re_enterable = reachable_states(controller.states, targets)[index] != 0;
  facts.final_state = state.transitions.empty();
  return facts;
}

}  // namespace

std::vector<std::uint8_t> reachable_states(std::span<const ControllerState> states,
                                           std::span<const std::uint32_t> start) {
  std::vector<std::uint8_t> visited(states.size(), 0);
  std::vector<std::uint32_t> stack(start.begin(), start.end());
  while (!stack.empty()) {
    const std::uint32_t index = stack.back();
    stack.pop_back();
    // This one test drops start indices and transition targets that are not states, and also keeps
    // cycles from looping: a state may be pushed several times but is expanded once.
    if (index >= states.size() || visited[index]) continue;
    visited[index] = 1;
    for (const StateTransition& transition : states[index].transitions) {
      stack.push_back(transition.target);
    }
  }
  return visited;
}

std::optional<LinearForm> linear_form(std::uint16_t anim_time_id, std::uint16_t delta_time_id,
                                      const MolangProgram& program, MolangIndex node) {
  const std::span<const MolangExpr> nodes = program.node_table();
  if (node >= nodes.size()) return std::nullopt;
  // Children come after their parents, so a walk from the last node back to `node` meets every
  // operand before the expression that uses it, without recursion.
  std::vector<std::optional<LinearForm>> forms(nodes.size() - node);
  const auto form_of = [&](MolangIndex child) -> const std::optional<LinearForm>& {
    return forms[child - node];
  };
  // The index is compared before it is decremented, so the body runs from the last node down to
  // node itself, and also ends correctly when node is 0.
  for (std::size_t i = nodes.size(); i-- > node;) {
    const MolangExpr& expr = nodes[i];
    std::optional<LinearForm>& form = forms[i - node];
    switch (expr.kind) {
      case MolangExprKind::kConst:
        form = LinearForm{expr.value(), 0.0, 0.0};
        break;
      case MolangExprKind::kQuery:
        if (expr.name_id == anim_time_id) {
          form = LinearForm{0.0, 1.0, 0.0};
        } else if (expr.name_id == delta_time_id) {
          form = LinearForm{0.0, 0.0, 1.0};
        }
        break;
      case MolangExprKind::kNeg:
        // An operand without a form leaves this one empty too, so one unsupported part empties the
        // expressions built on it.
        if (const std::optional<LinearForm>& operand = form_of(expr.operand())) {
          form = scaled(*operand, -1.0);
        }
        break;
      case MolangExprKind::kBinary: {
        const std::optional<LinearForm>& left = form_of(expr.left());
        const std::optional<LinearForm>& right = form_of(expr.right());
        if (left && right) form = binary_form(expr.binary_op(), *left, *right);
        break;
      }
      default:
        break;
    }
  }
  // Slot 0 belongs to node itself and is filled last, after its operands.
  return forms[0];
}

std::vector<std::vector<StateFacts>> analyse_controller_states(
    const ControllerSet& set, std::span<const Animation> animations) {
  std::vector<std::vector<StateFacts>> result;
  result.reserve(set.controllers.size());
  for (const ControllerDef& controller : set.controllers) {
    // An initial state that is not in the list reaches nothing, and the controller then gets an
    // empty fact list, which keeps the result aligned with the set.
    const std::uint32_t initial[] = {controller.initial_state};
    const std::vector<std::uint8_t> reachable = reachable_states(controller.states, initial);
    std::vector<StateFacts>& facts = result.emplace_back();
    for (std::uint32_t index = 0; index < controller.states.size(); ++index) {
      if (reachable[index]) facts.push_back(state_facts(controller, index, set, animations));
    }
  }
  return result;
}

}  // namespace brisklume
