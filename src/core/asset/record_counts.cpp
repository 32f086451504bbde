#include "asset/record_counts.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "animation/bone_table.hpp"
#include "asset/part_bones.hpp"
#include "model/builtin_models.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

// Time slots of one effect entry when the set keeps no timer table for its entries.
constexpr std::uint64_t kTimeSlotsPerEffectEntry = 6;
constexpr std::uint64_t kTimeSlotsPerTimerInstance = 3;
constexpr std::uint64_t kTimeSlotsPerParticleClip = 2;
constexpr std::uint64_t kValuesPerReaction = 6;
constexpr std::uint64_t kReactionSpeedValues = 2;
constexpr std::uint64_t kReactionTailValues = 3;
constexpr std::uint64_t kEmoteValues = 12;
constexpr std::uint64_t kPetValues = 17;
constexpr std::uint64_t kAnimationValues = 5;
constexpr std::uint64_t kValuesPerReactionState = 5;
constexpr std::uint64_t kValuesPerControllerAnimation = 10;
constexpr std::uint64_t kClocksPerControllerAnimation = 2;
constexpr std::uint64_t kFlagBitsPerBoneChannels = 3;

std::uint64_t add(std::uint64_t a, std::uint64_t b) {
  return saturating_add(a, b);
}
std::uint64_t mul(std::uint64_t a, std::uint64_t b) {
  return saturating_mul(a, b);
}

std::span<const CosmeticReaction> counted_reactions(const CosmeticBundle& bundle) {
  const std::span<const CosmeticReaction> reactions = bundle.reactions;
  return reactions.first(std::min(reactions.size(), kMaxCountedReactions));
}

bool is_emote(const CosmeticBundle& bundle) {
  return bundle.kind == BundleKind::emote;
}
bool is_pet_with_settings(const CosmeticBundle& bundle) {
  return bundle.kind == BundleKind::pet && bundle.pet.has_value();
}

// The controllers keep clocks of their own animations in the row.
bool controllers_keep_clocks(const ControllerSet& controllers) {
  return controllers.uses_anim_time_update || controllers.own_clocks;
}

std::uint64_t count_one_shots(std::span<const CosmeticReaction> reactions) {
  const auto one_shot = [](const CosmeticReaction& reaction) {
    return reaction.on != kReactionWhile && (reaction.play || reaction.colorway);
  };
  return std::min<std::uint64_t>(kMaxWearerOneShots,
                                 std::count_if(reactions.begin(), reactions.end(), one_shot));
}

std::uint64_t ring_points(const EffectSet& set, std::uint64_t slot) {
  if (slot >= set.anchor_points.size()) return kMaxRingPoints;
  return std::clamp(set.anchor_points[slot], kMinRingPoints, kMaxRingPoints);
}

bool slot_flag(std::span<const std::uint8_t> flags, std::uint64_t slot) {
  return slot < flags.size() && flags[slot] != 0;
}

// Effect slots: a ring each, whose points also go to block a for a slot that serves particles
// and to block b for a slot with a gated trail.
void count_effect_slots(const EffectSet& set, WearerRecordCounts& counts) {
  counts.effect_slots = set.anchor_keys.size();
  for (std::uint64_t slot = 0; slot < counts.effect_slots; ++slot) {
    const std::uint64_t points = ring_points(set, slot);
    counts.ring_points = add(counts.ring_points, points);
    if (slot_flag(set.anchor_flags, slot)) {
      counts.effect_block_a = add(counts.effect_block_a, points);
    }
    if (slot_flag(set.anchor_gated, slot)) {
      counts.effect_block_b = add(counts.effect_block_b, points);
    }
  }
}

std::uint64_t count_flag_bits(std::span<const Animation> animations) {
  std::uint64_t bone_channels = 0;
  for (const Animation& animation : animations) {
    bone_channels = add(bone_channels, animation.bones.size());
  }
  return mul(kFlagBitsPerBoneChannels, bone_channels);
}

