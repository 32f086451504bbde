#pragma once
// The engine's steps over the wearer's reactions and the host's fire requests, after the
// timeline and state effect passes have flushed their fires:
//
//   run_reactions(frame, triggers.reactions);
//   run_fire_requests(frame, triggers.fire_requests);
//   flush_deferred_fires(frame);
#include <cstdint>
#include <span>

#include "effects/engine/effect_engine_frame.hpp"

namespace brisklume {

// The first kMostReactions reactions, by the frame input's reaction bits: a fired reaction that
// starts or stops collects a fire of each entry of its named effect through its guard; the
// entries of held reactions keep running, started at once when they are not, and those of
// released ones that no held reaction shares stop.
void run_reactions(EffectEngineFrame& frame, std::span<const ReactionEffect> reactions);

// Collects a fire now of every entry of each named effect the host asked for.
void run_fire_requests(EffectEngineFrame& frame, std::span<const std::uint16_t> requests);

}  // namespace brisklume
