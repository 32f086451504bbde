/*
 * Counts what one wearer's record must hold for a given bundle: variables, effect slots and
 * points, flag bits, time slots, value slots and channel entries. count_wearer_record reads a
 * description of the bundle and fills the totals, along with the running ends of the time and
 * value ranges. Those ends build on one another, so the order of its steps is the order of the
 * ranges. Channel entries need the animations matched to model bones first: map_animation_bones
 * does the matching and collect_part_bones turns the matches into distinct indices. Sums and
 * products that could overflow go through add and mul.
 */
#include "asset/wearer_record_count.hpp"

#include <algorithm>

#include "animation/animation_bone_names.hpp"
#include "animation/bone_table.hpp"
#include "model/builtin_models.hpp"
#include "model/rig_bones.hpp"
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

// Sums that size a record saturate instead of wrapping, so that a hostile count fails the
// record's byte limit rather than passing it.
std::uint64_t add(std::uint64_t a, std::uint64_t b) {
  // Compares against the room left above `a`, because a + b itself could already have wrapped.
  return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}
std::uint64_t mul(std::uint64_t a, std::uint64_t b) {
  // The test for zero also keeps the division from dividing by zero.
  return a != 0 && b > UINT64_MAX / a ? UINT64_MAX : a * b;
}

// A slot with no listed count is sized for the maximum; a listed count is clamped into the allowed
// range.
std::uint64_t ring_points(const EffectSetCounts& effects, std::uint64_t slot) {
  if (slot >= effects.ring_point_counts.size()) return kMaxRingPoints;
  return std::clamp(effects.ring_point_counts[slot], kMinRingPoints, kMaxRingPoints);
}

bool slot_flag(std::span<const std::uint8_t> flags, std::uint64_t slot) {
  return slot < flags.size() && flags[slot] != 0;
}

// A set with no effects, entries or aliases takes no slots, whatever its extra slots say. Any
// other set takes at least one, from the 1 added at the end.
std::uint64_t effect_time_slots(const EffectSetCounts& effects) {
  if (effects.particle_effects == 0 && effects.named_effects == 0 && effects.entries == 0 &&
      effects.aliases == 0) {
    return 0;
  }
  std::uint64_t timers = mul(kTimeSlotsPerEffectEntry, effects.entries);
  // The timer table is used when it has one span per entry. The end of its last span then stands
  // for the whole table, so the spans must be in ascending order: a last start of 12 with 2
  // instances gives 12 + 3 x 2 = 18.
  if (!effects.entry_timers.empty() && effects.entry_timers.size() == effects.entries) {
    const EffectTimerSpan& last = effects.entry_timers.back();
    timers = add(last.start, mul(kTimeSlotsPerTimerInstance, last.instances));
  }
  // Just the low byte of the particle count is used, so 259 counts as 3, before the cap applies.
  const std::uint64_t clips =
      effects.entry_links_particle
          ? kTimeSlotsPerParticleClip *
                std::min<std::uint64_t>(effects.linked_particles & 0xFF, kMaxCountedParticleClips)
          : 0;
  return add(add(add(timers, clips), effects.extra_time_slots), 1);
}

std::uint64_t channel_count(std::span<const Animation> animations,
                            std::span<const BoneMappingSource> sources) {
  return collect_part_bones(animations, sources).size();
}

// The largest channel count among the ways the bundle can be worn. Its own model gives the first
// figure, 0 without a model. An emote with animations is also counted on both player models, with
// its own model's bones added behind the player's.
std::uint64_t channel_entries(const WearerRecordSource& source) {
  std::uint64_t own = 0;
  if (source.model != nullptr) {
    const std::vector<AnimationBoneMapping> mapping =
        map_animation_bones(source.animations, source.model->bones);
    const BoneMappingSource sources[] = {{mapping, 0}};
    own = channel_count(source.animations, sources);
  }
  if (source.kind != BundleKind::emote || source.animations.empty()) return own;

  std::optional<GeometryModel> attached;
  if (source.model != nullptr) attached = build_bone_table(*source.model);
  std::uint64_t largest = own;
  for (const bool slim : {false, true}) {
    const GeometryModel player = baked_player_model(slim);
    const std::vector<AnimationBoneMapping> on_player =
        map_animation_bones(source.animations, player.bones);
    const std::vector<AnimationBoneMapping> on_attached =
        attached ? map_animation_bones(source.animations, attached->bones)
                 : std::vector<AnimationBoneMapping>();
    // The base shifts the attached bones past the player's. Without it, bone 0 of both would get
    // the same index and be counted once.
    const BoneMappingSource sources[] = {{on_player, 0}, {on_attached, player.bones.size()}};
    largest = std::max(largest, channel_count(source.animations, sources));
  }
  return largest;
}

}  // namespace

