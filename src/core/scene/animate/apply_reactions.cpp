/*
 * Turns one slot's reaction rules into changed poses, play windows and a palette choice.
 * apply_reactions uses the frame's evaluation it is given or makes its own, then copies the
 * running one-shots out of the play table in sorted order. It picks the palette from that list and
 * the active bits, then blends animations into the caller's poses in place. The `while` rules go
 * first and the one-shots after them, so at full weight a later blend replaces the channels it
 * shares with an earlier one. Play windows are collected on the way, for animations that have
 * events.
 */
#include "scene/animate/apply_reactions.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "animation/animation_scripts.hpp"
#include "controller/pose_blend.hpp"
#include "scene/animate/reaction_plays.hpp"
#include "scene/record/row_areas.hpp"
#include "util/float_math.hpp"
#include "util/thread_scratch.hpp"
#include "wearer/record_store.hpp"

namespace brisklume {

namespace {

struct ActivePlay {
  float start = 0.0f;
  std::uint32_t rule = 0;
};

// A fixed-size copy of the used entries of the play table; only the first count elements mean
// anything, which is why readers go through list().
struct ActivePlays {
  std::array<ActivePlay, kMaxWearerOneShots> plays{};
  std::size_t count = 0;

  std::span<const ActivePlay> list() const { return std::span(plays).first(count); }
};

// Earlier starts first; of equal starts the higher rule first.
bool plays_before(const ActivePlay& a, const ActivePlay& b) {
  // Testing both directions leaves the rule index to decide only when neither start precedes the
  // other. Starts 2.0 (rule 1), 2.0 (rule 4) and 1.0 (rule 3) sort to rules 3, 4, 1, so rule 1 is
  // blended last and is asked first for a palette.
  if (total_order_less(a.start, b.start)) return true;
  if (total_order_less(b.start, a.start)) return false;
  return a.rule > b.rule;
}

ActivePlays sorted_active_plays(const ReactionContext& context) {
  ActivePlays active;
  // The two columns may differ in length; only entries present in both are read.
  const std::size_t size = std::min(context.play_rules.size(), context.play_starts.size());
  for (std::size_t entry = 0; entry < size && active.count < active.plays.size(); ++entry) {
    // Free entries can lie between used ones, so they are skipped rather than ending the scan.
    if (context.play_rules[entry] == kNoOneShot) continue;
    active.plays[active.count++] = {context.play_starts[entry], context.play_rules[entry]};
  }
  // At most eight: an insertion sort, which keeps equal plays in table order and allocates
  // nothing.
  for (std::size_t i = 1; i < active.count; ++i) {
    const ActivePlay play = active.plays[i];
    std::size_t j = i;
    for (; j > 0 && plays_before(play, active.plays[j - 1]); --j) {
      active.plays[j] = active.plays[j - 1];
    }
    active.plays[j] = play;
  }
  return active;
}

// Plays store a rule index that may not fit the current list, so callers must handle null.
const CosmeticReaction* rule_at(std::span<const CosmeticReaction> rules, std::uint32_t index) {
  return index < rules.size() ? &rules[index] : nullptr;
}

// The palette of the latest play that sets one, else of the first `while` rule that is on and
// sets one.
std::optional<std::uint16_t> chosen_palette(std::span<const CosmeticReaction> rules,
                                            std::span<const ActivePlay> plays,
                                            std::uint32_t active) {
  // Walks from the back because the latest start is sorted last. A play whose rule sets no palette
  // is passed over and does not hide an older one that does.
  for (auto play = plays.rbegin(); play != plays.rend(); ++play) {
    const CosmeticReaction* rule = rule_at(rules, play->rule);
    if (rule != nullptr && rule->colorway) return rule->colorway;
  }
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const CosmeticReaction& rule = rules[i];
    // Bit i of active belongs to rule i, and the shift binds before the mask: with active 0b101,
    // rules 0 and 2 are on.
    if (rule.on == kReactionWhile && (active >> i & 1u) != 0 && rule.colorway) {
      return rule.colorway;
    }
  }
  return std::nullopt;
}

// When the trigger's signal last changed, if it has such a moment and it is not later than now.
std::optional<float> trigger_stamp(std::uint8_t trigger, const ReactionContext& context) {
  const std::optional<std::size_t> element = trigger_stamp_element(trigger);
  if (!element || *element >= context.signals.size()) return std::nullopt;
  const float stamp = context.signals[*element];
  // Written as a negated comparison so that a NaN stamp is refused along with a future one.
  if (!(stamp <= context.now)) return std::nullopt;
  return stamp;
}

PlayWindow reaction_window(std::uint32_t rule, std::uint64_t animation, AnimationDelays delays,
                           std::optional<float> stamp, float stamp_offset, float time) {
  PlayWindow window;
  // Without a stamp the window carries 0.0 in stamp and stamp_copy, so stamp_valid must be read to
  // tell that from a real stamp at time zero.
  window.stamp_valid = stamp ? 1 : 0;
  window.stamp_offset = stamp_offset;
  window.stamp = stamp.value_or(0.0f);
  window.stamp_copy = window.stamp;
  window.from_rule = 1;
  window.rule = rule;
  window.animation = animation;
  window.delays = delays;
  window.play_time = time;
  window.elapsed = time;
  window.just_started = time <= kJustStartedSeconds ? 1 : 0;
  return window;
}

// Everything one reaction step works with.
struct ReactionStep {
  // The counted rules, not the full list passed in; rule indices in plays, states and windows
  // refer to this span.
  std::span<const CosmeticReaction> rules;
  const ReactionContext& context;
  MolangEvalState& eval;
  const ReactionAnimationView& view;
  std::span<PoseAccumulator> poses;
  // Appended to and not cleared here, so entries already in the list stay.
  std::vector<PlayWindow>& windows;
  ReactionPoseScratch& scratch;
};

// Null when the rule plays nothing or names an animation past the list. A non-null result means
// rule.play holds a value, which callers rely on when they dereference it.
const Animation* reaction_animation(const ReactionStep& step, const CosmeticReaction& rule) {
  if (!rule.play || *rule.play >= step.view.animations.size()) return nullptr;
  return &step.view.animations[*rule.play];
}

void blend(const ReactionStep& step, std::size_t animation, float time, float weight) {
  blend_reaction_animation(animation, time, weight, step.view, step.eval, step.scratch, step.poses);
}

// The `while` rules' animations, the last rule first, at the level of their ramps.
void blend_while_rules(const ReactionStep& step) {
  const ReactionContext& context = step.context;
  // Counting down makes rule 0 the last to blend, so among `while` rules the earlier one prevails,
  // as it does in chosen_palette. The test decrements i, so the body sees size - 1 down to 0 and
  // an empty list is skipped.
  for (std::size_t i = step.rules.size(); i-- > 0;) {
    const CosmeticReaction& rule = step.rules[i];
    const Animation* animation = reaction_animation(step, rule);
    if (rule.on != kReactionWhile || animation == nullptr) continue;
    // Each rule owns a run of kReactionStateFloats floats; the size check in apply_reactions must
    // come before this subspan.
    const std::span<const float> state =
        context.states.subspan(kReactionStateFloats * i, kReactionStateFloats);
    const bool on = state[0] >= kSignalOnThreshold;
    const float accumulated = state[2];
    const float time_in_state = state[4];
    // A still view has no ramp: the rule counts fully or not at all, and the animation is held at
    // time zero.
    const float weight = step.view.still ? (on ? 1.0f : 0.0f) : state[3];
    const float time = step.view.still ? 0.0f : time_in_state;
    // With a stamp of 10.0 and 0.25 seconds carried over, the start used for the delays is 9.75.
    const std::optional<float> stamp = trigger_stamp(rule.signal, context);
    // The ramp's animation started when the signal changed, less the time carried over.
    const double start = stamp ? static_cast<double>(*stamp) - accumulated : 0.0;
    const auto index = static_cast<std::uint32_t>(i);
    const AnimationDelays delays =
        reaction_play_delays(*animation, *rule.play, index, start, context, step.eval);
    // The window gets time_in_state even in a still view, where the pose is sampled at zero.
    if (weight > 0.0f && !animation->events.empty()) {
      step.windows.push_back(
          reaction_window(index, *rule.play, delays, stamp, accumulated, time_in_state));
    }
    if (const std::optional<float> at = animation_sample_time(*animation, time, delays)) {
      blend(step, *rule.play, *at, weight);
    }
  }
}

// Plays that finished in this frame add a window, with the time since their start, but no pose.
void add_finished_windows(const ReactionStep& step, const ReactionFrame& frame) {
  const std::size_t count = std::min(frame.finished_count, frame.finished.size());
  for (const FinishedPlay& play : std::span(frame.finished).first(count)) {
    const CosmeticReaction* rule = rule_at(step.rules, play.rule);
    const Animation* animation = rule != nullptr ? reaction_animation(step, *rule) : nullptr;
    if (animation == nullptr || animation->events.empty()) continue;
    const AnimationDelays delays = reaction_play_delays(*animation, *rule->play, play.rule,
                                                        play.start, step.context, step.eval);
    step.windows.push_back(reaction_window(play.rule, *rule->play, delays, play.start, 0.0f,
                                           step.context.now - play.start));
  }
}

// A one-shot fades in over its blend after the start and out over it before the end.
float play_weight(const CosmeticReaction& rule, const Animation& animation, AnimationDelays delays,
                  float elapsed) {
  // The smaller of the two ramps wins. With no delay, length 2.0 and blend 0.25, elapsed 0.125
  // gives 0.5, 1.0 gives 1.0 and 1.875 gives 0.5. A clip shorter than two blends does not reach
  // full weight: length 0.3 peaks at 0.6. Past the end the ratio is negative and clamps to 0,
  // which blends nothing.
  const float blend = rule.blend;
  if (blend <= 0.0f) return 1.0f;
  const float end = nan_max(delays.start_delay, 0.0f) + animation.animation_length;
  return clamp_nan(nan_min(elapsed / blend, (end - elapsed) / blend), 0.0f, 1.0f);
}

// Expects the plays sorted by plays_before, since each blend works on the result of the one
// before. The window is added even when there is no sample time or the weight is zero.
void blend_active_plays(const ReactionStep& step, std::span<const ActivePlay> plays) {
  for (const ActivePlay& play : plays) {
    const CosmeticReaction* rule = rule_at(step.rules, play.rule);
    const Animation* animation = rule != nullptr ? reaction_animation(step, *rule) : nullptr;
    if (animation == nullptr) continue;
    const AnimationDelays delays = reaction_play_delays(*animation, *rule->play, play.rule,
                                                        play.start, step.context, step.eval);
    const float elapsed = step.context.now - play.start;
    if (!animation->events.empty()) {
      step.windows.push_back(
          reaction_window(play.rule, *rule->play, delays, play.start, 0.0f, elapsed));
    }
    if (const std::optional<float> at = animation_sample_time(*animation, elapsed, delays)) {
      blend(step, *rule->play, *at, play_weight(*rule, *animation, delays, elapsed));
    }
  }
}

}  // namespace

