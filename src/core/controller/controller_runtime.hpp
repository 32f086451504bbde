#pragma once
// The records the controller tick works on. A caller hands over the wearer's controller state
// (ControllerRecord, views of the wearer's record), the time of the frame (ControllerFrameInput)
// and what it says about the asset's animations (AnimationTarget); it lends the working lists
// (ControllerTickScratch) and gets back what the frame produced (ControllerTickOutput, and the
// EffectRequest list of states just entered). Inside a call the tick works from one immutable
// TickFrame, runs passes over the controllers (the frame itself, or a step of the catch-up: each
// a TickPass value that nothing changes while it runs) and visits a controller through a cursor:
//
//   const TickFrame frame{...};                                    // once per call
//   ControllerCursor cursor = open_controller(frame, pass, c, progress, listed);
//   set_state_queries(cursor, state, time_in_state, held, entry_time);
//
// Per-wearer state lives in the caller's storage (the wearer's record): two words and two times
// per controller, a delay cache of kDelayCacheFloatsPerSlot floats per animation slot and, when
// the set needs them, own clocks for the animations of the current and the previous state. Lists
// shorter than the set needs are tolerated: what does not fit is not kept.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "animation/animation.hpp"
#include "animation/animation_events.hpp"
#include "animation/animation_sampling.hpp"
#include "controller/controller_def.hpp"
#include "controller/controller_set.hpp"
#include "molang/eval.hpp"
#include "wearer/reaction_envelopes.hpp"

