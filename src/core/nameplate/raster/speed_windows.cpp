/*
 * Rebuilds the speed windows of one frame from a description of the past instead of from stored
 * state. Each animation source is turned into play intervals, which are sorted, joined if they
 * come from a signal, shifted by the phase and replayed into a single window. The replay drives
 * the same open, reopen and stop rules for every source, using the path motion of the first layer
 * whose speed the source changes. The finished window then yields one state for each moving layer
 * that has a profile from that source. The order matters: joining and replaying both rely on
 * sorted intervals.
 */
#include "nameplate/raster/speed_windows.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <variant>

#include "nameplate/format/layer_entry.hpp"
#include "nameplate/motion/speed_profile.hpp"
#include "nameplate/place/layer_route.hpp"
#include "nameplate/place/sprite_placement.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

constexpr float kSpeedWindowOpenEnd = std::numeric_limits<float>::infinity();

// A stretch in which a source plays: [start, end), or from start on.
struct PlayInterval {
  // The end has meaning only when has_end is set; an open interval carries a filler value there.
  std::int64_t start = 0;
  bool has_end = false;
  std::int64_t end = 0;
};

StoredSpeedWindow speed_window_stored(std::int64_t start, std::int64_t end) {
  return {static_cast<float>(start), static_cast<float>(end)};
}

StoredSpeedWindow speed_window_opened(std::int64_t start) {
  return {static_cast<float>(start), kSpeedWindowOpenEnd};
}

// The not-playing rule at frame n: a window that starts or ends after n is dropped; an open one
// closes at n.
void stop_speed_window(StoredSpeedWindow& window, std::int64_t n) {
  if (!stored_speed_window_valid(window)) return;
  const SpeedWindow view = speed_window_of(window);
  // An end equal to n passes this test, so stopping twice at the same frame leaves the window as
  // it was.
  if (view.start > n || (view.closed && view.end > n)) {
    window = {};
    return;
  }
  // A window open from 10 and stopped at 25 becomes 10 to 25; one already closed at 20 keeps its
  // 20.
  window = speed_window_stored(view.start, view.closed ? view.end : n);
}

// The source's first track aimed at a layer with a speed channel: its layer.
std::optional<std::size_t> speed_source_layer(const NameplateAnimation& animation) {
  for (const TargetTrack& track : animation.tracks) {
    if (track.target_kind == TrackTargetKind::layer && track.speed) return track.target_index;
  }
  return std::nullopt;
}

std::vector<PlayInterval> one_shot_intervals(const SpeedHistory& history, std::uint16_t index,
                                             std::uint16_t length) {
  std::vector<PlayInterval> intervals;
  // Widened to signed 64 bits before subtracting, so an age larger than the frame gives a negative
  // start instead of wrapping round.
  const std::int64_t f = history.frame;
  for (const RunningOneShot& shot : history.one_shots) {
    if (shot.index != index) continue;
    const std::int64_t start = f - shot.age;
    // At frame 100, a run of age 30 and length 50 covers 70 up to 120, so its end may still lie
    // ahead of the frame drawn.
    intervals.push_back({start, true, start + length});
  }
  return intervals;
}

std::vector<PlayInterval> signal_intervals(const SpeedHistory& history, std::uint8_t signal) {
  std::vector<PlayInterval> intervals;
  const std::int64_t f = history.frame;
  for (const StoppedSignal& stopped : history.stopped) {
    if (stopped.signal != signal) continue;
    // At frame 100, a signal held for 20 frames that went off 10 frames ago was on from 70 up to
    // 90.
    intervals.push_back({f - stopped.ago - stopped.held, true, f - stopped.ago});
  }
  if (signal < 32 && (history.held >> signal & 1u) != 0) {
    // A held signal has no end yet. Without a known age it counts as on since frame 0, before the
    // phase is added.
    intervals.push_back({history.held_age ? f - *history.held_age : 0, false, 0});
  }
  return intervals;
}

void sort_play_intervals(std::vector<PlayInterval>& intervals) {
  std::stable_sort(intervals.begin(), intervals.end(),
                   [](const PlayInterval& a, const PlayInterval& b) {
                     // On equal starts, open intervals come first, then the shorter closed ones.
                     // Two open ones compare equal without their ends being read, which keeps the
                     // ordering valid for the sort.
                     if (a.start != b.start) return a.start < b.start;
                     if (a.has_end != b.has_end) return !a.has_end;
                     return a.has_end && a.end < b.end;
                   });
}

