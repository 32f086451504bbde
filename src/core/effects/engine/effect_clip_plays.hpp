#pragma once
// The engine's pass over the animations played for their own sake (clip plays, such as an
// emote's clip): each play fires the effect events between its previous and its current clock,
// loop after loop, the newest kMostClipPlayEvents of them at most. A play that is also listed as
// a run (linked) fires nothing after the cut-off its run left, and plays its sounds; one that is
// not only backdates the instances of named effects.
//
//   run_clip_runs(frame, triggers);            // leaves the run summaries
//   run_clip_plays(frame, triggers.clip_plays);
#include <span>

#include "effects/engine/effect_engine_frame.hpp"

namespace brisklume {

// The first kMostClipPlays clip plays, in order. Fires are collected.
void run_clip_plays(EffectEngineFrame& frame, std::span<const EffectClipPlay> plays);

}  // namespace brisklume