// Returns one mapping per animation in the same order, since collect_part_bones pairs the two
// lists by position.
std::vector<AnimationBoneMapping> map_animation_bones(std::span<const Animation> animations,
                                                      std::span<const ModelBone> bones) {
  std::vector<AnimationBoneMapping> mappings;
  mappings.reserve(animations.size());
  for (const Animation& animation : animations) {
    mappings.push_back(map_channel_bones(AnimationBoneNames(animation), bones));
  }
  return mappings;
}

// A channel's index is 3 x (base + bone) + channel, so bone 4 at base 0 with channel 2 gives 14.
// The factor must not be less than kBoneChannelCount, or neighbouring bones would share indices.
std::vector<std::uint32_t> collect_part_bones(std::span<const Animation> animations,
                                              std::span<const BoneMappingSource> sources) {
  std::vector<std::uint32_t> indices;
  for (const BoneMappingSource& source : sources) {
    const std::size_t count = std::min(animations.size(), source.mappings.size());
    for (std::size_t a = 0; a < count; ++a) {
      const std::vector<BoneChannels>& bones = animations[a].bones;
      const AnimationBoneMapping& mapping = source.mappings[a];
      for (std::size_t b = 0; b < bones.size() && b < mapping.size(); ++b) {
        // An animated bone that the model lacks adds nothing.
        if (!mapping[b]) continue;
        const std::uint64_t first = mul(3, add(source.base, *mapping[b]));
        for (std::size_t c = 0; c < kBoneChannelCount; ++c) {
          if (bones[b].channel(static_cast<BoneChannel>(c)).empty()) continue;
          indices.push_back(saturate_cast<std::uint32_t>(add(first, c)));
        }
      }
    }
  }
  // Several animations may move the same channel, which must count once; unique drops adjacent
  // repeats, so the list is sorted first.
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  return indices;
}

