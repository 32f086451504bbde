#pragma once
// The speed windows of one raster frame. The frame step moves a stored window per speed track
// on by one frame at a time; the raster keeps nothing between calls, so it rebuilds, for the
// frame it draws, the windows those updates would have reached from what the request says about
// the past: when each running one-shot started, when each signal was on and off, and whether it
// is held now.
//
//   const std::vector<PathSpeedState> states =
//       raster_speed_windows(bundle, layout, rects, history, gates, now, phase);
//   sum_walker_gaps(states, true, layer, motion, layer.step, t);   // per walker
//
// Frames are those of the raster clock plus the per-player phase. Path motions are planned
// afresh on every call: the frame step's path motion cache is not used.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/motion/animation_source.hpp"
#include "nameplate/motion/motion_gates.hpp"
#include "nameplate/motion/path_motion.hpp"
#include "nameplate/motion/speed_window.hpp"
#include "nameplate/place/body_rects.hpp"
#include "nameplate/place/plate_layout.hpp"

namespace brisklume {

// A signal that was on for `held` frames and went off `ago` frames before the frame drawn.
struct StoppedSignal {
  std::uint32_t held = 0;
  std::uint32_t ago = 0;
  std::uint32_t signal = 0;
};

// A one-shot already running for `age` frames.
struct RunningOneShot {
  std::uint32_t age = 0;
  std::uint32_t index = 0;
};

// What a raster request says about the past, with its event already added.
struct SpeedHistory {
  std::optional<std::uint32_t> held_age{};  // the age of held signals; none: held since 0
  std::span<const StoppedSignal> stopped{};
  std::span<const RunningOneShot> one_shots{};
  std::uint32_t frame = 0;  // the request's frame
  std::uint32_t held = 0;   // bit i: signal i is on
};

// What the window rules need besides the window: the layer's own motion and step, and where the
// window's speed profile comes from.
struct SpeedWindowContext {
  const NameplateBundle& bundle;
  const PathMotion& base;
  std::uint16_t layer_step = 1;
  AnimationSource source{};
  std::size_t layer = 0;
  bool start_based = false;  // a one-shot's profile runs from the window's start
};

// The path motion of sprite layer `layer` on this layout, or none for a layer without a path.
std::optional<PathMotion> layer_path_motion(const NameplateBundle& bundle,
                                            const PlateLayout& layout, const BodyRects& rects,
                                            std::size_t layer);

// The window after playing again from `b` at frame `c`: opened from the frame at which the
// walker has realigned behind `window` (or from b when that is later), or `window` unchanged
// when that frame is after c.
StoredSpeedWindow reopen_speed_window(const StoredSpeedWindow& window, std::int64_t b,
                                      std::int64_t c, const SpeedWindowContext& context);

// Moves `window` on for a source that plays from `b`, at frame `c`.
void play_speed_window(StoredSpeedWindow& window, std::int64_t b, std::int64_t c,
                       const SpeedWindowContext& context);

// The speed states of the frame `now` (the frame drawn plus `phase`); empty when the walkers
// gate is closed.
std::vector<PathSpeedState> raster_speed_windows(const NameplateBundle& bundle,
                                                 const PlateLayout& layout, const BodyRects& rects,
                                                 const SpeedHistory& history,
                                                 const MotionGates& gates, std::int64_t now,
                                                 std::int64_t phase);

}  // namespace brisklume
