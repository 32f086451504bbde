#include "controller/state_animations.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "animation/animation_scripts.hpp"
#include "controller/pose_blend.hpp"
#include "controller/pose_blend_lanes.hpp"
#include "util/float_math.hpp"

namespace brisklume {

namespace {

// One animation of an applied state, measured: its clock, the time it has run and its delays.
struct MeasuredAnimation {
  const Animation& animation;
  std::size_t index = 0;  // in the asset's animations
  AnimationTime clock{};
  float running = 0.0f;
  AnimationDelays delays{};
};

void fold_poses(std::span<PoseAccumulator> into, std::span<const PoseAccumulator> poses) {
  const std::size_t count = std::min(into.size(), poses.size());
  for (std::size_t i = 0; i < count; ++i) fold_pose(into[i], poses[i]);
}

void reset_poses(std::vector<PoseAccumulator>& poses) {
  std::fill(poses.begin(), poses.end(), PoseAccumulator{});
}

// The list of a bone target that an application writes: the previous lists while a blend
// lasts, else the current ones (also for events only, which leave them reset).
std::vector<PoseAccumulator>& applied_poses(TargetPoses& poses, StateApplyTarget target) {
  return target == StateApplyTarget::kPrevious ? poses.previous : poses.current;
}

BoneMap bone_map_of(std::span<const BoneMap> maps, std::size_t animation) {
  return animation < maps.size() ? maps[animation] : BoneMap{};
}

FailedChannelBits failed_bits_of(const TickFrame& frame, std::size_t animation) {
  if (animation >= frame.target.failed_bases.size()) return {};
  return {frame.record.failed_words, frame.target.failed_bases[animation]};
}

const SamplingPlan* plan_of(std::span<const SamplingPlan> plans, std::size_t animation) {
  return animation < plans.size() ? &plans[animation] : nullptr;
}

// Samples the animation into one bone target's lists that `target` writes. The applied lists
// start at the identity and only ever take sums and products, so none holds -0: adding a
// channel's value straight in then gives the same bits as sampling it into a reset pose and
// folding that, as long as no two bones share a pose (whose values the sampled pose sums
// first). Shared poses take the long way through the sampling list. The target's plan for the
// animation, when it has one, stands for the bone map.
void sample_into_target(const TickFrame& frame, const BoneSampling& sampling,
                        const SamplingPlan* plan, FailedChannelBits failed, TargetPoses& poses,
                        StateApplyTarget target) {
  std::vector<PoseAccumulator>& applied = applied_poses(poses, target);
  if (plan != nullptr && plan->drives_each_pose_once(applied.size())) {
    add_planned_channels(*plan, sampling, frame.eval, failed, applied);
    return;
  }
  if (plan == nullptr &&
      drives_each_pose_once(first_shared_pose(sampling.bone_map), applied.size())) {
    add_bone_channels(sampling, frame.eval, failed, applied);
    return;
  }
  sample_bone_channels(sampling, frame.eval, failed, poses.sampled);
  fold_poses(applied, poses.sampled);
}

// Samples the animation into each bone target and folds it into the lists that `target` writes.
void sample_into(const TickFrame& frame, const MeasuredAnimation& measured, float time,
                 float weight, StateApplyTarget target) {
  const std::span<const BoneChannels> bones = measured.animation.bones;
  const std::size_t index = measured.index;
  const FailedChannelBits failed = failed_bits_of(frame, index);
  const AnimationTarget& animated = frame.target;
  sample_into_target(frame, {bones, bone_map_of(animated.bone_maps, index), time, weight},
                     plan_of(animated.sampling_plans, index), failed, frame.scratch.first, target);
  if (frame.second_poses.empty()) return;
  sample_into_target(frame, {bones, bone_map_of(animated.second_bone_maps, index), time, weight},
                     plan_of(animated.second_sampling_plans, index), failed, frame.scratch.second,
                     target);
}

// The window that covers what the animation played up to now. With an own clock it starts where
// the clock was (or before the start when the clock went back to 0); otherwise it follows the
// frame times from the state's entry, or starts at the time the catch-up reached.
AnimationEventWindow played_window(const ControllerCursor& cursor,
                                   const StateApplication& application,
                                   const MeasuredAnimation& measured) {
  const TickPass& pass = cursor.pass;
  const AnimationTime& clock = measured.clock;
  AnimationEventWindow window;
  if (clock.has_own_clock) {
    window.mode = 1;
    const bool restarted = clock.clock <= 0.0f && clock.clock < clock.previous_clock;
    window.start = restarted ? -1.0f : clock.previous_clock;
  } else {
    window.mode = pass.resync_only ? 1 : 0;
    window.start = application.time_in_state;
    window.use_alternative = pass.catch_up_step;
    window.alternative_start = nan_max(pass.reached_time - application.entry_time, 0.0f);
  }
  window.frame_based = 1;
  window.entry_time = application.entry_time;
  window.entry_time_again = application.entry_time;
  window.animation = measured.index;
  window.delays = measured.delays;
  window.time = measured.running;
  window.state_time = application.time_in_state;
  window.marker = cursor.listed ? 1 : 0;
  const bool fresh = !cursor.listed || pass.fresh_start;
  window.fresh = application.time_in_state <= kFreshStateSeconds && fresh ? 1 : 0;
  return window;
}

// What the scene learns of an animation sampled into a pose.
AnimationEventWindow sampled_window(const StateApplication& application,
                                    const MeasuredAnimation& measured) {
  AnimationEventWindow sampled;
  sampled.animation = measured.index;
  sampled.delays = measured.delays;
  sampled.time = measured.running;
  sampled.state_time = application.time_in_state;
  sampled.marker = 1;
  sampled.fresh = application.time_in_state <= kFreshStateSeconds ? 1 : 0;
  return sampled;
}

// The clock of the animation at `position` of the applied state: the one the scratch holds for
// its slot when the cursor says it is valid, else measured now.
AnimationTime applied_clock(ControllerCursor& cursor, const StateApplication& application,
                            const Animation& animation, std::size_t position) {
  const std::size_t slot = application.slot;
  const bool valid =
      slot == kCurrentSlot ? cursor.current_clocks_valid : cursor.previous_clocks_valid;
  const std::size_t half = cursor.times_range.size() / 2;
  // Without room for clocks no animation has an own clock.
  if (half == 0) return {};
  if (!valid) {
    const bool frozen = application.frozen || application.entry_time == cursor.pass.now;
    return animation_time(cursor, application.state, animation, position, slot, frozen);
  }
  const std::vector<AnimationTime>& clocks = cursor.frame.scratch.clocks;
  const std::size_t entry = slot * half + position;
  return entry < clocks.size() ? clocks[entry] : AnimationTime{};
}

// Whether the controller shows the previous state's pose frozen: the set asks for it, the
// current state can never do anything by itself, and the change came without a blend.
bool holds_previous_pose(const ControllerCursor& cursor) {
  const ControllerProgress& progress = cursor.progress;
  const std::span<const ControllerState> states = cursor.states;
  if (!cursor.frame.set.hold_last_pose || !progress.has_previous) return false;
  if (progress.previous >= states.size() || progress.current >= states.size()) return false;
  const ControllerState& current = states[progress.current];
  if (!current.transitions.empty()) return false;
  for (const StateAnimation& played : current.animations) {
    if (played_animation(cursor.frame, played) != nullptr) return false;
  }
  return !(blend_transition_weight(states[progress.previous].blend, 0.0f) > 0.0f);
}

void apply_current_state(ControllerCursor& cursor, StateApplyTarget target) {
  const ControllerProgress& progress = cursor.progress;
  const std::uint64_t s = progress.current;
  if (s >= cursor.states.size()) return;
  apply_state_animations(
      cursor, {.state = cursor.states[s],
               .slot = kCurrentSlot,
               .time_in_state = cursor.pass.now - progress.entry_time,
               .entry_time = progress.entry_time,
               .held = held_bit(progress.held_states, s),
               .just_entered = progress.entry_time == cursor.pass.now && progress.entered_this_call,
               .target = target});
}

// Applies the previous state, `time_in_state` after it was entered.
void apply_previous_state(ControllerCursor& cursor, float time_in_state, bool just_entered,
                          StateApplyTarget target, bool frozen) {
  const ControllerProgress& progress = cursor.progress;
  apply_state_animations(cursor, {.state = cursor.states[progress.previous],
                                  .slot = kPreviousSlot,
                                  .time_in_state = time_in_state,
                                  .entry_time = progress.previous_entry_time,
                                  .held = held_bit(progress.held_states, progress.previous),
                                  .just_entered = just_entered,
                                  .target = target,
                                  .frozen = frozen});
}

// How much the previous state still shows: its blend weight at the time in the current state.
struct PreviousStateBlend {
  float weight = 0.0f;
  bool blending = false;  // the weight is above 0
  bool shortest = false;  // its rotations blend the shorter way round
};

PreviousStateBlend previous_state_blend(const ControllerCursor& cursor) {
  const ControllerProgress& progress = cursor.progress;
  if (!progress.has_previous || progress.previous >= cursor.states.size()) return {};
  const ControllerState& previous = cursor.states[progress.previous];
  const float weight =
      blend_transition_weight(previous.blend, cursor.pass.now - progress.entry_time);
  return {weight, weight > 0.0f, previous.blend_via_shortest_path};
}

// Without a blend: the current state, or the previous state's pose when it is held. A state left
// in this very call still gets its windows; the previous state is dropped unless held.
void apply_without_blend(ControllerCursor& cursor, bool held) {
  ControllerProgress& progress = cursor.progress;
  const bool has_previous = progress.has_previous && progress.previous < cursor.states.size();
  const float now = cursor.pass.now;
  if (progress.entry_time == now && progress.changed_this_call && has_previous) {
    const float time_in_previous = now - progress.previous_entry_time;
    const bool entered = progress.previous_entered_this_call;
    if (held) {
      apply_previous_state(cursor, time_in_previous, entered, StateApplyTarget::kCurrent, false);
    } else {
      apply_previous_state(cursor, time_in_previous, entered, StateApplyTarget::kEventsOnly, false);
      progress.has_previous = false;
      apply_current_state(cursor, StateApplyTarget::kCurrent);
    }
  } else if (held) {
    // Frozen at the moment the previous state was left; it stays recorded for the next call.
    apply_previous_state(cursor, progress.entry_time - progress.previous_entry_time, false,
                         StateApplyTarget::kCurrent, true);
  } else {
    progress.has_previous = false;
    apply_current_state(cursor, StateApplyTarget::kCurrent);
  }
}

// While a blend lasts: the previous state into the previous lists, the current one (or, when
// the previous pose is held, that pose again) into the current lists.
void apply_with_blend(ControllerCursor& cursor, bool held) {
  const ControllerProgress& progress = cursor.progress;
  apply_previous_state(cursor, cursor.pass.now - progress.previous_entry_time,
                       progress.changed_this_call && progress.previous_entered_this_call,
                       StateApplyTarget::kPrevious, false);
  if (held) {
    // A held pose whose curve blend is still running: the pose shown is the held one.
    ControllerTickScratch& scratch = cursor.frame.scratch;
    scratch.first.current = scratch.first.previous;
    scratch.second.current = scratch.second.previous;
  } else {
    apply_current_state(cursor, StateApplyTarget::kCurrent);
  }
}

void move_pending_windows(const TickFrame& frame) {
  std::vector<AnimationEventWindow>& pending = frame.scratch.pending_windows;
  frame.output.event_windows.insert(frame.output.event_windows.end(), pending.begin(),
                                    pending.end());
  pending.clear();
}

// Folds the controller's pose lists into the caller's poses, mixed while a blend lasts.
void fold_into_caller_poses(const TickFrame& frame, const PreviousStateBlend& blend) {
  const ControllerTickScratch& scratch = frame.scratch;
  if (!blend.blending) {
    fold_poses(frame.poses, scratch.first.current);
    fold_poses(frame.second_poses, scratch.second.current);
    return;
  }
  const float w = 1.0f - blend.weight;
  fold_blended_poses(frame.poses, scratch.first.previous, scratch.first.current, w, blend.shortest);
  fold_blended_poses(frame.second_poses, scratch.second.previous, scratch.second.current, w,
                     blend.shortest);
}

}  // namespace

AnimationTime animation_time(const ControllerCursor& cursor, const ControllerState& state,
                             const Animation& animation, std::size_t position, std::size_t slot,
                             bool frozen) {
  const std::optional<std::size_t> index =
      own_clock_index(cursor, state, animation, position, slot);
  if (!index) return {};
  const TickPass& pass = cursor.pass;
  float& stored = cursor.frame.record.animation_times[*index];
  const float previous = stored;
  float clock = previous;
  if (!frozen) {
    const float advance = pass.multiplier * pass.elapsed;
    clock = previous + advance;
    const MolangProgram* update = animation.anim_time_update ? &*animation.anim_time_update
                                  : state.anim_time_update   ? &*state.anim_time_update
                                                             : nullptr;
    if (update != nullptr) {
      const ControllerSet& set = cursor.frame.set;
      MolangEvalState& eval = cursor.frame.eval;
      write_query_value(eval, set.anim_time_query, previous);
      write_query_value(eval, set.delta_time_query, advance);
      const MolangRunResult result = run_program(eval, kEmptyMolangHost, *update);
      write_query_value(eval, set.delta_time_query, pass.elapsed);
      const float updated = narrow_to_float(result.value);
      if (!result.aborted && std::isfinite(updated)) clock = updated;
    }
  }
  stored = clock;
  return {true, previous, clock};
}

void advance_state_animation_times(ControllerCursor& cursor, const ControllerState& state,
                                   bool just_entered) {
  const std::size_t half = cursor.times_range.size() / 2;
  std::vector<AnimationTime>& clocks = cursor.frame.scratch.clocks;
  // Without room for clocks no animation has an own clock to advance.
  for (std::size_t i = 0; half > 0 && i < state.animations.size(); ++i) {
    const Animation* animation = played_animation(cursor.frame, state.animations[i]);
    if (animation == nullptr) continue;
    const AnimationTime time =
        animation_time(cursor, state, *animation, i, kCurrentSlot, just_entered);
    if (i < half && i < clocks.size() &&
        cursor.times_range.begin + i < cursor.frame.record.animation_times.size()) {
      clocks[i] = time;
    }
  }
  cursor.current_clocks_valid = true;
}

StateAnimationWeight state_animation_weight(MolangEvalState& eval, const StateAnimation& played,
                                            const Animation& animation) {
  const MolangRunResult state_weight = run_program(eval, kEmptyMolangHost, played.weight);
  const MolangRunResult blend_weight = run_program(eval, kEmptyMolangHost, animation.blend_weight);
  if (state_weight.aborted || blend_weight.aborted) return {};
  const float weight = narrow_to_float(clamp_nan(state_weight.value, 0.0, 1.0)) *
                       narrow_to_float(blend_weight.value);
  return {weight > 0.0f, weight};
}

void apply_state_animations(ControllerCursor& cursor, const StateApplication& application) {
  const TickFrame& frame = cursor.frame;
  reset_poses(applied_poses(frame.scratch.first, application.target));
  reset_poses(applied_poses(frame.scratch.second, application.target));

  const ControllerState& state = application.state;
  for (std::size_t i = 0; i < state.animations.size(); ++i) {
    const StateAnimation& played = state.animations[i];
    const Animation* animation = played_animation(frame, played);
    if (animation == nullptr) continue;
    MeasuredAnimation measured{.animation = *animation, .index = *played.animation_index};
    measured.clock = applied_clock(cursor, application, *animation, i);
    measured.running =
        measured.clock.has_own_clock ? measured.clock.clock : application.time_in_state;
    write_query_value(frame.eval, frame.set.anim_time_query, measured.running);

    const StateAnimationWeight weight = state_animation_weight(frame.eval, played, *animation);
    if (!weight.active) continue;
    const bool holds_last = application.held && animation->loop == LoopMode::kHoldOnLastFrame;
    const float play_time = holds_last ? std::numeric_limits<float>::infinity() : measured.running;
    measured.delays = animation_delays(
        *animation, measured.index, frame.eval,
        static_cast<double>(application.entry_time) + frame.time_base, cursor.delay_cache);
    std::optional<float> sample_time =
        animation_sample_time(*animation, play_time, measured.delays);
    if (!sample_time) continue;

    if (!application.just_entered && !application.frozen && !animation->events.empty()) {
      frame.output.event_windows.push_back(played_window(cursor, application, measured));
    }
    if (application.target == StateApplyTarget::kEventsOnly) continue;
    frame.output.sampled_animations.push_back(sampled_window(application, measured));
    if (frame.target.is_static) sample_time = 0.0f;
    write_query_value(frame.eval, frame.set.anim_time_query, *sample_time);
    run_pre_animation(frame.eval, *animation);
    sample_into(frame, measured, *sample_time, weight.weight, application.target);
  }
}

void apply_controller_states(ControllerCursor& cursor) {
  const PreviousStateBlend blend = previous_state_blend(cursor);
  const bool held = holds_previous_pose(cursor);
  if (blend.blending) {
    apply_with_blend(cursor, held);
  } else {
    apply_without_blend(cursor, held);
  }
  move_pending_windows(cursor.frame);
  fold_into_caller_poses(cursor.frame, blend);
}

void apply_catch_up_states(ControllerCursor& cursor) {
  const ControllerProgress& progress = cursor.progress;
  const float now = cursor.pass.now;
  if (progress.has_previous && progress.previous < cursor.states.size()) {
    const ControllerState& previous = cursor.states[progress.previous];
    const float time_in_previous = now - progress.previous_entry_time;
    if (progress.entry_time == now && progress.changed_this_call) {
      apply_previous_state(cursor, time_in_previous, progress.previous_entered_this_call,
                           StateApplyTarget::kEventsOnly, false);
    } else if (blend_transition_weight(previous.blend, now - progress.entry_time) > 0.0f) {
      apply_previous_state(cursor, time_in_previous, false, StateApplyTarget::kEventsOnly, false);
    }
  }
  apply_current_state(cursor, StateApplyTarget::kEventsOnly);
  move_pending_windows(cursor.frame);
}

}  // namespace brisklume