namespace brisklume {

// Floats of delay cache per animation slot of a controller: two cache entries.
inline constexpr std::size_t kDelayCacheFloatsPerSlot = 2 * kDelayCacheEntryFloats;
// The Molang work one tick may spend on a catch-up, in steps.
inline constexpr std::uint32_t kTickWorkBudget = 256000;
// A state younger than this counts as just started for the effects its windows start.
inline constexpr float kFreshStateSeconds = 0.25f;

// One wearer's controller state, as the scene maps it onto the wearer's record for a call. Every
// call reads and writes it; it is the only state a call keeps.
struct ControllerRecord {
  // Two per controller: word 2c holds the current state in bits 0-7 and the previous state plus
  // one in bits 8-15 (0: none); word 2c+1 the held-states bitmask (bit s: when state s was last
  // left, all its hold_on_last_frame animations had finished).
  std::span<std::uint32_t> controller_words{};
  // Two per controller: the entry times of the current and of the previous state.
  std::span<float> controller_times{};
  // kDelayCacheFloatsPerSlot floats per animation slot per controller.
  std::span<float> delay_cache{};
  // Per controller the own clocks of the current state's animations, then the previous state's.
  std::span<float> animation_times{};
  // The failed-channel bits of the animations' sampling (FailedChannelBits), at the bases that
  // AnimationTarget::failed_bases gives; bits beyond the words are not kept.
  std::span<std::uint32_t> failed_words{};
  // The time of the previous call for this wearer; not finite when there was none. May be null.
  float* last_tick_time = nullptr;
};

// The frame a call ticks to, and what the caller asks of it.
struct ControllerFrameInput {
  double time_base = 0.0;  // added to the times below wherever an absolute time is needed
  float now = 0.0f;        // the frame time relative to the time base
  // When the controllers that start over in this call should have started; none, not finite or
  // not before now: they start now.
  std::optional<float> start_time{};
  const ReactionEnvelopes* envelopes = nullptr;  // the wearer's speed envelopes; null for none
  bool restart = false;  // every controller starts over in its initial state
  bool resync = false;   // no elapsed time; blends and animation clocks are dropped
  // Outside the catch-up, the scripts at time 0 of a state's animations run while it is entered.
  bool events_enabled = false;
};

// What the caller says about the asset's animations. Read only.
struct AnimationTarget {
  std::span<const Animation> animations{};
  std::span<const BoneMap> bone_maps{};  // per animation, onto the first target; missing: empty
  // Per animation its base bit in the record's failed words; missing: no bits kept.
  std::span<const std::uint64_t> failed_bases{};
  std::span<const BoneMap> second_bone_maps{};  // per animation, onto the second target
  // Per animation, the plan of its sampling made from the bone map of the same place
  // (sampling_plan.hpp), onto each target; missing: sampled from the bone map alone.
  std::span<const SamplingPlan> sampling_plans{};
  std::span<const SamplingPlan> second_sampling_plans{};
  bool is_static = false;  // every animation is sampled at time 0 and no timeline script runs
};

// One controller's state during a call, unpacked from its words and times.
struct ControllerProgress {
  bool has_previous = false;
  std::uint64_t previous = 0;
  std::uint64_t current = 0;
  std::uint32_t held_states = 0;
  float entry_time = 0.0f;
  float previous_entry_time = 0.0f;
  bool entered_this_call = false;
  bool previous_entered_this_call = false;
  bool changed_this_call = false;
};

struct AnimationTime {
  bool has_own_clock = false;
  float previous_clock = 0.0f;
  float clock = 0.0f;
};

enum class EffectRequestKind : std::uint8_t { kParticle = 0, kSound = 1 };

// An effect of a state just entered, for the scene to start.
struct EffectRequest {
  std::uint64_t controller = 0;
  std::uint64_t state = 0;
  std::uint64_t effect = 0;  // the entry of the state's effects
  float age = 0.0f;          // seconds since it arose; set by the catch-up
  std::uint16_t split = 0;   // 1: narrowed by the catch-up to the resolved effect `resolved_id`
  std::uint16_t resolved_id = 0;
  EffectRequestKind kind = EffectRequestKind::kParticle;
  std::uint8_t fresh = 0;  // the catch-up's fresh start
};

// An effect instance started by an event window of the catch-up. While it runs the times are
// simulated times; at its end `started` and `last_seen` become ages (seconds before the present)
// and `since_entry` the seconds since its state was entered.
struct TrackedEffectInstance {
  std::uint64_t animation = 0;
  AnimationDelays delays;
  float started = 0.0f;
  float last_seen = 0.0f;
  float window_start = 0.0f;
  float window_end = 0.0f;
  float since_entry = 0.0f;
  float state_entry_time = 0.0f;
  std::uint8_t fresh = 0;
};
inline constexpr std::size_t kMaxTrackedEffectInstances = 16;

// One kept moment of a catch-up, compared to find a cycle.
struct CatchUpSnapshot {
  struct Controller {
    bool has_previous = false;
    std::uint64_t previous = 0;
    std::uint64_t current = 0;
    std::uint32_t held_states = 0;
    std::int64_t age_steps = 0;
  };
  std::uint32_t step = 0;
  std::vector<double> variables;
  std::vector<Controller> controllers;
  std::vector<float> animation_times;
  std::vector<std::uint32_t> cooldowns;
};

struct CooldownClock {
  bool fired = false;
  std::uint32_t step = 0;  // of the last firing
};

// The catch-up's working lists.
struct CatchUpScratch {
  std::vector<CatchUpSnapshot> snapshots;  // a ring of `snapshot_count` from `snapshot_first`
  std::size_t snapshot_first = 0;
  std::size_t snapshot_count = 0;
  std::vector<CooldownClock> cooldown_clocks;
  std::vector<double> saved_temps;
};

// The pose lists of one bone target, one pose per bone.
struct TargetPoses {
  std::vector<PoseAccumulator> sampled;   // one animation's sampling, before it is folded
  std::vector<PoseAccumulator> previous;  // the previous state's pose while a blend lasts
  std::vector<PoseAccumulator> current;   // the current state's pose
};

// The tick's working lists, lent by the caller. Nothing in them outlives a call, so one scratch
// serves every wearer of every asset on its thread; their storage is kept, so that a steady frame
// allocates nothing.
struct ControllerTickScratch {
  TargetPoses first;                                  // the first bone target
  TargetPoses second;                                 // the second bone target
  std::vector<AnimationEventWindow> pending_windows;  // queued by state entries
  std::vector<AnimationTime> clocks;                  // of the controller being ticked
  // The ticked controllers' progress during a call (kept here, not on the stack, so that a call
  // does not clear a list it overwrites anyway).
  std::array<ControllerProgress, kMaxControllers> progress;
  std::vector<CollectedScript> collected_scripts;     // step_animation_events' scratch
  CatchUpScratch catch_up;
};

// What a call leaves for the scene besides the poses and the effect requests. Every call
// replaces the contents; the lists keep their storage.
struct ControllerTickOutput {
  std::vector<AnimationEventWindow> event_windows;       // every window of the call
  std::vector<AnimationEventWindow> sampled_animations;  // one per animation sampled into a pose
  std::vector<TrackedEffectInstance> tracked_effect_instances;  // what the catch-up started
  // The settle summary: whether nothing will change without outside input, and the longest time
  // any state's animations still play (minus infinity when nothing is left).
  std::uint32_t settled = 1;
  float remaining = -std::numeric_limits<float>::infinity();
};

struct IndexRange {
  std::size_t begin = 0;
  std::size_t end = 0;

