/*
 * Translates a loaded bundle into the plain counts and flags that the wearer record counter takes.
 * Reactions and effect time slots are first gathered into local lists, the effect counts and the
 * record source are then built from them, and one call at the end does the counting. The bundle
 * itself is only read.
 */
#include "asset/bundle_record_counts.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "asset/wearer_record_count.hpp"

namespace brisklume {

WearerRecordCounts count_bundle_record(const CosmeticBundle& bundle) {
  std::vector<ReactionNeeds> reactions;
  reactions.reserve(bundle.reactions.size());
  for (const CosmeticReaction& reaction : bundle.reactions) {
    // Only the presence of a speed, clip or colorway counts, not its value.
    reactions.push_back({.has_speed = reaction.speed.has_value(),
                         .plays_animation = reaction.play.has_value(),
                         .sets_palette = reaction.colorway.has_value(),
                         .while_triggered = reaction.on == kReactionWhile});
  }
  const EffectSet& set = bundle.effects;
  // The effect state's instance floats, clip pairs and guards are the effects' time slots.
  std::vector<EffectTimerSpan> timers;
  timers.reserve(set.instance_layout.size());
  for (const EffectInstanceSpan& span : set.instance_layout) {
    timers.push_back({span.first_float, span.count});
  }
  // A single entry with a particle sets entry_links_particle for the whole set. Three trigger
  // guards give extra_time_slots 3, but once guards_overflow is set the list's size no longer
  // matters.
  const EffectSetCounts effects{
      .particle_effects = set.particles.size(),
      .named_effects = set.named.size(),
      .entries = set.emitters.size(),
      .entry_links_particle =
          std::any_of(set.emitters.begin(), set.emitters.end(),
                      [](const EffectEntry& entry) { return entry.has_particle != 0; }),
      .entry_timers = timers,
      .linked_particles = set.clip_count,
      // Too many guards saturate the record's sums, so the record reports its overflow size.
      .extra_time_slots = set.guards_overflow ? UINT64_MAX : set.trigger_guards.size(),
      .effect_slots = set.anchor_keys.size(),
      .ring_point_counts = set.anchor_points,
      .block_a_flags = set.anchor_flags,
      .block_b_flags = set.anchor_gated,
  };
  const ControllerSet& controllers = bundle.controllers;
  // The flag bytes go by position: anim time update, own clocks, delta time. own_clocks must be
  // final by now, so reaction speeds have to be applied to the controllers before this call. The
  // model is a pointer into the bundle, null when there is none.
  const WearerRecordSource source{
      .kind = bundle.kind,
      .variables = bundle.molang.count(MolangNameTable::kVariables),
      .reactions = reactions,
      .effects = effects,
      .animations = bundle.animations,
      .controllers = controllers.controllers,
      .controller_flags = {controllers.uses_anim_time_update ? std::uint8_t{1} : std::uint8_t{0},
                           controllers.own_clocks ? std::uint8_t{1} : std::uint8_t{0},
                           controllers.uses_delta_time ? std::uint8_t{1} : std::uint8_t{0}},
      .has_pet_settings = bundle.pet.has_value(),
      .model = bundle.model ? &*bundle.model : nullptr,
  };
  return count_wearer_record(source).counts;
}

}  // namespace brisklume