// The entries' instance floats, the particle clip pairs, the trigger guards and one more; none
// for a set without particle effects, named effects and entries.
std::uint64_t effect_time_slots(const EffectSet& set) {
  if (set.particles.empty() && set.named.empty() && set.emitters.empty()) return 0;
  std::uint64_t timers = mul(kTimeSlotsPerEffectEntry, set.emitters.size());
  if (!set.instance_layout.empty() && set.instance_layout.size() == set.emitters.size()) {
    const EffectInstanceSpan& last = set.instance_layout.back();
    timers = add(last.first_float, mul(kTimeSlotsPerTimerInstance, last.count));
  }
  const bool links_particle =
      std::any_of(set.emitters.begin(), set.emitters.end(),
                  [](const EffectEntry& entry) { return entry.has_particle != 0; });
  const std::uint64_t clips =
      links_particle ? kTimeSlotsPerParticleClip *
                           std::min<std::uint64_t>(set.clip_count, kMaxCountedParticleClips)
                     : 0;
  // Too many guards saturate the sum, so the record reports its overflow size.
  const std::uint64_t guards = set.guards_overflow ? UINT64_MAX : set.trigger_guards.size();
  return add(add(add(timers, clips), guards), 1);
}

// Time slots: the effects', a script slot, the emote or pet slot, the controller slot and the
// event slot, in this order.
void count_time_slots(const CosmeticBundle& bundle, WearerRecordSizing& sizing) {
  bool scripts = false;
  bool events = false;
  for (const Animation& animation : bundle.animations) {
    events = events || !animation.events.empty();
    scripts = scripts || std::any_of(animation.events.begin(), animation.events.end(),
                                     [](const AnimationEvent& event) { return event.script(); });
  }
  const bool emote = is_emote(bundle);
  const bool pet = is_pet_with_settings(bundle);
  sizing.effect_time_slots = effect_time_slots(bundle.effects);
  sizing.script_flag = scripts ? 1 : 0;
  sizing.after_scripts = add(sizing.effect_time_slots, sizing.script_flag);
  sizing.emote_flag = emote ? 1 : 0;
  sizing.emote_time_flag = sizing.emote_flag;
  sizing.pet_flag = pet ? 1 : 0;
  sizing.pet_time_flag = sizing.pet_flag;
  sizing.after_emote = add(sizing.after_scripts, sizing.emote_flag);
  sizing.after_emote_or_pet = add(sizing.after_scripts, emote || pet ? 1 : 0);
  std::uint64_t time_slots = sizing.after_emote_or_pet;
  const ControllerSet& controllers = bundle.controllers;
  if (controllers_keep_clocks(controllers) || controllers.uses_delta_time) {
    sizing.controller_flag = 1;
    time_slots = add(time_slots, 1);
  }
  if (events) {
    sizing.event_flag = 1;
    sizing.event_time_slot = time_slots;
    time_slots = add(time_slots, 1);
  }
  sizing.counts.time_slots = time_slots;
}

std::uint64_t widest_controller_state(const ControllerSet& controllers) {
  std::uint64_t widest = 0;
  for (const ControllerDef& controller : controllers.controllers) {
    for (const ControllerState& state : controller.states) {
      widest = std::max<std::uint64_t>(widest, state.animations.size());
    }
  }
  return widest;
}

// The spring area: each counted link's tip and velocity, then the header of the last step. A
// bundle without links keeps no header either.
std::uint64_t spring_values(std::size_t links) {
  if (links == 0) return 0;
  const std::uint64_t counted = std::min<std::uint64_t>(links, kMaxCountedSpringLinks);
  return add(mul(kSpringLinkValues, counted), kSpringHeaderValues);
}