// One signal is either on or off: entries of it that overlap or touch are one stretch of it
// being on, which the window must not close or restart within. (Runs of a one-shot are kept
// apart: a run that starts while another plays restarts the window.)
void join_signal_intervals(std::vector<PlayInterval>& intervals) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < intervals.size(); ++i) {
    if (kept > 0) {
      PlayInterval& last = intervals[kept - 1];
      // Needs intervals sorted by start. 10 to 20 and 20 to 30 become 10 to 30, while a start at
      // 21 would stay apart. An open interval swallows everything after it.
      if (!last.has_end || intervals[i].start <= last.end) {
        if (!intervals[i].has_end) last.has_end = false;
        last.end = std::max(last.end, intervals[i].end);
        continue;
      }
    }
    // kept never exceeds i, so compacting in place cannot overwrite an interval that is still to
    // be read.
    intervals[kept++] = intervals[i];
  }
  intervals.resize(kept);
}

// Replays the intervals, in order, up to `now` on a window that starts as none.
StoredSpeedWindow replay_play_intervals(const std::vector<PlayInterval>& intervals,
                                        std::int64_t now, const SpeedWindowContext& context) {
  StoredSpeedWindow window{};
  for (std::size_t i = 0; i < intervals.size(); ++i) {
    const PlayInterval& interval = intervals[i];
    // Starts are in order, so the first one in the future ends the replay.
    if (interval.start > now) break;
    const bool next_started = i + 1 < intervals.size() && intervals[i + 1].start <= now;
    // An interval is closed only if it ended by now and strictly before the next one began. When
    // it touches or overlaps the next, the later start takes over and the play rules decide how
    // the window restarts.
    const bool ends = interval.has_end && interval.end <= now &&
                      (!next_started || interval.end < intervals[i + 1].start);
    if (ends && interval.end <= interval.start) continue;
    play_speed_window(window, interval.start, interval.start, context);
    // Two calls stand in for a call per frame: one at the first frame played, one at the last.
    // With 10 to 40, 30 to 60 and now at 50, the first interval is played at 10 and 29, the second
    // at 30 and 50. The second call matters when the window could not yet reopen at the first
    // frame.
    const std::int64_t last = ends           ? interval.end - 1
                              : next_started ? intervals[i + 1].start - 1
                                             : now;
    if (last > interval.start) play_speed_window(window, interval.start, last, context);
    // Stops at the exclusive end, one frame after the last play: 10 to 40 is played at 39 and
    // closed at 40.
    if (ends) stop_speed_window(window, interval.end);
  }
  return window;
}

}  // namespace

std::optional<PathMotion> layer_path_motion(const NameplateBundle& bundle,
                                            const PlateLayout& layout, const BodyRects& rects,
                                            std::size_t layer) {
  if (layer >= bundle.layers.size()) return std::nullopt;
  const NameplateLayer& entry = bundle.layers[layer];
  const auto* sprite = std::get_if<SpriteLayer>(&entry.content);
  if (sprite == nullptr || !sprite->path) return std::nullopt;
  const SpriteSize size = sprite_frame_size(bundle, chosen_layer_sprite(entry, *sprite, layout));
  // A layer without an area of its own takes the text rectangle.
  const PlateRect& rect = layer < rects.area.size() ? rects.area[layer] : rects.text;
  const BodyLayer* body = nullptr;
  if (entry.of.kind == LayerTargetKind::body && entry.of.index < bundle.layers.size()) {
    // body stays null when the layer named is not a body layer, and the route is then planned
    // without one.
    body = std::get_if<BodyLayer>(&bundle.layers[entry.of.index].content);
  }
  const Route route =
      layer_route(*sprite->path, rect, layout, body, saturate_cast<std::uint16_t>(size.w),
                  saturate_cast<std::uint16_t>(size.h));
  return plan_path_motion(*sprite->path, route, steps_per_loop(bundle.loop_frames, entry.step));
}

StoredSpeedWindow reopen_speed_window(const StoredSpeedWindow& window, std::int64_t b,
                                      std::int64_t c, const SpeedWindowContext& context) {
  std::int64_t reopen = b;
  if (stored_speed_window_valid(window)) {
    const SpeedWindow view = speed_window_of(window);
    // A closed window cannot reopen before its own end, even if the source began playing earlier.
    if (view.closed) reopen = std::max(view.end, b);
    const std::optional<SpeedProfile> profile = source_speed_profile(
        context.bundle, context.source, context.layer, context.start_based, view.start);
    if (profile) {
      const WalkerStep realigned =
          find_walker_step(context.base, *profile, view, context.layer_step);
      if (realigned.found) {
        const std::int64_t step = std::max<std::int64_t>(context.layer_step, 1);
        // The step found is counted in layer steps, so it is multiplied back into frames: step 30
        // at 2 frames each is frame 60. A layer step of 0 counts as 1.
        reopen = std::max(reopen, saturating_mul(realigned.step, step));
      }
    }
  }
  // With a reopening frame of 60, a call at frame 55 returns the old window and a call at 60 opens
  // a new one there.
  return reopen > c ? window : speed_window_opened(reopen);
}