void blend_reaction_animation(std::size_t animation, float time, float weight,
                              const ReactionAnimationView& view, MolangEvalState& eval,
                              ReactionPoseScratch& scratch, std::span<PoseAccumulator> poses) {
  // The negated test also turns away a NaN weight, which would otherwise spread into the poses.
  if (animation >= view.animations.size() || !(weight > 0.0f)) return;
  const Animation& played = view.animations[animation];
  run_pre_animation(eval, played);
  const BoneMap map =
      animation < view.bone_maps.size() ? BoneMap(view.bone_maps[animation]) : BoneMap{};
  const FailedChannelBits failed =
      animation < view.failed_bases.size()
          ? FailedChannelBits{view.failed_words, view.failed_bases[animation]}
          : FailedChannelBits{};
  // A NaN weight turns every channel the animation animates into NaN.
  sample_bone_channels({played.bones, map, time, kNaN}, eval, failed, scratch.animated);
  // The second pass, at full weight, supplies the values for the channels that the first pass
  // marked with NaN.
  sample_bone_channels({played.bones, map, time, 1.0f}, eval, failed, scratch.sampled);
  const std::size_t bones =
      std::min({poses.size(), scratch.animated.size(), scratch.sampled.size()});
  for (std::size_t bone = 0; bone < bones; ++bone) {
    const PoseAccumulator& animated = scratch.animated[bone];
    const PoseAccumulator& sampled = scratch.sampled[bone];
    // Starting from the current pose keeps channels the animation leaves alone equal on both sides
    // of the blend, so a clip that only rotates a bone does not pull its position or scale towards
    // rest.
    PoseAccumulator target = poses[bone];
    if (std::isnan(animated.rotation[0])) target.rotation = sampled.rotation;
    if (std::isnan(animated.position[0])) target.position = sampled.position;
    if (std::isnan(animated.scale[0])) target.scale = sampled.scale;
    // Bones with nothing to change skip the blend and keep their exact values.
    if (target == poses[bone]) continue;
    poses[bone] = blend_bone_transform(poses[bone], target, weight, false);
  }
}

