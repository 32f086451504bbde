#pragma once
// How a controller changes state: the transitions of the current state are tried in order and
// the first whose condition is not 0 (NaN counts as true) is taken. Leaving a state runs its
// on_exit programs and records whether its hold_on_last_frame animations had finished; entering
// one runs its on_entry programs, queues an EffectRequest per effect entry, writes its variables,
// zeroes its animation clocks and queues a window per animation with events that starts at once
// (firing the scripts at time 0 right away when the pass allows it).
//
//   ControllerCursor cursor = open_controller(frame, pass, c, progress, listed);
//   step_transitions(cursor);
//
// At most kMaxTransitionsPerCall changes happen per call; only the first decides the previous
// state that the blend runs from. Every program runs on the wearer's eval state with its own
// 2000 steps; one that runs out counts as having produced no value (a condition is false, a
// variable is not written).
#include <cstddef>
#include <span>

#include "controller/controller_runtime.hpp"

namespace brisklume {

inline constexpr std::size_t kMaxTransitionsPerCall = 4;

// Tries the transitions of the cursor's current state and changes state while one holds, at
// most kMaxTransitionsPerCall times.
void step_transitions(ControllerCursor& cursor);

// Runs the current state on to the pass's now: its animation clocks (frozen when
// `just_entered`), its variables, then its transitions.
void run_current_state(ControllerCursor& cursor, bool just_entered);

// Makes `target` the current state of the cursor's controller at the pass's now.
void enter_state(ControllerCursor& cursor, std::uint64_t target);

// Runs on_entry or on_exit programs in order; their values are not kept.
void run_state_programs(MolangEvalState& eval, std::span<const MolangProgram> programs);

// Evaluates each variable's input, remaps it through its curve (when it has points) and writes
// it; an input that runs out of budget leaves its variable alone. Later inputs see earlier writes.
void apply_state_variables(MolangEvalState& eval, std::span<const StateVariable> variables);

}  // namespace brisklume
