#pragma once
// The controllers an asset keeps (at most kMaxControllers) and what the per-frame state machine
// needs to know about them in advance. Built right after the asset's controllers and animations
// are read, always in this order:
//
//   ControllerSet set = select_controllers(std::move(read), requested_identifiers, report);
//   bind_controller_queries(set, animations, names, report);
//
// Binding resolves every state animation name to an index into the asset's animations, finds the
// ids of the queries the controller runtime feeds, and records which kinds of Molang the
// controllers and the animations they play contain. The set is read-only once the asset loader
// has filled the tables it owns (see the effect tables and the two reserved flags below).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "anim/animation.hpp"
#include "anim/controller_def.hpp"
#include "issues/issue_report.hpp"
#include "molang/names.hpp"

namespace brisklume {

// Controllers one asset may keep; the rest are cut with an issue.
inline constexpr std::size_t kMaxControllers = 8;

// When the effects a state starts may overlap, per StateEffect: seconds an instance lives, may
// overlap the next and starts early, and the range [first, end) of its resolved effects.
struct StateEffectTiming {
  float lifetime = 0.0f;
  float overlap = 0.0f;
  float lead_time = 0.0f;
  std::uint32_t first = 0;
  std::uint32_t end = 0;
};

// An effect a state resolves to, and the index of its cooldown.
struct ResolvedStateEffect {
  std::int16_t id = 0;
  std::uint32_t cooldown = 0;
};

// The effect span of one animation of the asset.
struct AnimationEffectSpan {
  std::uint8_t present = 0;
  float lifetime = 0.0f;
  float overlap = 0.0f;
};

struct ControllerSet {
  std::vector<ControllerDef> controllers;  // in selection order, at most kMaxControllers
  // One per controller: none of the Molang that decides its timing draws random numbers, so a
  // wearer's state can be replayed from any start.
  std::vector<std::uint8_t> randomness_free;
  // Ascending, without repeats: every variable read by the controllers or the animations their
  // states play.
  std::vector<std::uint16_t> used_variable_ids;

  // Filled by the cosmetic bundle loader after binding; empty here and for sets the scene builds.
  std::vector<std::vector<std::vector<StateEffectTiming>>> state_effect_timings;  // [c][state][e]
  std::vector<std::uint32_t> effect_cooldowns;  // catch-up steps before an effect may fire again
  std::vector<ResolvedStateEffect> resolved_effects;
  std::vector<AnimationEffectSpan> animation_effect_spans;  // one per animation of the asset

  std::optional<std::uint16_t> anim_time_query;     // "anim_time"
  std::optional<std::uint16_t> delta_time_query;    // "delta_time"
  std::optional<std::uint16_t> all_finished_query;  // "all_animations_finished"
  std::optional<std::uint16_t> any_finished_query;  // "any_animation_finished"

  bool uses_anim_time_update = false;
  bool own_clocks = false;  // set by the cosmetic bundle loader
  bool uses_delta_time = false;
  bool hold_last_pose = false;  // set by the cosmetic bundle loader
  bool has_timeline_scripts = false;
  bool has_particle_events = false;  // the cosmetic bundle loader may replace it
};

// Takes the controllers named by `identifiers`, in that order (the first controller read with
// that identifier; a repeated name takes another slot), or every controller read when
// `identifiers` is empty. A name nothing carries is a controller_missing error; beyond
// kMaxControllers the rest are cut with controller_too_many_controllers.
ControllerSet select_controllers(std::vector<ControllerDef> read,
                                 std::span<const std::string> identifiers, IssueReport& report);

// Ties the set to the asset's animations and names (the ones its Molang was compiled into). A
// state animation name resolves to the animation of that name, else to the one animation whose
// name ends in "." and the name ("walk" finds "animation.pet.walk"); anything else is a
// controller_unknown_animation warning and leaves the index empty (the rule of clip_name.hpp).
void bind_controller_queries(ControllerSet& set, std::span<const Animation> animations,
                             const MolangNames& names, IssueReport& report);

// Every variable the Molang of the controllers' states, and of the animations they play, reads;
// ascending, without repeats.
std::vector<std::uint16_t> controller_variable_ids(std::span<const ControllerDef> controllers,
                                                   std::span<const Animation> animations);

// Whether any Molang of the states, or of the animations they play, reads query `query`.
bool states_use_query(std::span<const ControllerState> states, std::uint16_t query,
                      std::span<const Animation> animations);

}  // namespace brisklume
