#include "scene/effects/effect_windows.hpp"

namespace brisklume {
namespace {

const EffectTimeline* effect_timeline_of(const SlotEffectTimelines& timelines,
                                         std::uint64_t animation) {
  if (animation >= timelines.timelines.size() || timelines.has_effect_events[animation] == 0) {
    return nullptr;
  }
  return &timelines.timelines[animation];
}

// A run of `animation` at animation time `current`, `elapsed` real seconds after it started.
EffectClipRun timeline_run(const EffectTimeline& timeline, std::uint64_t animation,
                           AnimationDelays delays, float current, float elapsed) {
  EffectClipRun run;
  run.animation = &timeline;
  run.key = animation;
  run.start_offset = delays.start_delay;
  run.loop_delay = delays.loop_delay;
  run.current_time = current;
  run.elapsed = elapsed;
  return run;
}

// A play is told from another play of the same animation by its start, which the engine keeps
// from frame to frame. A warp that advanced the play in this frame gives the play time it had
// before, so that a faster or slower play passes each event once; a reaction's play goes through
// the guards the loader keyed by the reaction. Events a just-started play passed fire in full
// even when the engine has to replay them.
EffectClipRun play_window_run(const PlayWindow& played, const EffectTimeline& timeline) {
  EffectClipRun run =
      timeline_run(timeline, played.animation, played.delays, played.play_time, played.elapsed);
  if (played.kind == 1) {
    run.explicit_previous = 1;
    run.previous_time = played.warp_start;
  } else {
    run.track = 1;
  }
  run.guarded = played.from_rule != 0 ? 1 : 0;
  run.clip = played.rule;
  run.replay_all = played.just_started;
  run.restart = played.jumped;
  return run;
}

// A controller window spans the same animation time for the engine as for the timeline scripts
// (event_window_bounds): a given start, the state's clock against the engine's own frame times,
// or one frame step back from its end.
EffectClipRun controller_window_run(const AnimationEventWindow& window,
                                    const EffectTimeline& timeline) {
  EffectClipRun run =
      timeline_run(timeline, window.animation, window.delays, window.time, window.state_time);
  if (window.mode == 1 || window.use_alternative != 0) {
    run.explicit_previous = 1;
    run.previous_time = window.use_alternative == 1 ? window.alternative_start : window.start;
  } else if (window.frame_based == 1) {
    run.clock_relative = 1;
    run.clock_base = window.offset;
    run.clock_start_current = window.entry_time;
    run.clock_start_previous = window.entry_time_again;
  }
  run.replay_all = window.fresh;
  return run;
}

}  // namespace

void collect_effect_windows(const SlotAnimationState& animation,
                            const SlotEffectTimelines& timelines, EffectWindows& windows) {
  windows.count = 0;
  std::size_t plays = 0;
  for (const PlayWindow& played : animation.play_windows) {
    if (plays == kMostPlayWindows) break;
    if (const EffectTimeline* timeline = effect_timeline_of(timelines, played.animation)) {
      windows.all[windows.count++] = play_window_run(played, *timeline);
      ++plays;
    }
  }
  if (!animation.ticked_controllers) return;
  std::size_t ticked = 0;
  for (const AnimationEventWindow& window : animation.controller_output.event_windows) {
    if (ticked == kMostControllerWindows) break;
    if (const EffectTimeline* timeline = effect_timeline_of(timelines, window.animation)) {
      windows.all[windows.count++] = controller_window_run(window, *timeline);
      ++ticked;
    }
  }
}

}  // namespace brisklume
