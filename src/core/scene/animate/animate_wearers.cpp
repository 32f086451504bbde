/*
 * Poses one wearer's slots for the current frame. Facts about the wearer are gathered once, then
 * the slots are stepped in order, each taking one of four paths: a reset when it has no row, a
 * frozen emote, a cached pose restored, or a full animation step. What must last between frames
 * sits in the wearer's row and is reached through RowAreas, while the slot receives this frame's
 * poses, events and emote state. One Molang step budget passes from slot to slot. The rig cache,
 * part deltas and root matrix are derived after the last slot.
 */
#include "scene/animate/animate_wearers.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <span>

#include "animation/animation_events.hpp"
#include "animation/animation_scripts.hpp"
#include "animation/animation_timeline.hpp"
#include "controller/controller_tick.hpp"
#include "scene/animate/apply_reactions.hpp"
#include "scene/animate/driven_slots.hpp"
#include "scene/animate/emote_machine.hpp"
#include "scene/animate/emote_poses.hpp"
#include "scene/animate/part_deltas.hpp"
#include "scene/animate/pet_hold.hpp"
#include "scene/animate/play_request.hpp"
#include "scene/animate/reaction_plays.hpp"
#include "scene/animate/reactions.hpp"
#include "scene/animate/slot_emote.hpp"
#include "scene/animate/wearer_phase.hpp"
#include "scene/animate/wearer_root.hpp"
#include "scene/record/row_areas.hpp"
#include "scene/record/spring_area.hpp"
#include "scene/rig/rig_cache.hpp"
#include "util/float_math.hpp"
#include "util/saturate.hpp"
#include "wearer/seed_aliases.hpp"
#include "wearer/signals.hpp"