WearerRecordSizing count_wearer_record(const WearerRecordSource& source) {
  WearerRecordSizing sizing;
  WearerRecordCounts& counts = sizing.counts;
  // Reactions past the cap are ignored in all the counts below.
  const std::span<const ReactionNeeds> reactions =
      source.reactions.first(std::min(source.reactions.size(), kMaxCountedReactions));
  const EffectSetCounts& effects = source.effects;
  const bool emote = source.kind == BundleKind::emote;
  const bool pet = source.kind == BundleKind::pet && source.has_pet_settings;
  const std::uint64_t controllers = source.controllers.size();

  counts.variables = source.variables;
  counts.controller_slots = mul(2, controllers);
  counts.effect_timers = effects.effect_timers;

  // A reaction that runs while triggered is not a one-shot, nor is one that neither plays an
  // animation nor sets a palette.
  const auto one_shot = [](const ReactionNeeds& reaction) {
    return !reaction.while_triggered && (reaction.plays_animation || reaction.sets_palette);
  };
  counts.one_shots = std::min<std::uint64_t>(
      kMaxWearerOneShots, std::count_if(reactions.begin(), reactions.end(), one_shot));

  counts.effect_slots = effects.effect_slots;
  for (std::uint64_t slot = 0; slot < effects.effect_slots; ++slot) {
    const std::uint64_t points = ring_points(effects, slot);
    counts.ring_points = add(counts.ring_points, points);
    // The blocks are extra room on top of the ring: a slot of 8 points with just the first flag
    // adds 8 to the ring points and 8 to block a.
    if (slot_flag(effects.block_a_flags, slot)) {
      counts.effect_block_a = add(counts.effect_block_a, points);
    }
    if (slot_flag(effects.block_b_flags, slot)) {
      counts.effect_block_b = add(counts.effect_block_b, points);
    }
  }

  std::uint64_t bone_channels = 0;
  bool scripts = false;
  bool events = false;
  for (const Animation& animation : source.animations) {
    // Repeats count here, unlike in channel_entries: animations of 4 and 5 bones make 9, or 27
    // flag bits, even if they move the same bones.
    bone_channels = add(bone_channels, animation.bones.size());
    events = events || !animation.events.empty();
    scripts = scripts || std::any_of(animation.events.begin(), animation.events.end(),
                                     [](const AnimationEvent& event) { return event.script(); });
  }
  counts.flag_bits = mul(kFlagBitsPerBoneChannels, bone_channels);

  // Time slots: the effects', a script slot, the emote or pet slot, the controller slot and
  // the event slot, in this order.
  sizing.effect_time_slots = effect_time_slots(effects);
  sizing.script_flag = scripts ? 1 : 0;
  sizing.after_scripts = add(sizing.effect_time_slots, sizing.script_flag);
  sizing.emote_flag = emote ? 1 : 0;
  sizing.emote_time_flag = sizing.emote_flag;
  sizing.pet_flag = pet ? 1 : 0;
  sizing.pet_time_flag = sizing.pet_flag;
  sizing.after_emote = add(sizing.after_scripts, sizing.emote_flag);
  // An emote and a pet share this one place, as a bundle has one kind; for a pet, after_emote
  // stays equal to after_scripts.
  sizing.after_emote_or_pet = add(sizing.after_scripts, emote || pet ? 1 : 0);
  std::uint64_t time_slots = sizing.after_emote_or_pet;
  const std::array<std::uint8_t, 3>& flags = source.controller_flags;
  // The third flag counts at exactly 1, the first two at any nonzero value.
  if (flags[0] != 0 || flags[1] != 0 || flags[2] == 1) {
    sizing.controller_flag = 1;
    time_slots = add(time_slots, 1);
  }
  if (events) {
    sizing.event_flag = 1;
    // Stored before the count grows, this is the event slot's zero-based index: with 10 slots
    // before it, the index is 10 and the total 11.
    sizing.event_time_slot = time_slots;
    time_slots = add(time_slots, 1);
  }
  counts.time_slots = time_slots;

  // Value slots.
  const bool any_speed =
      std::any_of(reactions.begin(), reactions.end(),
                  [](const ReactionNeeds& reaction) { return reaction.has_speed; });
  // The speed values are added once, however many reactions have a speed: 4 reactions with any
  // speed take 6 x 4 + 2 = 26, and the tail below makes 29.
  sizing.reaction_values =
      add(mul(kValuesPerReaction, reactions.size()), any_speed ? kReactionSpeedValues : 0);
  sizing.reaction_values_end =
      sizing.reaction_values > 0 ? add(sizing.reaction_values, kReactionTailValues) : 0;
  sizing.emote_values_end = add(sizing.reaction_values_end, emote ? kEmoteValues : 0);
  sizing.values_w = add(sizing.emote_values_end, pet ? kPetValues : 0);
  sizing.values_o = source.animations.empty() ? 0 : kAnimationValues;
  sizing.values_n = source.reactions.empty() ? 0
                                             : add(mul(kValuesPerReactionState, reactions.size()),
                                                   kValuesPerReactionState);
  // Controllers are all sized for the widest state found in any of them: 2 controllers and a
  // widest state of 3 animations take 10 x 2 x 3 = 60 values, plus 2 x 2 x 3 = 12 clocks if one of
  // the first two flags is set.
  std::uint64_t widest_state = 0;
  for (const ControllerDef& controller : source.controllers) {
    for (const ControllerState& state : controller.states) {
      widest_state = std::max<std::uint64_t>(widest_state, state.animations.size());
    }
  }
  sizing.values_c = mul(mul(kValuesPerControllerAnimation, controllers), widest_state);
  sizing.values_v = flags[0] != 0 || flags[1] != 0
                        ? mul(mul(kClocksPerControllerAnimation, controllers), widest_state)
                        : 0;
  // values_w already holds the reaction, emote and pet ranges, so adding those again would count
  // them twice.
  counts.value_slots =
      add(add(add(add(sizing.values_w, sizing.values_o), sizing.values_n), sizing.values_c),
          sizing.values_v);

  counts.channel_entries = channel_entries(source);
  return sizing;
}

}  // namespace brisklume
