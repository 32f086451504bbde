#pragma once
// The engine's pass over the animations running on the wearer (clip runs): each run fires the
// particle and sound events of its timeline that fell due since the previous frame. A fresh run
// (the wearer's first frame, a restart, or a tracked run whose clip slot pair did not carry on
// from the previous frame) replays its recent past instead: events long enough ago only
// backdate instances that can still show, and past sounds are not played unless every past
// event replays.
//
//   run_clip_runs(frame, triggers);   // after the engine's own steps, before the clip plays
#include "effects/engine/effect_engine_frame.hpp"

namespace brisklume {

// The first kMostClipRuns clip runs, in order; with a linked clip play among the triggers, each
// run leaves a summary that the plays read. Fires are collected.
void run_clip_runs(EffectEngineFrame& frame, const EffectTriggers& triggers);

}  // namespace brisklume
