#include "controller/state_animations.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "controller/pose_blend.hpp"
#include "util/float_math.hpp"

namespace brisklume {

namespace {

void fold_pose(PoseAccumulator& into, const PoseAccumulator& pose) {
  for (std::size_t axis = 0; axis < 3; ++axis) {
    into.rotation[axis] += pose.rotation[axis];
    into.position[axis] += pose.position[axis];
    into.scale[axis] *= pose.scale[axis];
  }
}

void fold_poses(std::span<PoseAccumulator> into, std::span<const PoseAccumulator> poses) {
  const std::size_t count = std::min(into.size(), poses.size());
  for (std::size_t i = 0; i < count; ++i) fold_pose(into[i], poses[i]);
}

void reset_poses(std::vector<PoseAccumulator>& poses) {
  std::fill(poses.begin(), poses.end(), PoseAccumulator{});
}

std::span<float> controller_delay_cache(const TickContext& context) {
  return context.runtime.delay_cache.subspan(context.delay_range.begin, context.delay_range.size());
}

BoneMap bone_map_of(std::span<const BoneMap> maps, std::size_t animation) {
  return animation < maps.size() ? maps[animation] : BoneMap{};
}

FailedChannelBits failed_bits_of(const AnimationTarget& target, std::size_t animation) {
  if (animation >= target.failed_bases.size()) return {};
  return {target.failed_words, target.failed_bases[animation]};
}

// Samples the animation into the scratch list of each bone target and folds it into `first`
// and `second`.
void sample_into(TickContext& context, const Animation& animation, std::size_t index, float time,
                 float weight, std::vector<PoseAccumulator>& first,
                 std::vector<PoseAccumulator>& second) {
  const AnimationTarget& target = context.target;
  ControllerTickBuffers& buffers = context.buffers;
  const FailedChannelBits failed = failed_bits_of(target, index);
  sample_bone_channels({animation.bones, bone_map_of(target.bone_maps, index), time, weight},
                       context.eval, failed, buffers.scratch_poses);
  fold_poses(first, buffers.scratch_poses);
  if (target.second_poses.empty()) return;
  sample_bone_channels({animation.bones, bone_map_of(target.second_bone_maps, index), time, weight},
                       context.eval, failed, buffers.second_scratch_poses);
  fold_poses(second, buffers.second_scratch_poses);
}

// The window that covers what `animation` played up to now. With an own clock it starts where
// the clock was (or before the start when the clock went back to 0); otherwise it follows the
// frame times from the state's entry, or starts at the time the catch-up reached.
AnimationEventWindow played_window(const TickContext& context, const AnimationTime& clock,
                                   std::size_t index, AnimationDelays delays, float running,
                                   float time_in_state, float entry_time) {
  AnimationEventWindow window;
  if (clock.has_own_clock) {
    window.mode = 1;
    const bool restarted = clock.clock <= 0.0f && clock.clock < clock.previous_clock;
    window.start = restarted ? -1.0f : clock.previous_clock;
  } else {
    window.mode = context.resync_only ? 1 : 0;
    window.start = time_in_state;
    window.use_alternative = context.catch_up_step;
    window.alternative_start = nan_max(context.reached_time - entry_time, 0.0f);
  }
  window.frame_based = 1;
  window.entry_time = entry_time;
  window.entry_time_again = entry_time;
  window.animation = index;
  window.delays = delays;
  window.time = running;
  window.state_time = time_in_state;
  window.marker = context.listed ? 1 : 0;
  window.fresh =
      time_in_state <= kFreshStateSeconds && (!context.listed || context.fresh_start) ? 1 : 0;
  return window;
}

void run_pre_animation(TickContext& context, const Animation& animation) {
  for (const ScriptEntry& script : animation.pre_animation) {
    run_program(context.eval, kEmptyMolangHost, script.program);
  }
}

// Whether the controller shows the previous state's pose frozen: the set asks for it, the
// current state can never do anything by itself, and the change came without a blend.
bool holds_previous_pose(const TickContext& context, std::span<const ControllerState> states,
                         const ControllerProgress& progress) {
  if (!context.set.hold_last_pose || !progress.has_previous) return false;
  if (progress.previous >= states.size() || progress.current >= states.size()) return false;
  const ControllerState& current = states[progress.current];
  if (!current.transitions.empty()) return false;
  for (const StateAnimation& played : current.animations) {
    if (played_animation(context, played) != nullptr) return false;
  }
  return !(blend_transition_weight(states[progress.previous].blend, 0.0f) > 0.0f);
}

void apply_current_state(TickContext& context, std::span<const ControllerState> states,
                         const ControllerProgress& progress) {
  const std::uint64_t s = progress.current;
  if (s >= states.size()) return;
  const bool just_entered = progress.entry_time == context.now && progress.entered_this_call;
  apply_state_animations(context, states[s], kCurrentSlot, context.now - progress.entry_time,
                         progress.entry_time, held_bit(progress.held_states, s), just_entered,
                         StateApplyTarget::kCurrent, false);
}

void apply_previous_state(TickContext& context, const ControllerState& previous,
                          const ControllerProgress& progress, float time_in_state,
                          bool just_entered, StateApplyTarget target, bool frozen) {
  apply_state_animations(
      context, previous, kPreviousSlot, time_in_state, progress.previous_entry_time,
      held_bit(progress.held_states, progress.previous), just_entered, target, frozen);
}

void move_pending_windows(ControllerTickBuffers& buffers) {
  buffers.event_windows.insert(buffers.event_windows.end(), buffers.pending_windows.begin(),
                               buffers.pending_windows.end());
  buffers.pending_windows.clear();
}

}  // namespace

AnimationTime animation_time(TickContext& context, const ControllerState& state,
                             const Animation& animation, std::size_t position, std::size_t slot,
                             bool frozen) {
  const std::optional<std::size_t> index =
      own_clock_index(context, state, animation, position, slot);
  if (!index) return {};
  float& stored = context.runtime.animation_times[*index];
  const float previous = stored;
  float clock = previous;
  if (!frozen) {
    const float advance = context.multiplier * context.elapsed;
    clock = previous + advance;
    const MolangProgram* update = animation.anim_time_update ? &*animation.anim_time_update
                                  : state.anim_time_update   ? &*state.anim_time_update
                                                             : nullptr;
    if (update != nullptr) {
      const ControllerSet& set = context.set;
      write_query_value(context.eval, set.anim_time_query, previous);
      write_query_value(context.eval, set.delta_time_query, advance);
      const MolangRunResult result = run_program(context.eval, kEmptyMolangHost, *update);
      write_query_value(context.eval, set.delta_time_query, context.elapsed);
      const float updated = narrow_to_float(result.value);
      if (!result.aborted && std::isfinite(updated)) clock = updated;
    }
  }
  stored = clock;
  return {true, previous, clock};
}

void advance_state_animation_times(TickContext& context, const ControllerState& state,
                                   bool just_entered) {
  const std::size_t half = context.times_range.size() / 2;
  std::vector<AnimationTime>& scratch = context.buffers.animation_time_scratch;
  for (std::size_t i = 0; i < state.animations.size(); ++i) {
    const Animation* animation = played_animation(context, state.animations[i]);
    if (animation == nullptr) continue;
    const AnimationTime time =
        animation_time(context, state, *animation, i, kCurrentSlot, just_entered);
    if (i < half && i < scratch.size() &&
        context.times_range.begin + i < context.runtime.animation_times.size()) {
      scratch[i] = time;
    }
  }
  context.current_clocks_valid = true;
}

StateAnimationWeight state_animation_weight(TickContext& context, const StateAnimation& played,
                                            const Animation& animation) {
  const MolangRunResult state_weight = run_program(context.eval, kEmptyMolangHost, played.weight);
  const MolangRunResult blend_weight =
      run_program(context.eval, kEmptyMolangHost, animation.blend_weight);
  if (state_weight.aborted || blend_weight.aborted) return {};
  const float weight = narrow_to_float(clamp_nan(state_weight.value, 0.0, 1.0)) *
                       narrow_to_float(blend_weight.value);
  return {weight > 0.0f, weight};
}

void apply_state_animations(TickContext& context, const ControllerState& state, std::size_t slot,
                            float time_in_state, float entry_time, bool held, bool just_entered,
                            StateApplyTarget target, bool frozen) {
  ControllerTickBuffers& buffers = context.buffers;
  const bool previous_lists = target == StateApplyTarget::kPrevious;
  std::vector<PoseAccumulator>& first =
      previous_lists ? buffers.previous_poses : buffers.current_poses;
  std::vector<PoseAccumulator>& second =
      previous_lists ? buffers.second_previous_poses : buffers.second_current_poses;
  reset_poses(first);
  reset_poses(second);

  const ControllerSet& set = context.set;
  const std::size_t half = context.times_range.size() / 2;
  const bool clocks_valid =
      slot == kCurrentSlot ? context.current_clocks_valid : context.previous_clocks_valid;
  const std::span<float> delay_cache = controller_delay_cache(context);
  for (std::size_t i = 0; i < state.animations.size(); ++i) {
    const StateAnimation& played = state.animations[i];
    const Animation* animation = played_animation(context, played);
    if (animation == nullptr) continue;
    const std::size_t index = *played.animation_index;

    AnimationTime clock;
    if (clocks_valid && half > 0) {
      const std::size_t entry = slot * half + i;
      if (entry < buffers.animation_time_scratch.size()) {
        clock = buffers.animation_time_scratch[entry];
      }
    } else {
      clock =
          animation_time(context, state, *animation, i, slot, frozen || entry_time == context.now);
    }
    const float running = clock.has_own_clock ? clock.clock : time_in_state;
    write_query_value(context.eval, set.anim_time_query, running);

    const StateAnimationWeight weight = state_animation_weight(context, played, *animation);
    if (!weight.active) continue;
    const bool holds_last = held && animation->loop == LoopMode::kHoldOnLastFrame;
    const float play_time = holds_last ? std::numeric_limits<float>::infinity() : running;
    const AnimationDelays delays =
        animation_delays(*animation, index, context.eval,
                         static_cast<double>(entry_time) + context.time_base, delay_cache);
    std::optional<float> sample_time = animation_sample_time(*animation, play_time, delays);
    if (!sample_time) continue;

    if (!just_entered && !frozen && !animation->events.empty()) {
      buffers.event_windows.push_back(
          played_window(context, clock, index, delays, running, time_in_state, entry_time));
    }
    if (target == StateApplyTarget::kEventsOnly) continue;

    AnimationEventWindow sampled;
    sampled.animation = index;
    sampled.delays = delays;
    sampled.time = running;
    sampled.state_time = time_in_state;
    sampled.marker = 1;
    sampled.fresh = time_in_state <= kFreshStateSeconds ? 1 : 0;
    buffers.sampled_animations.push_back(sampled);

    if (context.target.is_static) sample_time = 0.0f;
    write_query_value(context.eval, set.anim_time_query, *sample_time);
    run_pre_animation(context, *animation);
    sample_into(context, *animation, index, *sample_time, weight.weight, first, second);
  }
}

void apply_controller_states(TickContext& context, std::span<const ControllerState> states,
                             ControllerProgress& progress, std::span<PoseAccumulator> poses) {
  ControllerTickBuffers& buffers = context.buffers;
  const bool has_previous = progress.has_previous && progress.previous < states.size();
  float previous_weight = 0.0f;
  bool blending = false;
  bool shortest = false;
  if (has_previous) {
    const ControllerState& previous = states[progress.previous];
    previous_weight = blend_transition_weight(previous.blend, context.now - progress.entry_time);
    blending = previous_weight > 0.0f;
    shortest = previous.blend_via_shortest_path;
  }
  const bool held = holds_previous_pose(context, states, progress);

  if (!blending) {
    const bool changed_now =
        progress.entry_time == context.now && progress.changed_this_call && has_previous;
    if (changed_now) {
      const ControllerState& previous = states[progress.previous];
      const float time_in_previous = context.now - progress.previous_entry_time;
      if (held) {
        apply_previous_state(context, previous, progress, time_in_previous,
                             progress.previous_entered_this_call, StateApplyTarget::kCurrent,
                             false);
      } else {
        apply_previous_state(context, previous, progress, time_in_previous,
                             progress.previous_entered_this_call, StateApplyTarget::kEventsOnly,
                             false);
        progress.has_previous = false;
        apply_current_state(context, states, progress);
      }
    } else if (held) {
      // Frozen at the moment the previous state was left; it stays recorded for the next call.
      apply_previous_state(context, states[progress.previous], progress,
                           progress.entry_time - progress.previous_entry_time, false,
                           StateApplyTarget::kCurrent, true);
    } else {
      progress.has_previous = false;
      apply_current_state(context, states, progress);
    }
  } else {
    apply_previous_state(context, states[progress.previous], progress,
                         context.now - progress.previous_entry_time,
                         progress.changed_this_call && progress.previous_entered_this_call,
                         StateApplyTarget::kPrevious, false);
    if (held) {
      // A held pose whose curve blend is still running: the pose shown is the held one.
      buffers.current_poses = buffers.previous_poses;
      buffers.second_current_poses = buffers.second_previous_poses;
    } else {
      apply_current_state(context, states, progress);
    }
  }
  move_pending_windows(buffers);

  const std::span<PoseAccumulator> second = context.target.second_poses;
  if (!blending) {
    fold_poses(poses, buffers.current_poses);
    fold_poses(second, buffers.second_current_poses);
    return;
  }
  const float w = 1.0f - previous_weight;
  const auto fold_blend = [&](std::span<PoseAccumulator> into,
                              const std::vector<PoseAccumulator>& previous,
                              const std::vector<PoseAccumulator>& current) {
    const std::size_t count = std::min({into.size(), previous.size(), current.size()});
    for (std::size_t i = 0; i < count; ++i) {
      fold_pose(into[i], blend_bone_transform(previous[i], current[i], w, shortest));
    }
  };
  fold_blend(poses, buffers.previous_poses, buffers.current_poses);
  fold_blend(second, buffers.second_previous_poses, buffers.second_current_poses);
}

void apply_catch_up_states(TickContext& context, std::span<const ControllerState> states,
                           ControllerProgress& progress) {
  if (progress.has_previous && progress.previous < states.size()) {
    const ControllerState& previous = states[progress.previous];
    const float time_in_previous = context.now - progress.previous_entry_time;
    if (progress.entry_time == context.now && progress.changed_this_call) {
      apply_previous_state(context, previous, progress, time_in_previous,
                           progress.previous_entered_this_call, StateApplyTarget::kEventsOnly,
                           false);
    } else if (blend_transition_weight(previous.blend, context.now - progress.entry_time) > 0.0f) {
      apply_previous_state(context, previous, progress, time_in_previous, false,
                           StateApplyTarget::kEventsOnly, false);
    }
  }
  if (progress.current < states.size()) {
    const bool just_entered = progress.entry_time == context.now && progress.entered_this_call;
    apply_state_animations(context, states[progress.current], kCurrentSlot,
                           context.now - progress.entry_time, progress.entry_time,
                           held_bit(progress.held_states, progress.current), just_entered,
                           StateApplyTarget::kEventsOnly, false);
  }
  move_pending_windows(context.buffers);
}

}  // namespace brisklume
