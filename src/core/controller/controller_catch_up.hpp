#pragma once
// The catch-up: controllers that must start over while the caller knows they should have started
// at a moment in the past are simulated from that moment to the present in steps of
// kCatchUpStepSeconds, so that state changes, variables, timeline scripts and effect requests
// come out as if they had been running all along.
//
//   CatchUpResult caught = run_controller_catch_up(frame, start, multiplier, listed, progress);
//   // then per simulated controller, in the tick, at the present:
//   ControllerCursor cursor = open_controller(frame, caught_up_pass(present, caught), ...);
//   finish_caught_up_controller(cursor);
//
// The simulation stops early once nothing more can change, skips whole repetitions once the
// controllers are in a cycle (comparing snapshots taken after state changes), and is bounded by
// kMaxCatchUpSteps steps and the tick's Molang work budget; the last step then spans the rest of
// the interval. Effect requests it produces carry their age, are thinned by the cooldowns of the
// set's effect tables and pruned when they pile up; the effect instances their windows start are
// tracked (at most kMaxTrackedEffectInstances). Every step runs as a TickPass of its own; the
// tick's frame and its own pass are never changed by it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "controller/controller_runtime.hpp"

namespace brisklume {

inline constexpr float kCatchUpStepSeconds = 0.05f;
inline constexpr std::uint32_t kMaxCatchUpSteps = 1200;
// Shared Molang steps of one simulated step; also the least work budget a step needs.
inline constexpr std::uint32_t kCatchUpStepBudget = 4000;
inline constexpr std::size_t kMaxCatchUpSnapshots = 64;
// Requests produced by one catch-up beyond which they are pruned.
inline constexpr std::size_t kEffectRequestPruneThreshold = 256;
// Seconds always simulated before the present besides two periods of a cycle, at least.
inline constexpr float kCatchUpMarginSeconds = 1.0f;
// How close two state entry times must be to belong to one effect instance.
inline constexpr float kInstanceEntryTolerance = 0.001f;

struct CatchUpResult {
  float reached_time = 0.0f;  // the simulated time the catch-up stopped at
  float remaining = 0.0f;     // from there to the present, for the last step
  float multiplier = 1.0f;    // the wearer's speed it ran at
  bool fresh_start = false;   // it started at most kFreshStateSeconds before the present
};

// Simulates the `listed` controllers (indices into `progress`) from `start_time` to the frame's
// present, own clocks running at `multiplier`. Their progress holds the simulated state
// afterwards; the eval state's seed word, shared budget and temps are as before.
CatchUpResult run_controller_catch_up(const TickFrame& frame, float start_time, float multiplier,
                                      std::span<const std::size_t> listed,
                                      std::span<ControllerProgress> progress);

// The pass of the last step of a simulated controller: the `present` pass over the remaining
// time, at the catch-up's multiplier, its windows covering everything from the time the
// catch-up reached.
TickPass caught_up_pass(const TickPass& present, const CatchUpResult& caught);

// The last step of a simulated controller, at the present: its clocks, variables and
// transitions over the remaining time (the cursor's pass is caught_up_pass). The tick then
// applies the controller as usual.
void finish_caught_up_controller(ControllerCursor& cursor);

// Records the effect instances that the event windows of one step of `pass` start or continue.
void track_effect_instances(const TickFrame& frame, const TickPass& pass);

// Applies the cooldowns of the set's effect tables to the requests from `first` on, produced in
// step `step`: a request whose resolved effects are not all ready is split into one request per
// ready effect.
void limit_effect_requests(const ControllerSet& set, std::vector<EffectRequest>& requests,
                           std::size_t first, std::uint32_t step, std::span<CooldownClock> clocks);

// Removes the requests from `first` on whose effects have ended by their age; the others keep
// their order.
void prune_effect_requests(const ControllerSet& set, std::vector<EffectRequest>& requests,
                           std::size_t first);

// Keeps a snapshot of the simulation at step `step` (time `now`) and compares it with the kept
// ones: the period in steps to the newest equal one, when there is one.
std::optional<std::uint32_t> detect_catch_up_cycle(const TickFrame& frame, float now,
                                                   std::span<const std::size_t> listed,
                                                   std::span<const ControllerProgress> progress,
                                                   std::uint32_t step);

// After the controllers of a call with a catch-up: the tracked instances that the call's event
// windows go on with are left to those windows.
void drop_continued_instances(ControllerTickOutput& output, float now);

}  // namespace brisklume
