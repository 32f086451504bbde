/*
 * Turns a wearer's signals into triggered rules and running ramps, in one pass over the counted
 * rules. evaluate_reactions hands the one-off triggers to trigger_one_off and the rest to
 * evaluate_signal_rule, which compares the signal with the floats the rule keeps in the reaction
 * area and writes them back. Both enter one-shot plays through start_play, while ramps leave
 * through the frame's envelopes and active bits. Times are relative to the row's base time, so a
 * stored time has to be moved by context.shift before it is compared with a new one.
 */
#include "scene/animate/reactions.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "scene/animate/reaction_plays.hpp"
#include "scene/record/row_areas.hpp"
#include "util/float_math.hpp"
#include "wearer/signal_state.hpp"

namespace brisklume {

namespace {

// The floats of one rule's state, in order.
enum StateFloat : std::size_t {
  // The signal at the last update as 1 or 0; an edge is found by comparing it with the new
  // reading.
  kOn = 0,
  kEdgeLevel = 1,
  // Seconds carried over from before the last edge; kTimeInState is this plus the seconds since
  // that edge.
  kAccumulated = 2,
  kLevel = 3,
  kTimeInState = 4,
  kLastUpdate = 5,
};

// The signal a rule watches, as the row holds it now.
struct SignalReading {
  bool on = false;
  float since_edge = 0.0f;  // seconds since it last changed; 0 without a stamp
};

// An element past the block reads as NaN, which fails every threshold test, so a short block gives
// signals that are off.
float signal_at(std::span<const float> signals, std::size_t element) {
  return element < signals.size() ? signals[element] : std::numeric_limits<float>::quiet_NaN();
}

// The jump channel is on while its start time is a number, whereas the other signals are compared
// with the threshold.
SignalReading read_signal(std::uint8_t trigger, const ReactionContext& context) {
  const std::span<const float> signals = context.signals;
  SignalReading reading;
  if (trigger == kReactionSignalJumping) {
    reading.on = !std::isnan(signal_at(signals, kSignalJumpStart));
  } else if (trigger < kOwnerQueryCount) {
    reading.on = signal_at(signals, kSignalValuesStart + trigger) >= kSignalOnThreshold;
  }
  // The floor of 0 keeps a stamp later than `now` from giving a negative time, which would run a
  // ramp backwards.
  if (const std::optional<std::size_t> stamp = trigger_stamp_element(trigger)) {
    reading.since_edge = nan_max(context.now - signal_at(signals, *stamp), 0.0f);
  }
  return reading;
}

// A rule without an animation or a palette enters no play, though its caller still sets its fired
// bit.
void start_play(const CosmeticReaction& rule, std::size_t index, float time, bool restart,
                const ReactionContext& context) {
  if (!starts_reaction_play(rule)) return;
  start_reaction_play(context.play_rules, context.play_starts, static_cast<std::uint32_t>(index),
                      time, restart);
}

// Equip and appear. With the equip bit both fire (appear only on the row's first frame), equip
// with the rule's own restart flag; without it appear alone fires. Appear always restarts.
void trigger_one_off(ReactionFrame& frame, const CosmeticReaction& rule, std::size_t index,
                     const ReactionContext& context) {
  const bool fires = rule.signal == kReactionSignalEquip ? context.equip : context.appear;
  if (!fires) return;
  const bool restart = rule.signal == kReactionSignalEquip ? rule.restart : true;
  start_play(rule, index, context.now, restart, context);
  // The index stays below kMaxReactionRules (32), so the shift fits the 32-bit mask.
  frame.fired |= 1u << index;
}

// The level of a ramp `seconds` after its edge: toward 1 while on, toward 0 while off, a full
// ramp taking `blend` seconds; a blend of 0 or less switches at once.
float ramp_level(float blend, float edge_level, bool on, float seconds) {
  if (blend <= 0.0f) return on ? 1.0f : 0.0f;
  const float moved = seconds / blend;
  return clamp_nan(on ? edge_level + moved : edge_level - moved, 0.0f, 1.0f);
}

// Where the ramp of a `while` rule stands at an edge, and the time carried into the new state.
struct EdgeState {
  float edge_level = 0.0f;
  float accumulated = 0.0f;
};

// Rebuilds what happened between two updates. With blend 0.5, level 0.4 at the last update 9.9,
// and the signal going off 0.04 s before now = 10.0, the edge lies at 9.96: d is 0.06 and the edge
// level 0.4 + 0.12 = 0.52. The caller then ramps down from there to 0.52 - 0.08 = 0.44.
EdgeState cross_edge(const CosmeticReaction& rule, std::span<const float> state, bool on,
                     float since_edge, float last_update, float now) {
  // Time from the last update to the edge. An edge before that update, or a time that is not
  // finite, counts as no time.
  float d = (now - since_edge) - last_update;
  if (!(std::isfinite(d) && d > 0.0f)) d = 0.0f;
  EdgeState edge;
  // The previous state's ramp kept running from the last update to the edge.
  edge.edge_level = ramp_level(rule.blend, state[kLevel], !on, d);
  // Only turning on can start the time over, and only with the restart flag or once the ramp has
  // faded to 0. Turning on again in the middle of a fade carries the time on, as turning off does.
  const bool starts_over = on && (rule.restart || edge.edge_level <= 0.0f);
  edge.accumulated = starts_over ? 0.0f : d + state[kTimeInState];
  return edge;
}

// Start and stop rules act on the edge alone and return early; `while` rules go on to the ramp.
// Both paths must store the signal and the update time, or the next frame would compare with stale
// values.
void evaluate_signal_rule(ReactionFrame& frame, const CosmeticReaction& rule, std::size_t index,
                          std::span<float> state, const ReactionContext& context) {
  const SignalReading reading = read_signal(rule.signal, context);
  const float value = reading.on ? 1.0f : 0.0f;
  const float now = context.now;
  const std::uint32_t bit = 1u << index;
  EdgeState edge;
  float level_before = 0.0f;
  // Storing the present value as the previous one keeps a signal that is already on from looking
  // like an edge, and the level starts at the end of its ramp.
  if (context.fresh) {
    state[kOn] = value;
    state[kEdgeLevel] = value;
    state[kAccumulated] = 0.0f;
    state[kLevel] = value;
    state[kTimeInState] = 0.0f;
    state[kLastUpdate] = now;
    if (rule.on != kReactionWhile) return;
    edge = {value, 0.0f};
    level_before = value;
  } else {
    const bool was_on = state[kOn] >= kSignalOnThreshold;
    // The stored time is relative to the old base: if the base moved by 100 s, a stored 100.5
    // becomes 0.5.
    const float last_update = state[kLastUpdate] - context.shift;
    state[kLastUpdate] = last_update;
    state[kOn] = value;
    const bool changed = was_on != reading.on;
    if (rule.on == kReactionOnStart || rule.on == kReactionOnStop) {
      if (changed && reading.on == (rule.on == kReactionOnStart)) {
        frame.fired |= bit;
        // The play starts at the edge and not at this frame, so an edge seen 0.03 s late shows its
        // animation 0.03 s in.
        start_play(rule, index, now - reading.since_edge, rule.restart, context);
      }
      return;
    }
    if (rule.on != kReactionWhile) return;
    level_before = state[kLevel];
    // Without an edge the stored edge level stays, and the level is computed again from it, so
    // frame length adds no drift.
    edge = changed ? cross_edge(rule, state, reading.on, reading.since_edge, last_update, now)
                   : EdgeState{state[kEdgeLevel], state[kAccumulated]};
  }
  const float level = ramp_level(rule.blend, edge.edge_level, reading.on, reading.since_edge);
  state[kEdgeLevel] = edge.edge_level;
  state[kAccumulated] = edge.accumulated;
  state[kLevel] = level;
  state[kTimeInState] = edge.accumulated + reading.since_edge;
  state[kLastUpdate] = now;
  if (reading.on) frame.active |= bit;
  ReactionEnvelopes& envelopes = frame.envelopes;
  if (rule.speed && envelopes.count < kMaxReactionEnvelopes) {
    // The weight is the speed's distance from normal: a speed of 1.5 gives 0.5, and a speed of 1
    // gives 0. Rules past the envelope limit still ramp and set their active bit.
    envelopes.envelopes[envelopes.count++] = ReactionEnvelope{
        .weight = *rule.speed - 1.0f,
        .fade_seconds = rule.blend,
        .switch_level = edge.edge_level,
        .start_level = level_before,
        .seconds_since_switch = reading.since_edge,
        .on = static_cast<std::uint8_t>(reading.on ? 1 : 0),
    };
  }
}

}  // namespace

std::span<const CosmeticReaction> counted_reaction_rules(std::span<const CosmeticReaction> rules) {
  return rules.first(std::min(rules.size(), kMaxReactionRules));
}

std::size_t reaction_area_floats(std::span<const CosmeticReaction> rules) {
  const std::span<const CosmeticReaction> counted = counted_reaction_rules(rules);
  const bool any_speed = std::any_of(counted.begin(), counted.end(),
                                     [](const CosmeticReaction& rule) { return rule.speed; });
  return kReactionStateFloats * counted.size() + (any_speed ? kSpeedWarpFloats : 0);
}

std::optional<std::size_t> trigger_stamp_element(std::uint8_t trigger) {
  if (trigger == kReactionSignalJumping) return kSignalJumpChange;
  if (signal_has_edge(trigger)) return signal_edge_slot(trigger);
  return std::nullopt;
}

bool starts_reaction_play(const CosmeticReaction& rule) {
  return rule.play.has_value() || rule.colorway.has_value();
}

void evaluate_reactions(ReactionFrame& frame, std::span<const CosmeticReaction> rules,
                        const ReactionContext& context) {
  // Cleared before the size check, so an area that is too short leaves an empty result and not the
  // previous one.
  frame.envelopes.count = 0;
  frame.active = 0;
  frame.fired = 0;
  const std::span<const CosmeticReaction> counted = counted_reaction_rules(rules);
  if (context.states.size() < reaction_area_floats(counted)) return;
  for (std::size_t i = 0; i < counted.size(); ++i) {
    const CosmeticReaction& rule = counted[i];
    if (!on_owner_signal(rule)) {
      trigger_one_off(frame, rule, i, context);
      continue;
    }
    // State blocks are placed by rule index, so a one-off rule leaves its block unused without
    // moving those after it.
    evaluate_signal_rule(frame, rule, i,
                         context.states.subspan(kReactionStateFloats * i, kReactionStateFloats),
                         context);
  }
}

}  // namespace brisklume
