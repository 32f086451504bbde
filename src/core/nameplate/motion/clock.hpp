#pragma once
// The trigger clock: one wearer's view of a frame time in the bundle's own frames. Only the first
// conversion (seconds to milliseconds) touches floats; everything after it is integer, so equal
// times give equal frames everywhere. Times stored in a wearer's row (one-shot starts, tails) are
// kept as the middle of their frame, which reads back to that frame however the row clock moves.
//
//   const TriggerClock clock = wearer_trigger_clock(bundle, wearer, time, gates.clock_mode,
//                                                   gates.clock_steps);
//   const float start = trigger_start_value(clock, row.relative_time, clock.frames);
//   const std::int64_t age = trigger_elapsed_frames(clock, row.relative_time, start);  // 0
#include <cmath>
#include <cstdint>

#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/motion/motion_gates.hpp"
#include "util/saturate.hpp"

namespace brisklume {

// Clock frames wrap below this, at the largest multiple of the loop not above it.
inline constexpr std::uint32_t kTriggerFrameWrap = 0x7FFFFF;

struct TriggerClock {
  std::uint64_t seed = 0;
  std::uint32_t frame = 0;  // quantised frames wrapped into 0 .. M - 1
  std::uint32_t phase = 0;  // seed mod max(loop, 1) for a per-player phase, else 0
  std::uint32_t cycle = 0;  // whole loops in `frame`
  std::uint16_t loop_frame = 0;
  std::int64_t quantised_frames = 0;
  std::int64_t frames = 0;  // of the exact time
  std::int64_t milliseconds = 0;
  std::uint16_t loop = 0;  // as given, 0 kept
  std::uint8_t fps = 1;    // 0 replaced by 1
  bool operator==(const TriggerClock&) const = default;
};

// `mode` is kClockExact, kClockQuantised (floor(time x steps) / steps) or anything else for a
// plate standing still; `phase` not 0 shifts the loop frame by the seed.
TriggerClock quantise_trigger_time(double time, std::uint32_t mode, std::uint32_t steps,
                                   std::uint8_t fps, std::uint16_t loop, std::uint8_t phase,
                                   std::uint64_t seed);

// Three SplitMix64 finalisers over the wearer id and the bundle identity.
std::uint64_t wearer_trigger_seed(std::uint64_t wearer, std::uint64_t bundle_identity);

TriggerClock wearer_trigger_clock(const NameplateBundle& bundle, std::uint64_t wearer, double time,
                                  std::uint32_t mode, std::uint32_t steps);

inline constexpr std::int64_t kTriggerMillisPerSecond = 1000;

inline std::int64_t trigger_clock_fps(const TriggerClock& clock) {
  return clock.fps == 0 ? 1 : clock.fps;
}

// floor(seconds x 1000 + 0.5), saturated, NaN giving 0; runs for every one-shot slot every frame.
[[gnu::always_inline]] inline std::int64_t trigger_rounded_millis(float seconds) {
  return saturating_floor(static_cast<double>(seconds) * 1000.0 + 0.5);
}

// Offsets and clocks below this many milliseconds take the short way in trigger_start_frame:
// a double truncates them exactly, and their sums times any frame rate stay below 2^61.
inline constexpr std::int64_t kShortTriggerMillis = std::int64_t{1} << 52;
// A multiple of 1000 that lifts every product of the short way above 0, so that its floor
// division is an unsigned one, without the correction for negative quotients.
inline constexpr std::int64_t kTriggerFloorLift = kTriggerMillisPerSecond << 52;

// The frame in which a stored row time lies, `row_clock` being the row's time now; a time that is
// not finite counts as now. Inline: the one-shot rules ask it for every slot every frame, and
// their times are nearly always short enough to need no saturation (a start that is not finite
// gives an offset that is not either, and so takes the long way).
[[gnu::always_inline]] inline std::int64_t trigger_start_frame(const TriggerClock& clock,
                                                               float row_clock, float stored) {
  const double shifted = static_cast<double>(stored - row_clock) * 1000.0 + 0.5;
  const std::int64_t now = clock.milliseconds;
  if (std::fabs(shifted) < static_cast<double>(kShortTriggerMillis) && now < kShortTriggerMillis &&
      now > -kShortTriggerMillis) {
    auto whole = static_cast<std::int64_t>(shifted);
    whole -= static_cast<double>(whole) > shifted ? 1 : 0;
    const std::int64_t lifted = (now + whole) * trigger_clock_fps(clock) + kTriggerFloorLift;
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(lifted) /
                                     std::uint64_t{kTriggerMillisPerSecond}) -
           kTriggerFloorLift / kTriggerMillisPerSecond;
  }
  std::int64_t millis = now;
  if (std::isfinite(stored)) {
    millis = saturating_add(millis, trigger_rounded_millis(stored - row_clock));
  }
  return floor_div(saturating_mul(millis, trigger_clock_fps(clock)), kTriggerMillisPerSecond);
}

// clock.frames minus trigger_start_frame.
[[gnu::always_inline]] inline std::int64_t trigger_elapsed_frames(const TriggerClock& clock,
                                                                  float row_clock, float stored) {
  return saturating_sub(clock.frames, trigger_start_frame(clock, row_clock, stored));
}

// The row time of the middle of `frame`, the value a start in that frame is stored as.
float trigger_start_value(const TriggerClock& clock, float row_clock, std::int64_t frame);

}  // namespace brisklume
