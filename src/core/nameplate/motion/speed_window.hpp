#pragma once
// Speed windows: while a speed track plays, a path layer's walkers move under the track's speed
// instead of their own; once it stops they drift back onto their own schedule instead of
// jumping. A window is kept per speed track and wearer as two floats (start, end) in frames of
// the nameplate clock and turned into layer steps with the layer's step s: frame f is step
// ceil(f / max(s, 1)). The gap of a window at a step is how far the walkers are ahead of (> 0) or
// behind (< 0) their own schedule, in 1/256 pixel; walker_frame adds it through its gap function.
//
//   update_speed_window(stored, playing, change_frame, now, motion, track_profile, layer.step);
//   const TrackGaps gaps{refs, stored_windows, slot.speed_profiles.entries, &motion, step};
//   walker_frame(path, motion, route, w, t, WalkerGap([&](std::int64_t s) {
//     return sum_track_gaps(gaps, s); }));
//
// Behind the window a walker that is ahead moves at half its own speed until it has given back
// the lead; one that is behind gains, per step, the larger of its own step and the window's last
// step less its own, until it has made up the deficit. Catching up is found within one period of
// the base profile after skipping whole periods, so however long ago a window closed the work
// stays bounded.
#include <cstdint>
#include <memory>
#include <span>

#include "nameplate/motion/path_motion.hpp"
#include "nameplate/motion/speed_profile.hpp"
#include "nameplate/motion/speed_profile_cache.hpp"

namespace brisklume {

struct SpeedWindow {
  bool closed = false;     // it has an end
  std::int64_t end = 0;    // frame; meaningful when closed
  std::int64_t start = 0;  // frame
  bool operator==(const SpeedWindow&) const = default;
};

// The stored form: none when start >= end, start is not finite or end is NaN, written (0, 0);
// open with a finite start and an infinite end; closed with both finite.
struct StoredSpeedWindow {
  float start = 0.0f;
  float end = 0.0f;
  bool operator==(const StoredSpeedWindow&) const = default;
};

bool stored_speed_window_valid(const StoredSpeedWindow& stored);
// Frames truncated, saturating (an open window's end is the largest value).
SpeedWindow speed_window_of(const StoredSpeedWindow& stored);

enum class DisplacementKind : std::uint8_t { none, ahead, behind };

struct Displacement {
  DisplacementKind kind = DisplacementKind::none;
  std::int64_t distance = 0;  // > 0 when not none
  std::int64_t kept = 0;      // behind: the window's distance over the span's last step
  bool operator==(const Displacement&) const = default;
};

// The window profile against the base over steps a..b; on a wrapping or bouncing path reduced
// into (-period / 2, period / 2] of the base's period.
Displacement path_displacement(const PathMotion& base, const SpeedProfile& window, std::int64_t a,
                               std::int64_t b);

struct WalkerStep {
  bool found = false;
  std::int64_t step = 0;
  bool operator==(const WalkerStep&) const = default;
};

// The first layer step at which a walker is back on its own schedule after a closed window.
WalkerStep find_walker_step(const PathMotion& base, const SpeedProfile& window_profile,
                            const SpeedWindow& window, std::uint16_t layer_step);

// The gap of one window at layer step t.
std::int64_t walker_gap(const PathMotion& base, const SpeedProfile& window_profile,
                        const SpeedWindow& window, std::uint16_t layer_step, std::int64_t t);

// A window of a speed track acting on a path layer, as the raster rebuilds it for one frame.
struct PathSpeedState {
  bool closed = false;
  std::int64_t end = 0;  // the largest value when open
  std::int64_t start = 0;
  std::shared_ptr<const SpeedProfile> profile{};
  std::uint8_t layer = 0;  // the layer index, capped at 255
};

// The raster's gap: the gaps of the states acting on `layer`; 0 unless walkers animate.
std::int64_t sum_walker_gaps(std::span<const PathSpeedState> states, bool animate_walkers,
                             std::size_t layer, const PathMotion& base, std::uint16_t layer_step,
                             std::int64_t t);

// A speed track of a path layer: its stored window and its profile in the slot's cache.
struct SpeedTrackRef {
  std::size_t window = 0;
  std::size_t profile = 0;
};

struct TrackGaps {
  std::span<const SpeedTrackRef> tracks{};
  std::span<const StoredSpeedWindow> windows{};  // the wearer's
  std::span<const SpeedProfileEntry> profiles{};
  const PathMotion* base = nullptr;
  std::uint16_t layer_step = 1;
};

// The frame step's gap: the gaps of the tracks whose window exists and is valid. A profile index
// past the profiles is a fault.
std::int64_t sum_track_gaps(const TrackGaps& gaps, std::int64_t t);

// Moves a stored window on by one frame: `playing` with the play's start frame b, or not with the
// frame b at which an open window closes; c is now.
void update_speed_window(StoredSpeedWindow& stored, bool playing, std::int64_t b, std::int64_t c,
                         const PathMotion& base, const SpeedProfile& window_profile,
                         std::uint16_t layer_step);

}  // namespace brisklume
