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

#include "animation/animation.hpp"
#include "controller/controller_def.hpp"
#include "issues/issue_report.hpp"
#include "molang/names.hpp"

namespace brisklume {

// Controllers one asset may keep; the rest are cut with an issue.
inline constexpr std::size_t kMaxControllers = 8;

// The effect tables below are filled by the cosmetic bundle loader after binding, from the
// asset's effects; they are empty here and in sets the scene builds.

// What one effect reference of a state fires: how long after the fire an instance of one of its
// entries can still be alive (infinite for one that never ends by itself), the longest particle
// lifetime plus emitting time among them, and the window of their trigger guards (0 when none is
// guarded). Its guarded entries are state_guard_entries [first, end).
struct StateEffectMeasure {
  float reach = 0.0f;
  float span = 0.0f;
  float guard = 0.0f;
  std::uint64_t first = 0;
  std::uint64_t end = 0;
};

// An entry a state effect fires under a guard, and that guard's position in state_guards.
struct StateGuardEntry {
  std::uint16_t entry = 0;
  std::uint64_t guard = 0;
};

// The fires of one entry by the states of one controller at one place (the guard sub).
struct StateGuard {
  std::uint32_t controller = 0;
  std::uint16_t entry = 0;
  std::uint32_t sub = 0;

  friend bool operator==(const StateGuard&, const StateGuard&) = default;
};

// How long the effects that one animation's timeline fires can live.
struct AnimationEffectReach {
  std::int32_t fires = 0;  // 1 when some event of the animation fires a named effect
  float reach = 0.0f;
  float span = 0.0f;
  std::uint32_t reserved = 0;
};

struct ControllerSet {
  std::vector<ControllerDef> controllers;  // in selection order, at most kMaxControllers
  // One per controller: none of the Molang that decides its timing draws random numbers, so a
  // wearer's state can be replayed from any start.
  std::vector<std::uint8_t> randomness_free;
  // Ascending, without repeats: every variable read by the controllers or the animations their
  // states play.
  std::vector<std::uint16_t> used_variable_ids;

  // The effect tables (see above).
  std::vector<std::vector<std::vector<StateEffectMeasure>>> state_effect_measures;  // [c][s][ref]
  std::vector<StateGuardEntry> state_guard_entries;
  std::vector<StateGuard> state_guards;
  // Per state guard: the catch-up steps before its entry may fire again.
  std::vector<std::uint32_t> state_guard_steps;
  std::vector<AnimationEffectReach> animation_effect_reach;  // one per animation of the asset

  std::optional<std::uint16_t> anim_time_query;     // "anim_time"
  std::optional<std::uint16_t> delta_time_query;    // "delta_time"
  std::optional<std::uint16_t> all_finished_query;  // "all_animations_finished"
  std::optional<std::uint16_t> any_finished_query;  // "any_animation_finished"

  bool uses_anim_time_update = false;
  bool own_clocks = false;  // set by the cosmetic bundle loader
  bool uses_delta_time = false;
  bool hold_last_pose = false;  // set by the cosmetic bundle loader
  bool has_timeline_scripts = false;
  // Some animation fires effects; the cosmetic bundle loader replaces it from its effect table.
  bool has_particle_events = false;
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