namespace brisklume {

namespace {

// A played clip whose start moved by no more than this is the same play.
constexpr float kSamePlaySeconds = 0.002f;
// The speed warp goes on from its stored time while the play's elapsed time has not gone back
// by more than this.
constexpr float kWarpSlackSeconds = 0.001f;
// How far back the events of a row that never stepped them are stepped.
constexpr float kFirstEventSeconds = 0.05f;
// The pet's play record holds the same play when its start is this close.
constexpr double kRecordStartSlack = 0.001;

// What the step knows of the wearer before the slots.
struct WearerStep {
  // Held by reference, so the input has to outlive the step.
  const FrameInput& input;
  std::uint64_t hash = 0;
  // The wearer is still while the scene is not. Its poses are then animated once per update tick
  // and restored from the row's pose cache in between.
  bool throttled = false;
  // Stays 0 unless the wearer is throttled.
  std::int64_t tick = 0;
  // Second word of the random seed, so scripts see the same seed for as long as the bucket lasts.
  std::int64_t time_bucket = 0;
  // Seconds since the scene started, or 0 when it has no start time.
  float life_time = 0.0f;
  bool still = false;        // the scene's motion level is 2
  bool sounds_only = false;  // the scene or the wearer is at motion level 1
  bool events_out = false;   // neither is at motion level 2
  PlayTargets targets{};
  // NaN where the host gave no value.
  std::array<float, kOwnerQueryCount> owner_values{};
  // Shared by the slots in order: steps spent by an early slot are gone for the later ones.
  std::uint32_t budget = kMolangStepsPerCall;
};

// Decides whether this step emits an animation's particle and sound events itself; it does so only
// for bundles where this is false. A null bundle counts as having no lists, and trails are not
// looked at.
bool has_effect_lists(const CosmeticBundle* bundle) {
  if (bundle == nullptr) return false;
  const EffectSet& effects = bundle->effects;
  return !effects.particles.empty() || !effects.sounds.empty() || !effects.emitters.empty() ||
         !effects.named.empty();
}

// Ids found in this table index the slot's query values and the row's variables, so lookups for a
// slot must use the table that its scripts were built with.
const MolangNames& slot_names(const InstalledAsset& asset) {
  return asset.shared_bundle ? asset.shared_bundle->molang : asset.slot_env.names;
}

std::span<const CosmeticReaction> slot_rules(const AssetSlot& slot) {
  const CosmeticBundle* bundle = installed_bundle(slot);
  return bundle != nullptr ? std::span<const CosmeticReaction>(bundle->reactions)
                           : std::span<const CosmeticReaction>{};
}

void reset_poses(std::span<PoseAccumulator> poses) {
  std::fill(poses.begin(), poses.end(), PoseAccumulator{});
}

std::span<PoseAccumulator> asset_poses(AssetSlot& slot) {
  return slot.asset_model ? std::span<PoseAccumulator>(slot.asset_model->poses)
                          : std::span<PoseAccumulator>{};
}

void clear_reaction_outputs(AssetSlot& slot) {
  slot.palette_override.reset();
  slot.reactions_active = 0;
  slot.reactions_fired = 0;
}

// The accumulator floats a channel target names: part-model poses first, then the asset
// model's; none past both.
float* channel_floats(AssetSlot& slot, std::uint32_t target) {
  // A target packs pose and channel as pose * 3 + channel. Target 7 is pose 2, channel 1, a
  // position. With two part-model poses it lies past them and lands on the asset model's pose 0.
  const std::size_t pose = target / 3;
  const std::size_t channel = target % 3;
  const std::span<PoseAccumulator> second = asset_poses(slot);
  PoseAccumulator* accumulator = nullptr;
  if (pose < slot.poses.size()) {
    accumulator = &slot.poses[pose];
  } else if (pose - slot.poses.size() < second.size()) {
    accumulator = &second[pose - slot.poses.size()];
  }
  if (accumulator == nullptr) return nullptr;
  if (channel == 0) return accumulator->rotation.data();
  return channel == 1 ? accumulator->position.data() : accumulator->scale.data();
}

// The cache holds one entry of three floats per slot bone. A different size means that a stored
// pose could be restored only in part, so callers then neither freeze nor restore.
bool cache_fits(const AssetSlot& slot, const RowAreas& areas) {
  return areas.pose_cache.size() == slot.slot_bones.size();
}

// Saves just the channels that slot_bones lists, in that order; restore_pose_cache relies on the
// same order.
void store_pose_cache(AssetSlot& slot, const RowAreas& areas) {
  for (std::size_t i = 0; i < slot.slot_bones.size() && i < areas.pose_cache.size(); ++i) {
    if (const float* floats = channel_floats(slot, slot.slot_bones[i])) {
      std::copy_n(floats, 3, areas.pose_cache[i].begin());
    }
  }
}

void restore_pose_cache(AssetSlot& slot, const RowAreas& areas) {
  // Channels outside slot_bones are not in the cache, so they have to return to their defaults
  // first or they would keep values from an earlier step.
  reset_poses(slot.poses);
  reset_poses(asset_poses(slot));
  for (std::size_t i = 0; i < slot.slot_bones.size() && i < areas.pose_cache.size(); ++i) {
    if (float* floats = channel_floats(slot, slot.slot_bones[i])) {
      std::copy_n(areas.pose_cache[i].begin(), 3, floats);
    }
  }
}

// The pet's play record holds the play: the same clip, started within kRecordStartSlack.
bool record_holds(const RowAreas& areas, const SlotPlay& play, double time_base) {
  const std::optional<double> start = pet_play_start(areas.play_record);
  // The recorded clip is compared with the clip index plus one: clip 0 matches 1, so a record of
  // zeros matches no clip.
  if (!start || areas.play_record[kPetRecordClip] != static_cast<float>(play.clip) + 1.0f) {
    return false;
  }
  // The play's start is on the scene clock and the record's is relative to the row's base time, so
  // the base is subtracted before comparing.
  return std::fabs(*start - (play.start - time_base)) <= kRecordStartSlack;
}

// The reaction outcome the row keeps: palette (-1: none), active mask low and high halves.
void store_outcome(const RowAreas& areas, const AssetSlot& slot) {
  if (areas.reaction_outcome.size() < kReactionOutcomeFloats) return;
  areas.reaction_outcome[0] = slot.palette_override ? *slot.palette_override : -1.0f;
  // The mask is split because a float holds integers exactly only up to 2 to the 24th. A mask of
  // 0x00030001 is stored as 1 and 3.
  areas.reaction_outcome[1] = static_cast<float>(slot.reactions_active & 0xFFFFu);
  areas.reaction_outcome[2] = static_cast<float>(slot.reactions_active >> 16);
}

void restore_outcome(const RowAreas& areas, AssetSlot& slot) {
  // Clearing first leaves a clean result when the area is too short. It also keeps reactions_fired
  // at 0, since a restored frame fires nothing.
  clear_reaction_outputs(slot);
  if (areas.reaction_outcome.size() < kReactionOutcomeFloats) return;
  const float palette = areas.reaction_outcome[0];
  // The stored -1 for no palette fails this test, and so does NaN.
  if (palette >= 0.0f) {
    slot.palette_override = saturate_cast<std::uint16_t>(palette);
  }
  slot.reactions_active = saturate_cast<std::uint32_t>(areas.reaction_outcome[1]) & 0xFFFFu;
  slot.reactions_active |= (saturate_cast<std::uint32_t>(areas.reaction_outcome[2]) & 0xFFFFu)
                           << 16;
}

// Name lookups run only when the number of host names changes. The cached ids therefore assume
// that the names keep their places while the count stays the same.
void rebuild_host_ids(HostNameIds& cache, std::size_t count, auto&& lookup) {
  if (cache.source_count == count) return;
  cache.ids.resize(count);
  for (std::size_t i = 0; i < count; ++i) cache.ids[i] = lookup(i);
  cache.source_count = count;
}

// The signal a plain owner binding reads, or the seconds since a timer binding's signal last
// changed.
double owner_binding_value(const OwnerQueryBinding& binding, std::span<const float> signals,
                           float now) {
  const std::size_t index = binding.owner_index;
  if (binding.timer) {
    // A jump has its own change stamp; other signals have one only if they record edges. A signal
    // without a stamp reads as 0 seconds.
    const std::optional<std::size_t> stamp =
        index == kJumpingQueryIndex ? std::optional<std::size_t>(kSignalJumpChange)
        : signal_has_edge(index)    ? std::optional<std::size_t>(signal_edge_slot(index))
                                    : std::nullopt;
    return stamp && *stamp < signals.size() ? now - signals[*stamp] : 0.0;
  }
  if (index == kJumpingQueryIndex) {
    // The jump signal is kept as a start time, with NaN for not jumping, so it is turned into 1 or
    // 0 here.
    return kSignalJumpStart < signals.size() && !std::isnan(signals[kSignalJumpStart]) ? 1.0 : 0.0;
  }
  if (index < kOwnerQueryCount && kSignalValuesStart + index < signals.size()) {
    return signals[kSignalValuesStart + index];
  }
  return 0.0;
}

void fill_queries(const Scene& scene, const WearerStep& wearer, AssetSlot& slot,
                  const RowAreas& areas, float now) {
  InstalledAsset& asset = *slot.asset;
  std::vector<double>& values = asset.slot_runtime.scope.query_values;
  // The values belong to the asset rather than to the row, so those left from an earlier step are
  // wiped. A query that nobody fills now reads as NaN.
  std::fill(values.begin(), values.end(), std::numeric_limits<double>::quiet_NaN());
  // Names that the asset never mentions have no id and are dropped here.
  const auto write = [&](std::optional<std::uint16_t> id, double value) {
    if (id && *id < values.size()) values[*id] = value;
  };
  write(asset.life_time_query, wearer.still ? 0.0 : static_cast<double>(wearer.life_time));
  for (const OwnerQueryBinding& binding : asset.timer_queries) {
    write(binding.query_id, owner_binding_value(binding, areas.signals, now));
  }
  const MolangNames& names = slot_names(asset);
  HostNameIds& ids = slot.animation.host_queries;
  rebuild_host_ids(ids, scene.host_queries.size(), [&](std::size_t i) {
    const HostQuerySlot& query = scene.host_queries[i];
    // Queries of another kind get no id, so their value is not written below.
    return query.kind == HostQueryKind::plain ? names.find(MolangNameTable::kQueries, query.name)
                                              : std::nullopt;
  });
  // Written last, so a host value replaces the life time or an owner signal that has the same id.
  for (std::size_t i = 0; i < ids.ids.size() && i < scene.host_queries.size(); ++i) {
    write(ids.ids[i], scene.host_queries[i].value);
  }
}

// Host values go by position: value i belongs to name i. They are written into the row on every
// fully animated frame, over whatever a script left in those variables. Variables that the host
// does not name keep their value from frame to frame.
void fill_variables(const Scene& scene, const WearerStep& wearer, AssetSlot& slot,
                    const RowAreas& areas) {
  const MolangNames& names = slot_names(*slot.asset);
  HostNameIds& ids = slot.animation.host_variables;
  rebuild_host_ids(ids, scene.host_variables.size(), [&](std::size_t i) {
    return names.find(MolangNameTable::kVariables, scene.host_variables[i]);
  });
  const std::span<const float> given = wearer.input.variables;
  for (std::size_t i = 0; i < ids.ids.size() && i < given.size(); ++i) {
    if (ids.ids[i] && *ids.ids[i] < areas.variables.size()) {
      areas.variables[*ids.ids[i]] = given[i];
    }
  }
}

// Per mapping, the plan of sampling the animation of the same place through it.
void plan_samplings(std::vector<SamplingPlan>& plans, std::span<const Animation> animations,
                    std::span<const AnimationBoneMapping> mappings) {
  plans.clear();
  // Animation and mapping are paired by index, so only places that exist in both lists get a plan.
  const std::size_t count = std::min(animations.size(), mappings.size());
  for (std::size_t i = 0; i < count; ++i) {
    plans.push_back(plan_sampling(animations[i].bones, mappings[i]));
  }
}

// The bone maps are rebuilt on each call, but the sampling plans are kept. Code that changes the
// animation list or the channel mappings has to reset plans_current, or controllers would sample
// through plans made for the old mappings.
void build_bone_maps(AssetSlot& slot) {
  SlotAnimationState& state = slot.animation;
  state.bone_maps.clear();
  state.asset_bone_maps.clear();
  for (const AnimationBoneMapping& mapping : slot.asset->channel_bones) {
    state.bone_maps.emplace_back(mapping);
  }
  if (slot.asset_model) {
    for (const AnimationBoneMapping& mapping : slot.asset_model->channel_bones) {
      state.asset_bone_maps.emplace_back(mapping);
    }
  }
  if (state.plans_current) return;
  const std::span<const Animation> animations = slot.asset->animation_list;
  plan_samplings(state.sampling_plans, animations, slot.asset->channel_bones);
  state.asset_sampling_plans.clear();
  if (slot.asset_model) {
    plan_samplings(state.asset_sampling_plans, animations, slot.asset_model->channel_bones);
  }
  state.plans_current = true;
}

// An animation without a mapping gets a default-constructed map instead of a read past the end.
BoneMap map_at(std::span<const BoneMap> maps, std::size_t animation) {
  return animation < maps.size() ? maps[animation] : BoneMap{};
}

// Failed-channel flags of all animations share one bit area in the row; flag_offsets gives the bit
// where each animation's flags begin.
FailedChannelBits failed_bits(const AssetSlot& slot, const RowAreas& areas, std::size_t animation) {
  const std::vector<std::uint64_t>& bases = slot.asset->flag_offsets;
  if (animation >= bases.size()) return {};
  return FailedChannelBits{areas.flag_bits, bases[animation]};
}

// Everything one slot's step works with.
struct SlotStep {
  // The members down to the evaluation state are references to the caller's locals and to the
  // scene, so a SlotStep must not outlive the animate_slot call that builds it.
  Scene& scene;
  const WearerStep& wearer;
  std::size_t index;
  AssetSlot& slot;
  const WearerRowView& row;
  const RowAreas& areas;
  MolangEvalState& eval;
  ReactionContext reactions;
  std::span<const CosmeticReaction> rules;
  // A held emote not frozen yet: its clip shows its final pose and its events are dropped.
  bool held_unfrozen = false;
};

struct SpeedWarp {
  float warped = 0.0f;    // the play's elapsed time, warped
  float previous = 0.0f;  // the warped time the row held before
  bool incremental = false;
};

// Turns elapsed time into warped time for rules that change speed. The row keeps the seconds
// gained or lost so far (extra) and the elapsed time at the last step (last). With last 2.0, extra
// 0.5 and elapsed 2.1, an envelope integral of 0.2 over those 0.1 seconds raises extra to 0.6, so
// the clip plays at 2.7.
SpeedWarp speed_warp(const SlotStep& step, const ReactionFrame& frame, float elapsed) {
  SpeedWarp warp{elapsed, 0.0f, false};
  const std::span<const CosmeticReaction> counted = counted_reaction_rules(step.rules);
  const bool any_speed = std::any_of(counted.begin(), counted.end(),
                                     [](const CosmeticReaction& rule) { return rule.speed; });
  // The two warp floats sit right behind the state floats of the counted rules, so this offset
  // moves when the number of rules does.
  const std::size_t first = kReactionStateFloats * counted.size();
  const std::span<float> states = step.areas.reactions;
  // With no speed rule, or no room for the floats, warped time is plain elapsed time.
  if (!any_speed || states.size() < first + kSpeedWarpFloats) return warp;
  float& extra = states[first];
  float& last = states[first + 1];
  warp.previous = last + extra;
  // The stored time goes on only for the same play. Elapsed time that has gone back means a
  // restart, and a fresh row or non-finite floats hold nothing to continue from.
  if (last <= elapsed + kWarpSlackSeconds && std::isfinite(extra) && std::isfinite(last) &&
      !step.row.fresh) {
    const float dt = nan_max(elapsed - last, 0.0f);
    extra += integrate_reaction_envelopes(frame.envelopes, dt, dt) - dt;
    // Keeps warped time from going below zero.
    extra = nan_max(extra, -elapsed);
    warp.incremental = true;
  } else {
    // With no history, the current multiplier is taken to have held since the start: elapsed 2 at
    // multiplier 1.5 gives extra 1 and warped time 3.
    extra = elapsed * (current_reaction_multiplier(frame.envelopes) - 1.0f);
  }
  // Stored on both branches, so that the next frame can continue from here.
  last = elapsed;
  warp.warped = elapsed + extra;
  return warp;
}

// The window of the played clip, keyed by the play's start as the row keeps it.
PlayWindow clip_window(const SlotStep& step, const SlotPlay& play, AnimationDelays delays,
                       const SpeedWarp& warp) {
  // The base is subtracted in double before narrowing. A large clock value turned straight into a
  // float would lose the fractions of a second that the comparison below needs.
  const float start = narrow_to_float(play.start - step.row.base_time);
  PlayWindow window;
  window.kind = warp.incremental ? 1 : 0;
  window.warp_start = warp.previous;
  window.animation = play.clip;
  window.delays = delays;
  window.play_time = warp.warped;
  window.elapsed = narrow_to_float(step.scene.clock - play.start);
  window.just_started = window.elapsed <= kJustStartedSeconds ? 1 : 0;
  if (float* kept = step.areas.play_start) {
    const float moved = std::fabs(start - *kept);
    window.stamp_valid = 1;
    window.stamp = *kept;
    window.stamp_copy = start;
    // A jump is a start that moved noticeably on a play that has only just begun; a shift late in
    // a play does not count.
    window.jumped = moved > kJustStartedSeconds && window.just_started != 0 ? 1 : 0;
    // Written as a negation so that a NaN left in the row, for which every comparison is false, is
    // replaced as well.
    if (!(moved <= kSamePlaySeconds)) *kept = start;
  }
  return window;
}

// Blend weight of the clip: a lone constant at once, else a run that gives 0 when it aborts.
float clip_weight(const Animation& animation, MolangEvalState& eval) {
  if (const std::optional<float> constant = evaluated_constant(animation.blend_weight)) {
    return *constant;
  }
  const MolangRunResult run = run_program(eval, kEmptyMolangHost, animation.blend_weight);
  // An aborted run has no usable value, so the clip contributes nothing.
  return run.aborted ? 0.0f : narrow_to_float(run.value);
}

// The clip path. The clip's start delay when it sampled a pose.
std::optional<float> play_clip(const SlotStep& step, const SlotPlay& play,
                               const ReactionFrame& frame) {
  AssetSlot& slot = step.slot;
  const std::vector<Animation>& animations = slot.asset->animation_list;
  // With no such clip the slot shows its default pose, and the cache header is cleared so that a
  // later throttled frame does not restore an older pose.
  if (play.clip >= animations.size()) {
    reset_poses(slot.poses);
    slot.animating = 0;
    clear_pose_cache_header(*step.row.row);
    return std::nullopt;
  }
  const auto clip = static_cast<std::size_t>(play.clip);
  const Animation& animation = animations[clip];
  const float elapsed = narrow_to_float(step.scene.clock - play.start);
  const SpeedWarp warp = speed_warp(step, frame, elapsed);
  const AnimationDelays delays =
      animation_delays(animation, clip, step.eval, play.start, step.areas.clip_delay_cache);
  // Recorded before the sample-time test, so the clip's events are stepped even on frames where it
  // yields no pose.
  if (!animation.events.empty()) {
    slot.animation.play_windows.push_back(clip_window(step, play, delays, warp));
  }
  const std::optional<float> time = animation_sample_time(animation, warp.warped, delays);
  // Without a sample time the slot shows its default pose but still counts as animating, since the
  // clip has not ended.
  if (!time) {
    reset_poses(slot.poses);
    clear_pose_cache_header(*step.row.row);
    slot.animating = 1;
    return std::nullopt;
  }
  float animation_time = step.wearer.still ? 0.0f : *time;
  // Comes after the still case on purpose: a held emote shows its last pose even in a still scene.
  if (step.held_unfrozen) animation_time = animation.animation_length;
  // The end test uses warped time without the start delay. With a length of 2 and a delay of 0.5,
  // the clip ends at warped time 2.5. The negated comparison treats NaN as ended.
  const bool ended = animation.loop != LoopMode::kLoop &&
                     !(warp.warped - delays.start_delay < animation.animation_length);
  slot.animating = step.wearer.still || ended ? 0 : 1;
  // Has to precede the pre-animation script, the weight and the channel expressions, which may all
  // read the animation time.
  write_query_value(step.eval, slot.asset->anim_time_query, animation_time);
  run_pre_animation(step.eval, animation);
  const float weight = clip_weight(animation, step.eval);
  const FailedChannelBits failed = failed_bits(slot, step.areas, clip);
  sample_bone_channels(
      {animation.bones, map_at(slot.animation.bone_maps, clip), animation_time, weight}, step.eval,
      failed, slot.poses);
  // The asset model is sampled from the same animation with the same time and weight, through its
  // own bone map, so both models stay in step.
  if (slot.asset_model) {
    sample_bone_channels(
        {animation.bones, map_at(slot.animation.asset_bone_maps, clip), animation_time, weight},
        step.eval, failed, slot.asset_model->poses);
  }
  return delays.start_delay;
}

void tick_slot_controllers(const SlotStep& step, const SlotPlay& play, const ReactionFrame& frame) {
  // Kept per thread so that its storage is reused between slots and frames.
  thread_local ControllerTickScratch scratch;
  AssetSlot& slot = step.slot;
  InstalledAsset& asset = *slot.asset;
  const RowAreas& areas = step.areas;
  reset_poses(slot.poses);
  std::optional<float> start;
  // Only a requested play hands its start to the controllers; otherwise they receive none.
  if (play.requested) start = narrow_to_float(play.start - step.row.base_time);
  // Gives the controllers this row's stored words, clocks and caches, which they continue from on
  // the next frame. A newly created or fresh row asks for a restart, and a still scene turns
  // events off. Times are relative to the row's base time, as everywhere in the row.
  const ControllerTickJob job{
      .set = &*asset.controller_set,
      .target = {.animations = asset.animation_list,
                 .bone_maps = slot.animation.bone_maps,
                 .failed_bases = asset.flag_offsets,
                 .second_bone_maps = slot.animation.asset_bone_maps,
                 .sampling_plans = slot.animation.sampling_plans,
                 .second_sampling_plans = slot.animation.asset_sampling_plans,
                 .is_static = step.wearer.still},
      .frame = {.time_base = step.row.base_time,
                .now = step.reactions.now,
                .start_time = start,
                .envelopes = &frame.envelopes,
                .restart = step.row.created || step.row.fresh,
                .resync = false,
                .events_enabled = !step.wearer.still},
      .record = {.controller_words = areas.controller_words,
                 .controller_times = areas.controller_times,
                 .delay_cache = areas.controller_delay_cache,
                 .animation_times = areas.controller_clocks,
                 .failed_words = areas.flag_bits,
                 .last_tick_time = areas.controller_time},
      .eval = &step.eval,
      .poses = slot.poses,
      .second_poses = asset_poses(slot),
      .requests = &slot.animation.effect_requests,
      .output = &slot.animation.controller_output};
  // The result decides whether later steps read controller_output. When it is false, that output
  // may belong to an earlier frame and must not be used.
  slot.animation.ticked_controllers = tick_controllers(job, scratch);
  slot.animating = slot.animation.ticked_controllers && !step.wearer.still ? 1 : 0;
}

// The timeline scripts of the frame's play windows, between the row's event time and now.
void step_scripts(const SlotStep& step) {
  thread_local std::vector<AnimationEventWindow> windows;
  thread_local std::vector<CollectedScript> collected;
  float* const event_time = step.areas.event_time;
  const float now = step.reactions.now;
  float previous = event_time != nullptr ? *event_time : kNaN;
  // A row without an event time looks back 0.05 seconds, so that events at the very start of an
  // animation are not missed.
  if (!std::isfinite(previous)) previous = now - kFirstEventSeconds;
  // If the row's time lies ahead of now, the interval becomes empty instead of running backwards.
  previous = nan_min(previous, now);
  // From here on the row no longer knows the previous event time; animate_slot reads it beforehand
  // for emit_slot_events.
  if (event_time != nullptr) *event_time = now;
  windows.clear();
  const SlotAnimationState& state = step.slot.animation;
  for (const PlayWindow& played : state.play_windows) {
    AnimationEventWindow window;
    window.animation = played.animation;
    window.delays = played.delays;
    window.time = played.play_time;
    windows.push_back(window);
  }
  if (state.ticked_controllers) {
    const std::vector<AnimationEventWindow>& ticked = state.controller_output.event_windows;
    windows.insert(windows.end(), ticked.begin(), ticked.end());
  }
  const AnimationEventStep events{.animations = step.slot.asset->animation_list,
                                  .windows = windows,
                                  .previous_frame = previous,
                                  .frame = now};
  step_animation_events(events, step.eval, collected);
}

// For a bundle without effect lists, the particle and sound events an animation passed over in
// (from, to] of its running time become the scene's effect events; at motion level 1 only sounds.
void emit_animation_events(const SlotStep& step, std::uint64_t index, float from, float to,
                           AnimationDelays delays) {
  const std::vector<Animation>& animations = step.slot.asset->animation_list;
  if (index >= animations.size()) return;
  const Animation& animation = animations[static_cast<std::size_t>(index)];
  if (animation.events.empty()) return;
  Scene& scene = step.scene;
  const EventWindow window =
      timeline_window(animation, from, to, delays.start_delay, delays.loop_delay);
  // Two ranges, because a step can cross the loop point: one run up to the end and another from
  // the start.
  for (const EventRange range : {window.run1, window.run2}) {
    for (std::size_t e = range.begin; e < range.end && e < animation.events.size(); ++e) {
      const AnimationEvent& event = animation.events[e];
      const auto* sound = std::get_if<SoundEffectEvent>(&event.payload);
      const auto* particle = std::get_if<ParticleEffectEvent>(&event.payload);
      // An event that is neither a sound nor a particle is skipped, and so is a particle when only
      // sounds are wanted.
      if (sound == nullptr && (particle == nullptr || step.wearer.sounds_only)) continue;
      const std::uint32_t target = sound != nullptr ? sound->target.sound : particle->target.named;
      // Layout of an event: wearer, slot, animation, event index, 1 for a sound or 0 for a
      // particle, then the low 16 bits of the target. Exactly one block of words and one of floats
      // is appended per event, so event n starts at n times each block size.
      const std::uint32_t words[kEffectEventWords] = {
          static_cast<std::uint32_t>(step.wearer.input.wearer_ordinal),
          static_cast<std::uint32_t>(step.index),
          static_cast<std::uint32_t>(index),
          static_cast<std::uint32_t>(e),
          sound != nullptr ? 1u : 0u,
          target & 0xFFFFu};
      scene.effect_event_words.insert(scene.effect_event_words.end(), std::begin(words),
                                      std::end(words));
      const float floats[kEffectEventFloats] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
      scene.effect_event_floats.insert(scene.effect_event_floats.end(), std::begin(floats),
                                       std::end(floats));
    }
  }
}

void emit_slot_events(const SlotStep& step, float previous, float now) {
  const SlotAnimationState& state = step.slot.animation;
  for (const PlayWindow& played : state.play_windows) {
    // A clip's interval ends at its warped time and reaches back by the real frame time: at play
    // time 1.2 with a frame of 0.05 seconds, it covers 1.15 to 1.2.
    emit_animation_events(step, played.animation, played.play_time - (now - previous),
                          played.play_time, played.delays);
  }
  // Windows left by an earlier tick must not be emitted again.
  if (!state.ticked_controllers) return;
  for (const AnimationEventWindow& window : state.controller_output.event_windows) {
    const EventWindowBounds bounds = event_window_bounds(window, previous, now);
    emit_animation_events(step, window.animation, bounds.start, bounds.end, window.delays);
  }
}

ReactionAnimationView reaction_view(const SlotStep& step) {
  return ReactionAnimationView{.animations = step.slot.asset->animation_list,
                               .bone_maps = step.slot.asset->channel_bones,
                               .failed_words = step.areas.flag_bits,
                               .failed_bases = step.slot.asset->flag_offsets,
                               .still = step.wearer.still};
}

// Restores a throttled wearer's pose from its row, keeping the reactions current.
void restore_slot(const SlotStep& step, bool clip_listed) {
  AssetSlot& slot = step.slot;
  restore_pose_cache(slot, step.areas);
  slot.pose_ready = 1;
  // Reactions are still expired and evaluated, which keeps their state in the row current. The
  // frame itself is local and is not applied to the restored pose.
  ReactionFrame frame;
  frame.finished_count = expire_reaction_plays(
      step.rules, step.reactions, slot.asset->animation_list, step.eval, frame.finished);
  evaluate_reactions(frame, step.rules, step.reactions);
  if (clip_listed) {
    // While a clip list plays, one-shot plays are dropped. The cleared outcome is stored too,
    // since restore_outcome below would otherwise bring back the old one.
    std::fill(step.reactions.play_rules.begin(), step.reactions.play_rules.end(), kNoOneShot);
    clear_reaction_outputs(slot);
    store_outcome(step.areas, slot);
  }
  restore_outcome(step.areas, slot);
}

// A held emote's first frames and a frozen slot step no events: what the frame collected goes.
void drop_animation_events(AssetSlot& slot) {
  SlotAnimationState& state = slot.animation;
  // These three lists are what the scripts, emitted events and effect requests are taken from, so
  // emptying them silences the whole frame.
  state.play_windows.clear();
  state.effect_requests.clear();
  state.controller_output.event_windows.clear();
}

// A held emote before the freeze keeps the final pose in the row's pose cache, so that its later
// held frames restore it instead of animating; a cache that does not fit leaves it unfrozen.
void store_held_pose(const SlotStep& step) {
  // The pose about to be stored belongs to the hold, not to an update tick, so the header must not
  // mark it as a tick's pose.
  clear_pose_cache_header(*step.row.row);
  if (!cache_fits(step.slot, step.areas)) return;
  store_pose_cache(step.slot, step.areas);
  // Done after the pose is stored, because a frozen entry makes later frames rely on the cache.
  freeze_held_emote(step.areas.emote_entry, step.reactions.now);
}

// The distinct animations of the states the row records for each controller: the current state
// and, when one is recorded, the previous one.
void recorded_state_animations(const ControllerSet& set, std::span<const std::uint32_t> words,
                               std::vector<std::uint64_t>& out) {
  out.clear();
  const auto add_state = [&](const ControllerDef& controller, std::uint32_t state) {
    // A recorded state number past the controller's list is ignored.
    if (state >= controller.states.size()) return;
    for (const StateAnimation& animation : controller.states[state].animations) {
      if (!animation.animation_index) continue;
      const std::uint64_t index = *animation.animation_index;
      // Keeps the first occurrence, so an animation shared by several states is listed once, in
      // order of discovery.
      if (std::find(out.begin(), out.end(), index) == out.end()) out.push_back(index);
    }
  };
  for (std::size_t c = 0; c < set.controllers.size() && 2 * c < words.size(); ++c) {
    // Each controller has two words, and the first packs its states: the low byte is the current
    // one, the next byte is the previous one plus 1, with 0 for none. 0x0401 means current state 1
    // and previous state 3.
    const std::uint32_t word = words[2 * c];
    add_state(set.controllers[c], word & 0xFFu);
    const std::uint32_t previous = (word >> 8) & 0xFFu;
    if (previous != 0) add_state(set.controllers[c], previous - 1);
  }
}

// A frozen emote stands still: its controllers' clocks move on by the frozen time, so that they
// resume where they stopped, and no events are stepped for the frozen time.
void freeze_slot(const SlotStep& step, const EmoteStateInput& emote, bool ticks,
                 const std::optional<SlotPlay>& play) {
  const RowAreas& areas = step.areas;
  const float now = step.reactions.now;
  std::span<float> entry = areas.emote_entry;
  if (entry.size() > kEmoteEntryFrozenTime) {
    // Time passed since the entry's frozen time, read before freeze_held_emote receives the new
    // now.
    const float since = now - entry[kEmoteEntryFrozenTime];
    if (ticks && std::isfinite(since)) {
      // With 10.0 stored and now at 10.5, each controller time moves by 0.5. The distance from now
      // stays the same, so the controllers do not advance.
      for (float& time : areas.controller_times) time += since;
    }
  }
  freeze_held_emote(entry, now);
  if (entry.size() > kEmoteEntryHoldLevel) entry[kEmoteEntryHoldLevel] = kEmoteFrozenLevel;
  clear_pose_cache_header(*step.row.row);
  // Moving the event time along keeps the first frame after the hold from firing everything in
  // between. A still scene steps no events, so its time is left alone.
  if (areas.event_time != nullptr && !step.wearer.still) *areas.event_time = now;
  if (areas.controller_time != nullptr) *areas.controller_time = now;
  // The controllers did not tick in this frame, so the animations they show are read from the
  // states stored in the row.
  if (ticks) {
    recorded_state_animations(*step.slot.asset->controller_set, areas.controller_words,
                              step.slot.emote.active_animations);
    write_emote_state(emote, false, 0.0f, step.slot.asset->animation_list, entry, step.slot.emote,
                      EmotePlayDescription{});
  } else if (play) {
    write_emote_state(emote, false, 0.0f, step.slot.asset->animation_list, entry, step.slot.emote,
                      EmotePlayDescription::played_clip(play->clip));
  }
}

// The emote state of an animated slot, from what it played.
void write_slot_emote(const SlotStep& step, const EmoteStateInput& emote,
                      const std::optional<SlotPlay>& play, std::optional<float> sampled) {
  const SlotAnimationState& state = step.slot.animation;
  const std::span<const Animation> animations = step.slot.asset->animation_list;
  std::span<float> entry = step.areas.emote_entry;
  // Controllers take precedence over the play, and settled ones are reported as ending together
  // with their remaining time. A slot that neither ticked nor has a play writes no emote state.
  if (state.ticked_controllers) {
    const ControllerTickOutput& output = state.controller_output;
    EmotePlayDescription description{.kind = output.settled != 0 ? EmotePlayKind::controllers_ending
                                                                 : EmotePlayKind::controllers,
                                     .windows = output.sampled_animations,
                                     .remaining = output.remaining};
    write_emote_state(emote, false, 0.0f, animations, entry, step.slot.emote, description);
  } else if (play) {
    // A clip that gave no pose is reported as not sampled, with a start delay of 0.
    write_emote_state(emote, sampled.has_value(), sampled.value_or(0.0f), animations, entry,
                      step.slot.emote, EmotePlayDescription::played_clip(play->clip));
  }
}

// After the slot's pose: the emote's weighting and a pet's hold of its wearer.
void finish_emote(const SlotStep& step, const std::optional<SlotPlay>& play,
                  std::optional<float> start_delay) {
  AssetSlot& slot = step.slot;
  // Needs the emote state written by the caller just before, and works on the finished poses.
  apply_emote_poses(slot, step.scene.player_slot == step.index);
  slot.hold =
      slot_pet_hold(slot, step.wearer.input, play, step.areas, start_delay, step.reactions.now);
}

// A pet slot without a row of its own in this frame still fades its hold out from the row it
// keeps.
void hold_without_play(Scene& scene, const WearerStep& wearer, AssetSlot& slot,
                       const std::optional<SlotPlay>& play) {
  const CosmeticBundle* bundle = installed_bundle(slot);
  // Other kinds of bundle have no hold, so the slot keeps the empty one set at the start of its
  // step.
  if (bundle == nullptr || bundle->kind != BundleKind::pet || slot.wearer_table.present == 0) {
    return;
  }
  const WearerTableId table{slot.wearer_table.index, slot.wearer_table.generation};
  // Looks the row up without feeding it new signals, as this slot takes no step in this frame.
  const std::optional<WearerRowView> row =
      find_wearer_row(scene.wearers, table, wearer.input.wearer_id);
  if (!row) return;
  const RowAreas areas = row_areas(*row, slot.asset->record_sections);
  slot.hold = slot_pet_hold(slot, wearer.input, play, areas, std::nullopt, row->relative_time);
}

// Steps one slot. The order is fixed: find the row, shift its times if its base moved, decide
// between frozen, restored and full animation, then pose, apply reactions, step events, and write
// the caches and the emote state. Each path that builds an evaluation state hands its remaining
// steps back to the wearer before it returns.
void animate_slot(Scene& scene, WearerStep& wearer, std::size_t index) {
  AssetSlot& slot = scene.slots[index];
  SlotAnimationState& state = slot.animation;
  slot.hold = {};
  if (!slot.part_model) {
    clear_reaction_outputs(slot);
    slot.pose_ready = 0;
    return;
  }
  reset_emote_state(slot);
  state.play_windows.clear();
  state.ticked_controllers = false;
  state.effect_requests.clear();
  slot.pose_ready = 0;
  // The budget as this slot finds it, before any of its own scripts run.
  slot.molang_budget = wearer.budget;
  reset_poses(asset_poses(slot));
  const CosmeticBundle* bundle = installed_bundle(slot);
  const bool clip_listed = has_clip_list(slot);
  const std::optional<SlotPlay> play = slot_play(scene, wearer.targets, index, wearer.input);

  std::optional<WearerRowView> row;
  const bool emote_entry = bundle != nullptr && bundle->kind == BundleKind::emote &&
                           slot.asset->record_sections.emote.has_value();
  // Signals are fed to a row only when the slot has a use for them. A controller-driven slot with
  // no play, clip list or emote record gets no row and falls to its default pose below.
  if (slot.asset && slot.wearer_table.present != 0 &&
      (clip_listed || play || emote_entry || !slot.asset->controller_set)) {
    const WearerTableId table{slot.wearer_table.index, slot.wearer_table.generation};
    row = update_wearer_signals(scene.wearers, table, wearer.input.wearer_id, wearer.owner_values,
                                wearer.input.signal_bits);
  }
  if (!row) {
    reset_poses(slot.poses);
    slot.animating = 0;
    clear_reaction_outputs(slot);
    hold_without_play(scene, wearer, slot, play);
    return;
  }
  // A cache header in a fresh row describes nothing this wearer has shown.
  if (row->fresh) clear_pose_cache_header(*row->row);
  InstalledAsset& asset = *slot.asset;
  const RowAreas areas = row_areas(*row, asset.record_sections);
  // Spring times are relative to the row's base, so they must shift with it before anything
  // compares them with now.
  if (row->rebase_amount != 0.0f) rebase_spring_time(slot, areas.springs, row->rebase_amount);
  MolangScope& scope = asset.slot_runtime.scope;
  // The seed combines asset and wearer in one word and the time bucket in the other, so different
  // wearers of the same asset are seeded apart.
  MolangEvalState eval{.scope = scope,
                       .variables = MolangVariableView(areas.variables),
                       .seed_word1 = slot_random_seed(asset.seed, asset.seed_stream, wearer.hash),
                       .seed_word2 = static_cast<std::uint64_t>(wearer.time_bucket),
                       .shared_steps_left = wearer.budget};
  const float now = row->relative_time;
  SlotStep step{scene,
                wearer,
                index,
                slot,
                *row,
                areas,
                eval,
                ReactionContext{.play_rules = areas.one_shot_rules,
                                .play_starts = areas.one_shot_starts,
                                .states = areas.reactions,
                                .delay_cache = areas.reaction_delay_cache,
                                .time_base = row->base_time,
                                .signals = areas.signals,
                                .now = now,
                                .shift = row->rebase_amount,
                                .appear = row->created,
                                .equip = (wearer.input.signal_bits & kEquipSignalBit) != 0,
                                .fresh = row->fresh},
                slot_rules(slot)};
  const EmoteStateInput emote = slot_emote_input(slot, wearer.input, play, areas, now);
  const bool missing_variable = areas.emote_entry.size() > kEmoteEntryMissingVariable &&
                                areas.emote_entry[kEmoteEntryMissingVariable] != 0.0f;
  // Controllers run only for a plain play. Pet roles, clip lists and an emote entry marked with a
  // missing variable go to the clip path or to the default pose.
  const bool ticks =
      asset.controller_set && play && !play->pet_role && !clip_listed && !missing_variable;
  const bool emote_shown = emote.kind != EmoteInputKind::nothing;
  // A held emote that ticks controllers freezes on its first held frame. A clip gets one unfrozen
  // frame first, in which its final pose is sampled and stored. Without a fitting cache there is
  // no pose to stand on, so the emote goes on animating.
  const bool frozen =
      emote_shown && cache_fits(slot, areas) &&
      (emote.mode == kEmoteModeFrozen || (emote.mode == kEmoteModeHeldFirst && ticks));
  step.held_unfrozen =
      emote_shown && !frozen && emote.mode != kEmoteModeFaded && emote.mode != kEmoteModeFrozen;
  if (frozen) {
    restore_slot(step, clip_listed);
    freeze_slot(step, emote, ticks, play);
    finish_emote(step, play, std::nullopt);
    wearer.budget = eval.shared_steps_left;
    return;
  }

  // A cached pose is restored only if nothing could have changed it: the wearer is throttled, no
  // controllers tick, no emote is shown unless it has faded, the cache is valid for this tick and
  // fits, and a requested play is the one on record. An empty animation list passes only when
  // there are no poses to fill.
  const bool restorable =
      wearer.throttled && !ticks && (!emote_shown || emote.mode == kEmoteModeFaded) &&
      (!asset.animation_list.empty() || (slot.poses.empty() && asset_poses(slot).empty())) &&
      pose_cache_holds(*row->row, wearer.tick) && cache_fits(slot, areas) &&
      (!play || !play->requested || record_holds(areas, *play, row->base_time));
  if (restorable) {
    restore_slot(step, clip_listed);
    // The start delay the pet's clip had when it was last sampled, since a restored frame does not
    // work it out again.
    const float remembered = areas.play_record.size() > kPetRecordStartDelay
                                 ? areas.play_record[kPetRecordStartDelay]
                                 : 0.0f;
    if (play) {
      write_emote_state(emote, false, 0.0f, asset.animation_list, areas.emote_entry, slot.emote,
                        EmotePlayDescription::played_clip(play->clip));
    }
    finish_emote(step, play,
                 areas.play_record.empty() ? std::nullopt : std::optional<float>(remembered));
    wearer.budget = eval.shared_steps_left;
    return;
  }

  // Queries, variables and bone maps have to be ready before any script, reaction or clip below
  // uses them.
  fill_queries(scene, wearer, slot, areas, now);
  fill_variables(scene, wearer, slot, areas);
  build_bone_maps(slot);
  // Initialize scripts run once per row, after the host's variables are in place, so they can read
  // them.
  if (row->created) {
    for (const Animation& animation : asset.animation_list) run_initialize(eval, animation);
  }

  ReactionFrame frame;
  if (clip_listed) {
    evaluate_reactions(frame, step.rules, step.reactions);
    // Evaluation may start one-shot plays, but a clip list leaves no room for them, so they are
    // removed afterwards.
    std::fill(areas.one_shot_rules.begin(), areas.one_shot_rules.end(), kNoOneShot);
  } else {
    // Finished plays are expired first, so evaluation receives them in the same frame record.
    frame.finished_count = expire_reaction_plays(step.rules, step.reactions, asset.animation_list,
                                                 eval, frame.finished);
    evaluate_reactions(frame, step.rules, step.reactions);
  }

  std::optional<float> sampled;
  if (ticks) {
    tick_slot_controllers(step, *play, frame);
  } else if (play) {
    sampled = play_clip(step, *play, frame);
    // Only a clip that gave a pose is recorded; this is the record that restorable frames compare
    // the play with.
    if (sampled && play->pet_role) {
      store_pet_play(areas.play_record, *sampled, play->clip, play->start - row->base_time);
    }
  } else {
    reset_poses(slot.poses);
    slot.animating = 0;
    clear_pose_cache_header(*row->row);
  }

  ReactionOutcome outcome;
  if (!clip_listed) {
    // Works on top of the base pose, so it must follow the clip or controller step. It also
    // receives play_windows, which the event steps below read.
    apply_reactions(outcome, step.rules, step.reactions, eval, reaction_view(step), slot.poses,
                    state.play_windows, &frame);
  }
  // Read before step_scripts overwrites the row's event time with now.
  const float previous_event = areas.event_time != nullptr && std::isfinite(*areas.event_time)
                                   ? nan_min(*areas.event_time, now)
                                   : now - kFirstEventSeconds;
  // Dropping has to come after the reactions, which are handed the window list too.
  if (step.held_unfrozen) {
    drop_animation_events(slot);
  } else if (!wearer.still) {
    step_scripts(step);
  }
  write_slot_emote(step, emote, play, sampled);

  // The pose cache: a slot that sampled a clip or keeps one-shot plays.
  const bool plays_left = std::any_of(areas.one_shot_rules.begin(), areas.one_shot_rules.end(),
                                      [](std::uint32_t rule) { return rule != kNoOneShot; });
  // A controller tick leaves sampled empty, so such a slot is marked ready here only while
  // one-shot plays remain.
  if (sampled || plays_left) {
    slot.pose_ready = 1;
    write_pose_cache_header(*row->row, wearer.throttled, wearer.tick);
    // Other wearers are animated afresh in the next frame, so the copy is spared.
    if (wearer.throttled) store_pose_cache(slot, areas);
  }
  // Must follow the header write above, because it clears that header again.
  if (step.held_unfrozen) store_held_pose(step);
  // Only a pet's play passes its start delay on to the hold.
  finish_emote(step, play, play && play->pet_role ? sampled : std::nullopt);

  // With a clip list no reactions were applied, so the empty outcome clears what the slot showed
  // before.
  slot.palette_override = outcome.palette;
  slot.reactions_active = outcome.active;
  slot.reactions_fired = outcome.fired;
  // Kept in the row for the frames that restore instead of animating.
  store_outcome(areas, slot);

  if (!has_effect_lists(bundle) && wearer.events_out) emit_slot_events(step, previous_event, now);
  wearer.budget = eval.shared_steps_left;
}

WearerStep wearer_step(const Scene& scene, const FrameInput& input) {
  WearerStep wearer{.input = input};
  // The hash is taken from the aliased wearer, so wearers who share an alias share seeds and
  // update phase.
  wearer.hash = wearer_hash(seed_wearer_of(scene.wearers.seed_aliases, input.wearer_id));
  // If the scene itself is still, the wearer is not throttled; the still flag covers that case.
  wearer.throttled = input.motion == MotionLevel::still && scene.motion != MotionLevel::still;
  // The phase comes from the hash, which spreads the ticks of different wearers over time.
  if (wearer.throttled) wearer.tick = update_tick(scene.clock, wearer_phase(wearer.hash));
  wearer.time_bucket = molang_time_bucket(scene.clock);
  wearer.life_time = scene.start_time ? narrow_to_float(scene.clock - *scene.start_time) : 0.0f;
  wearer.still = scene.motion == MotionLevel::still;
  wearer.events_out = scene.motion != MotionLevel::still && input.motion != MotionLevel::still;
  wearer.sounds_only = scene.motion == MotionLevel::reduced || input.motion == MotionLevel::reduced;
  wearer.targets = play_targets(scene);
  wearer.owner_values.fill(kNaN);
  // A short block leaves the remaining values at NaN, and entries past the known queries are
  // ignored.
  const std::size_t given = std::min(input.fixed_block.size(), kOwnerQueryCount);
  std::copy_n(input.fixed_block.begin(), given, wearer.owner_values.begin());
  return wearer;
}

}  // namespace

void animate_wearers(Affine& root, Scene& scene, const FrameInput& input) {
  WearerStep wearer = wearer_step(scene, input);
  // Slot order matters, because the budget is passed along from one slot to the next.
  for (std::size_t index = 0; index < scene.slots.size(); ++index) {
    animate_slot(scene, wearer, index);
  }
  // What is left after the last slot.
  scene.molang_budget = wearer.budget;
  // These steps read what all slots produced, so none of them can move into the loop. Driven slots
  // are handled first, so that the rig cache, the part deltas and the root matrix are computed
  // from their final state.
  drive_slots(scene.slots);
  refresh_rig_cache(scene);
  write_part_deltas(scene);
  root = wearer_root_matrix(scene.slots, input.root);
}

}  // namespace brisklume