// Value slots: the reactions', the emote's and the pet's (W), the animations' (O), the reaction
// states' (N), the controller animations' (C), their clocks (V) and the springs' (S).
void count_value_slots(const CosmeticBundle& bundle, WearerRecordSizing& sizing) {
  const std::span<const CosmeticReaction> reactions = counted_reactions(bundle);
  const bool any_speed =
      std::any_of(reactions.begin(), reactions.end(),
                  [](const CosmeticReaction& reaction) { return reaction.speed.has_value(); });
  sizing.reaction_values =
      add(mul(kValuesPerReaction, reactions.size()), any_speed ? kReactionSpeedValues : 0);
  sizing.reaction_values_end =
      sizing.reaction_values > 0 ? add(sizing.reaction_values, kReactionTailValues) : 0;
  sizing.emote_values_end = add(sizing.reaction_values_end, is_emote(bundle) ? kEmoteValues : 0);
  sizing.values_w = add(sizing.emote_values_end, is_pet_with_settings(bundle) ? kPetValues : 0);
  sizing.values_o = bundle.animations.empty() ? 0 : kAnimationValues;
  sizing.values_n = bundle.reactions.empty() ? 0
                                             : add(mul(kValuesPerReactionState, reactions.size()),
                                                   kValuesPerReactionState);
  const ControllerSet& controllers = bundle.controllers;
  const std::uint64_t controller_animations =
      mul(controllers.controllers.size(), widest_controller_state(controllers));
  sizing.values_c = mul(kValuesPerControllerAnimation, controller_animations);
  sizing.values_v = controllers_keep_clocks(controllers)
                        ? mul(kClocksPerControllerAnimation, controller_animations)
                        : 0;
  sizing.values_s = spring_values(bundle.spring_bones.size());
  sizing.counts.value_slots =
      add(add(add(add(add(sizing.values_w, sizing.values_o), sizing.values_n), sizing.values_c),
              sizing.values_v),
          sizing.values_s);
}

std::uint64_t channel_count(std::span<const Animation> animations,
                            std::span<const BoneMappingSource> sources) {
  return collect_part_bones(animations, sources).size();
}

// The channels the bundle's model binds; for an emote the largest of that and what the player
// model of either arm width binds together with the emote's bones hung on it.
std::uint64_t count_channel_entries(const CosmeticBundle& bundle) {
  const std::span<const Animation> animations = bundle.animations;
  std::uint64_t own = 0;
  if (bundle.model) {
    const std::vector<AnimationBoneMapping> mapping =
        map_animation_bones(animations, bundle.model->bones);
    const BoneMappingSource sources[] = {{mapping, 0}};
    own = channel_count(animations, sources);
  }
  if (!is_emote(bundle) || animations.empty()) return own;

  std::optional<GeometryModel> attached;
  if (bundle.model) attached = build_bone_table(*bundle.model);
  std::uint64_t largest = own;
  for (const bool slim : {false, true}) {
    const GeometryModel player = baked_player_model(slim);
    const std::vector<AnimationBoneMapping> on_player =
        map_animation_bones(animations, player.bones);
    const std::vector<AnimationBoneMapping> on_attached =
        attached ? map_animation_bones(animations, attached->bones)
                 : std::vector<AnimationBoneMapping>();
    const BoneMappingSource sources[] = {{on_player, 0}, {on_attached, player.bones.size()}};
    largest = std::max(largest, channel_count(animations, sources));
  }
  return largest;
}

}  // namespace

WearerRecordSizing count_wearer_record(const CosmeticBundle& bundle) {
  WearerRecordSizing sizing;
  WearerRecordCounts& counts = sizing.counts;
  counts.variables = bundle.molang.count(MolangNameTable::kVariables);
  counts.controller_slots = mul(2, bundle.controllers.controllers.size());
  counts.one_shots = count_one_shots(counted_reactions(bundle));
  count_effect_slots(bundle.effects, counts);
  counts.flag_bits = count_flag_bits(bundle.animations);
  count_time_slots(bundle, sizing);
  count_value_slots(bundle, sizing);
  counts.channel_entries = count_channel_entries(bundle);
  return sizing;
}

}  // namespace brisklume
