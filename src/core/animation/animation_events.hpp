#pragma once
// Running the timeline scripts that the event windows of a tick cover.
//
//   tick_controllers(job, scratch);   // fills output.event_windows
//   step_animation_events({.animations = animations, .windows = output.event_windows,
//                          .envelopes = &envelopes, .warped_windows = warped_count,
//                          .previous_frame = previous_frame_time, .frame = frame_time},
//                         eval, scratch.collected_scripts);
//
// A window is one running animation's span of animation time (a, b]; the scripts inside it run
// in timeline order, across loops, the last kMaxScriptsPerWindow of them at most. With several
// windows the scripts of all are interleaved by where in its window each falls (optionally
// measured in the time of the wearer's speed envelopes), windows in list order on ties. Particle
// and sound events are not run here: the scene reads them from the same windows. Each script
// runs with its own 2000 steps on the caller's eval state. Up to kFixedCollectedScripts scripts
// of several windows are collected in a fixed area, more in the caller's scratch list: nothing
// allocates once that list has grown.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "animation/animation_sampling.hpp"
#include "animation/animation_timeline.hpp"
#include "molang/eval.hpp"
#include "molang/program.hpp"

namespace brisklume {

// Script events one window runs at most: the last ones of the span it covers.
inline constexpr std::uint64_t kMaxScriptsPerWindow = 64;
// Scripts of several windows collected without allocating.
inline constexpr std::size_t kFixedCollectedScripts = 16;

// One running animation's span of animation time whose events are still to be stepped.
struct AnimationEventWindow {
  std::uint32_t mode = 0;  // 1: the start is given (start, alternative); 0: from the frame times
  float start = 0.0f;      // -1: before the animation's first instant
  std::uint32_t use_alternative = 0;
  float alternative_start = 0.0f;
  std::uint32_t frame_based = 0;  // 1: follows the caller's frame times
  float offset = 0.0f;
  float entry_time = 0.0f;        // the state's entry time, for the end
  float entry_time_again = 0.0f;  // the same, for the start
  std::uint64_t animation = 0;    // index into the asset's animations
  AnimationDelays delays;
  float time = 0.0f;        // the end, in animation time
  float state_time = 0.0f;  // the state's time in state
  std::uint8_t marker = 0;  // 1 for windows of a state entry or of a controller started over
  std::uint8_t fresh = 0;   // the state had only just started
};

// A timeline script of one of several windows, waiting to run in the order of `progress`, the
// fraction of its window at which it falls; `order` keeps ties in the order of collection.
struct CollectedScript {
  float progress = 0.0f;
  const MolangProgram* program = nullptr;
  std::size_t order = 0;
};

struct EventWindowBounds {
  float start = 0.0f;
  float end = 0.0f;
};

// The span (start, end] of animation time that `window` covers for the caller's frame times
// (previous, current).
EventWindowBounds event_window_bounds(const AnimationEventWindow& window, float previous_frame,
                                      float frame);

// A cursor over the script events of `animation` in the window (start, end] of animation time
// (measured before the start delay of `delays`): the loops the window reaches, with events
// beyond the animation's length left out, and only the last kMaxScriptsPerWindow scripts
// yielded. `warp` measures their progress in the time of the wearer's speed envelopes over a
// frame of `frame_length` seconds; null for plain time. Walk it with events_between.
ScriptEventCursor timeline_script_cursor(const Animation& animation, float start, float end,
                                         AnimationDelays delays, const ReactionEnvelopes* warp,
                                         float frame_length);

// Runs the scripts of `animation` in (start, end] in timeline order.
void run_timeline_scripts(const Animation& animation, float start, float end,
                          AnimationDelays delays, MolangEvalState& eval);

// The event windows of one tick and the frame they were collected in.
struct AnimationEventStep {
  std::span<const Animation> animations;  // windows of animations past the list are passed over
  std::span<const AnimationEventWindow> windows;
  // The first `warped_windows` windows measure progress in the time of `envelopes` over the
  // frame; null envelopes measure every window in plain time.
  const ReactionEnvelopes* envelopes = nullptr;
  std::size_t warped_windows = 0;
  float previous_frame = 0.0f;  // the caller's frame times
  float frame = 0.0f;
};

// Runs the scripts of every window, in the order of their progress through their windows; a
// single window runs in timeline order. `scratch` holds the scripts beyond the fixed area; its
// contents are not kept.
void step_animation_events(const AnimationEventStep& step, MolangEvalState& eval,
                           std::vector<CollectedScript>& scratch);

}  // namespace brisklume