void play_speed_window(StoredSpeedWindow& window, std::int64_t b, std::int64_t c,
                       const SpeedWindowContext& context) {
  const SpeedWindow view = speed_window_of(window);
  // A window that is unset, or that starts or ends after c, tells nothing usable about frame c, so
  // it is replaced by a fresh one from b, or by none if b is still ahead.
  if (!stored_speed_window_valid(window) || view.start > c || (view.closed && view.end > c)) {
    window = b <= c ? speed_window_opened(b) : StoredSpeedWindow{};
  } else if (view.closed) {
    // The source plays again after a stop, or an earlier restart is still waiting for the walker
    // to realign.
    window = reopen_speed_window(window, b, c, context);
  } else if (b <= view.start) {
    // Still the same play. The start may be later than b when the window reopened late, hence the
    // comparison is not for equality.
    window = speed_window_opened(view.start);
  } else {
    // A new play began while the window was open. The old stretch is closed at b first; if
    // reopening has to wait, that closed window is what remains, and later calls try again from
    // it.
    window = reopen_speed_window(speed_window_stored(view.start, std::min(b, c)), b, c, context);
  }
}

std::vector<PathSpeedState> raster_speed_windows(const NameplateBundle& bundle,
                                                 const PlateLayout& layout, const BodyRects& rects,
                                                 const SpeedHistory& history,
                                                 const MotionGates& gates, std::int64_t now,
                                                 std::int64_t phase) {
  std::vector<PathSpeedState> states;
  if (!gates.walkers) return states;
  std::vector<std::optional<PathMotion>> motions;
  motions.reserve(bundle.layers.size());
  // Layers without a path get an empty entry, so that positions in motions stay equal to layer
  // indices.
  for (std::size_t i = 0; i < bundle.layers.size(); ++i) {
    motions.push_back(layer_path_motion(bundle, layout, rects, i));
  }
  const NameplateAnimations& animations = bundle.animations;
  for (const AnimationSource& source : collect_animation_refs(animations)) {
    const NameplateAnimation* animation = source_animation(animations, source);
    if (animation == nullptr) continue;
    const std::optional<std::size_t> layer = speed_source_layer(*animation);
    if (!layer || *layer >= motions.size() || !motions[*layer]) continue;
    const bool one_shot = source.kind == AnimationSourceKind::one_shot;
    std::vector<PlayInterval> intervals =
        one_shot ? one_shot_intervals(history, source.index, animation->length)
                 : signal_intervals(history, animations.reactions[source.index].signal);
    if (intervals.empty()) continue;
    sort_play_intervals(intervals);
    if (!one_shot) join_signal_intervals(intervals);
    for (PlayInterval& interval : intervals) {
      // Intervals were built on the request's clock, while now already includes the phase, so both
      // ends move before the replay.
      interval.start = saturating_add(interval.start, phase);
      interval.end = saturating_add(interval.end, phase);
    }
    // Holds references into bundle and motions; motions is complete by now and must not grow while
    // the context is in use.
    const SpeedWindowContext context{bundle, *motions[*layer], bundle.layers[*layer].step,
                                     source, *layer,           one_shot};
    const StoredSpeedWindow window = replay_play_intervals(intervals, now, context);
    if (!stored_speed_window_valid(window)) continue;
    const SpeedWindow view = speed_window_of(window);
    // The window's timing came from one layer, but every moving layer with a profile from this
    // source gets a state carrying that same window.
    for (std::size_t i = 0; i < motions.size(); ++i) {
      if (!motions[i]) continue;
      std::optional<SpeedProfile> profile =
          source_speed_profile(bundle, source, i, one_shot, view.start);
      if (!profile) continue;
      states.push_back({view.closed, view.end, view.start,
                        std::make_shared<const SpeedProfile>(std::move(*profile)),
                        static_cast<std::uint8_t>(std::min<std::size_t>(i, 255))});
    }
  }
  return states;
}

}  // namespace brisklume
