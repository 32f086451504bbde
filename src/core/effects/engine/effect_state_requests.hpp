#pragma once
// The engine's pass over the particle and sound effects of the controller states the wearer is
// in or has left (state requests). A state entered this frame (or an immediate request) fires
// its effect through the controller's trigger guards; one entered earlier only backdates the
// instances that can still show, and tells the guards of the fire so that it does not repeat.
//
//   run_clip_plays(frame, triggers.clip_plays);
//   run_state_requests(frame, triggers.state_requests);
//   flush_deferred_fires(frame);
#include <span>

#include "effects/engine/effect_engine_frame.hpp"

namespace brisklume {

// The first kMostStateRequests requests, in order. Fires are collected.
void run_state_requests(EffectEngineFrame& frame, std::span<const StateEffectRequest> requests);

}  // namespace brisklume