// Poses are changed in place and windows are appended. If evaluated is given, its finished plays
// and bits are used as they are and neither expiry nor evaluation runs again.
void apply_reactions(ReactionOutcome& outcome, std::span<const CosmeticReaction> rules,
                     const ReactionContext& context, MolangEvalState& eval,
                     const ReactionAnimationView& view, std::span<PoseAccumulator> poses,
                     std::vector<PlayWindow>& windows, const ReactionFrame* evaluated) {
  // Reset before the early return, so a slot without rules or with too short a state row reports
  // an empty outcome.
  outcome = ReactionOutcome{};
  const std::span<const CosmeticReaction> counted = counted_reaction_rules(rules);
  if (counted.empty() || context.states.size() < reaction_area_floats(counted)) return;
  ReactionFrame own;
  if (evaluated == nullptr) {
    own.finished_count =
        expire_reaction_plays(counted, context, view.animations, eval, own.finished);
    evaluate_reactions(own, counted, context);
    evaluated = &own;
  }
  outcome.active = evaluated->active;
  outcome.fired = evaluated->fired;
  // Read after expiry and evaluation, so the list reflects the table as those steps leave it.
  const ActivePlays plays = sorted_active_plays(context);
  outcome.palette = chosen_palette(counted, plays.list(), evaluated->active);

  // The thread's pose lists; a step that comes back in while they are in use does nothing.
  ThreadScratchHold<ReactionPoseScratch> hold;
  // The outcome is already filled here, so a nested step still reports its bits and palette; it
  // only adds no poses or windows.
  if (!hold.held()) return;
  ReactionPoseScratch& scratch = hold.get();
  scratch.animated.resize(poses.size());
  scratch.sampled.resize(poses.size());
  const ReactionStep step{counted, context, eval, view, poses, windows, scratch};
  blend_while_rules(step);
  // In a still view one-shots add neither pose nor window, though they have already had their say
  // in the palette.
  if (view.still) return;
  add_finished_windows(step, *evaluated);
  blend_active_plays(step, plays.list());
}

}  // namespace brisklume
