#pragma once
// The engine's steps over the entries themselves, before any trigger is looked at: looping
// instances far behind the clock move up to their last visible cycle, the entries of the
// manifest's emitters array start by themselves, and expression lifetimes start and stop as their
// expressions say.
//
//   rephase_looping_instances(frame);
//   if (input.events != 0) auto_start_emitters(frame);
//   run_expression_lifetimes(frame);
#include "effects/engine/effect_engine_frame.hpp"

namespace brisklume {

// A running looping instance whose start lies a whole period or more before the last cycle that
// could still show particles moves forward to that cycle, keeping its millisecond phase on the
// absolute clock.
void rephase_looping_instances(EffectEngineFrame& frame);

// Every entry of the emitters array that is neither expression-driven nor manual and has never
// started starts now (a looping one at its latest cycle start).
void auto_start_emitters(EffectEngineFrame& frame);

// A running expression lifetime stops once its expiration is non-zero; one of the emitters
// array that is not running starts when its activation is non-zero, through its trigger guard.
// Both spend the frame budget.
void run_expression_lifetimes(EffectEngineFrame& frame);

}  // namespace brisklume