  std::size_t size() const { return end - begin; }
};

// What one call works with, fixed for the whole call: the job's inputs, the wearer's state, the
// working lists and the outputs, and the strides that follow from the set. Passes only read it
// (what its references and spans point to is written).
struct TickFrame {
  const ControllerSet& set;
  const AnimationTarget& target;
  const ControllerRecord& record;
  MolangEvalState& eval;
  ControllerTickScratch& scratch;
  ControllerTickOutput& output;
  std::vector<EffectRequest>& requests;
  std::span<PoseAccumulator> poses;         // the first target's, folded into
  std::span<PoseAccumulator> second_poses;  // the second target's; empty: none
  double time_base = 0.0;
  float present = 0.0f;          // the frame's now
  std::size_t delay_stride = 0;  // kDelayCacheFloatsPerSlot x the most animations of a state
  std::size_t times_stride = 0;  // twice that count when clocks are kept, else 0
};

// How one pass over controllers runs: at the present, one step of the catch-up, or the last step
// of a caught-up controller. Whoever runs a pass makes its value; nothing changes it meanwhile.
struct TickPass {
  float now = 0.0f;
  float previous_time = 0.0f;  // of the step before, in a step of the catch-up
  float elapsed = 0.0f;
  float multiplier = 1.0f;          // the wearer's speed, on the elapsed time of own clocks
  bool resync_only = false;         // resync without restart
  bool fire_scripts = false;        // state entries run their animations' scripts at time 0
  bool fresh_start = false;         // the catch-up started at most kFreshStateSeconds ago
  std::uint32_t catch_up_step = 0;  // 1 in the last step of a caught-up controller
  float reached_time = 0.0f;        // the time the catch-up reached
};

// One controller during a pass: its states and progress, where its delay cache and clocks lie in
// the wearer's record, and which of its clocks the scratch holds.
struct ControllerCursor {
  const TickFrame& frame;
  const TickPass pass;
  std::size_t controller = 0;
  std::span<const ControllerState> states;
  ControllerProgress& progress;
  bool listed = false;           // started over in this call
  std::span<float> delay_cache;  // the controller's, clipped to the record's
  IndexRange times_range;        // the controller's, in the record's animation times
  bool current_clocks_valid = false;
  bool previous_clocks_valid = false;
};

// The most animations of any state of any controller of the set.
std::size_t most_state_animations(const ControllerSet& set);

// Controller `c` in a pass: its delay cache clipped to the record's, its clock range, no clocks
// valid (the clock scratch is cleared). Inline, so that the cursor is built in place from the
// pass's fields rather than copied through memory.
inline ControllerCursor open_controller(const TickFrame& frame, const TickPass& pass,
                                        std::size_t c, ControllerProgress& progress,
                                        bool listed) {
  // Strides are at most 10 x 32 floats, so these products cannot overflow.
  const std::size_t cache_size = frame.record.delay_cache.size();
  const std::size_t delays_begin = std::min(c * frame.delay_stride, cache_size);
  const std::size_t delays_size = std::min(frame.delay_stride, cache_size - delays_begin);
  std::vector<AnimationTime>& clocks = frame.scratch.clocks;
  std::fill(clocks.begin(), clocks.end(), AnimationTime{});
  return ControllerCursor{
      .frame = frame,
      .pass = pass,
      .controller = c,
      .states = frame.set.controllers[c].states,
      .progress = progress,
      .listed = listed,
      .delay_cache = frame.record.delay_cache.subspan(delays_begin, delays_size),
      .times_range = {c * frame.times_stride, (c + 1) * frame.times_stride}};
}

// How many controllers are ticked: the first ones of the set for which both the record's words
// and its times hold two entries, kMaxControllers at most.
std::size_t ticked_controller_count(const ControllerSet& set, const ControllerRecord& record);

ControllerProgress unpack_controller(const ControllerRecord& record, std::size_t c);
// The same, written straight into `into`: the tick's list of progress takes it without a copy
// of a returned record, whose wide reads of freshly written fields would stall.
void unpack_controller(const ControllerRecord& record, std::size_t c, ControllerProgress& into);
void pack_controller(const ControllerRecord& record, std::size_t c,
                     const ControllerProgress& progress);

// The animation of a state animation, when its index is set and within the list. Inline with
// write_query_value below: both run several times per animation per frame.
inline const Animation* played_animation(const TickFrame& frame, const StateAnimation& played) {
  const std::span<const Animation> animations = frame.target.animations;
  if (!played.animation_index || *played.animation_index >= animations.size()) return nullptr;
  return &animations[*played.animation_index];
}

bool held_bit(std::uint32_t held_states, std::uint64_t state);

// Where in the record's animation times the own clock of the animation at `position` of `state`
// lives, in slot 0 (current state) or 1 (previous state); none when it has no own clock: the set
// keeps no own clocks and neither the animation nor the state has an anim_time_update, or the
// controller's clocks do not hold that position.
std::optional<std::size_t> own_clock_index(const ControllerCursor& cursor,
                                           const ControllerState& state, const Animation& animation,
                                           std::size_t position, std::size_t slot);

// Writes a query value into the eval state's scope, first growing the list with NaN (not
// provided) when it is shorter. Nothing happens for an unbound query.
inline void write_query_value(MolangEvalState& eval, std::optional<std::uint16_t> query,
                              double value) {
  if (!query) return;
  std::vector<double>& values = eval.scope.query_values;
  if (*query >= values.size()) values.resize(std::size_t{*query} + 1, std::nan(""));
  values[*query] = value;
}

// Runs one of the controllers' programs on the wearer's eval state. A lone constant gives its
// value without setting up a run: such a run takes no step and never aborts, so skipping it
// changes nothing.
inline MolangRunResult run_controller_program(MolangEvalState& eval,
                                              const MolangProgram& program) {
  if (const std::optional<double> constant = program.constant_value()) return {*constant, false};
  return run_program(eval, kEmptyMolangHost, program);
}

struct AnimationFinishFlags {
  bool all_finished = true;
  bool any_finished = false;
  bool holds_finished = true;  // every hold_on_last_frame animation has finished
};

// Whether the state's animations have played out `time_in_state` after `entry_time`: each has
// when its clock (own clock, else the time in state) reached its start delay plus its length.
// With the held bit, hold_on_last_frame animations count as finished for `any` and are left out
// of the rest.
AnimationFinishFlags animation_finish_flags(const ControllerCursor& cursor,
                                            const ControllerState& state, float time_in_state,
                                            bool held, float entry_time);

// Writes anim_time (the time in state), all_animations_finished and any_animation_finished into
// their bound query slots.
void set_state_queries(const ControllerCursor& cursor, const ControllerState& state,
                       float time_in_state, bool held, float entry_time);

}  // namespace brisklume
