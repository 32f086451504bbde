/*
 * Converts a time in seconds to milliseconds and from there to frames, and converts frames back to
 * row times. `quantise_trigger_time` keeps two counts: one from the quantised time, which feeds
 * the wrapped frame, cycle and loop frame, and one from the exact time. `trigger_start_value` is
 * the inverse step and relies on the milliseconds stored in the same clock.
 */
#include "nameplate/motion/clock.hpp"

#include <cmath>

#include "util/hash.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

// floor(seconds x 1000), saturated; 0 for a time that is not finite.
std::int64_t clock_milliseconds(double seconds) {
  if (!std::isfinite(seconds)) return 0;
  return saturate_cast<std::int64_t>(std::floor(seconds * 1000.0));
}

double clock_quantised_time(double time, std::uint32_t mode, std::uint32_t steps) {
  if (!std::isfinite(time)) return 0.0;
  if (mode == kClockExact) return time;
  // Time 1.3 with 4 steps gives floor(5.2) / 4 = 1.25. A step count of 0 falls through to the
  // standing time 0, which also avoids a division by zero.
  if (mode == kClockQuantised && steps > 0) return std::floor(time * steps) / steps;
  return 0.0;
}

// Frames below this give start value bounds, (frame + 1) x 1000 + fps - 1, below 2^32.
constexpr std::int64_t kShortStartValueFrames = 4000000;

}  // namespace

TriggerClock quantise_trigger_time(double time, std::uint32_t mode, std::uint32_t steps,
                                   std::uint8_t fps, std::uint16_t loop, std::uint8_t phase,
                                   std::uint64_t seed) {
  const std::uint8_t f = fps == 0 ? 1 : fps;
  const std::uint32_t l = loop == 0 ? 1 : loop;
  // Wrapping at a multiple of the loop keeps the loop unbroken: for a loop of 100 the wrap is
  // 8388600, so loop frame 99 is followed by 0 there too.
  const std::int64_t wrap = kTriggerFrameWrap - kTriggerFrameWrap % l;
  TriggerClock clock;
  clock.seed = seed;
  clock.loop = loop;
  clock.fps = f;
  clock.milliseconds = clock_milliseconds(time);
  clock.quantised_frames = floor_div(
      saturating_mul(clock_milliseconds(clock_quantised_time(time, mode, steps)), std::int64_t{f}),
      kTriggerMillisPerSecond);
  clock.frames =
      floor_div(saturating_mul(clock.milliseconds, std::int64_t{f}), kTriggerMillisPerSecond);
  clock.phase = phase != 0 ? static_cast<std::uint32_t>(seed % l) : 0;
  clock.frame = static_cast<std::uint32_t>(nonnegative_mod(clock.quantised_frames, wrap));
  clock.cycle = clock.frame / l;
  // The phase shifts only the loop frame: phase 30 and frame 90 in a loop of 100 give 20, while
  // `cycle` is still 0.
  clock.loop_frame = static_cast<std::uint16_t>((clock.phase + clock.frame) % l);
  return clock;
}

std::uint64_t wearer_trigger_seed(std::uint64_t wearer, std::uint64_t bundle_identity) {
  const std::uint64_t a = splitmix64_mix(wearer + kSplitMix64Gamma);
  const std::uint64_t b = splitmix64_mix(a ^ (bundle_identity + 2 * kSplitMix64Gamma));
  return splitmix64_mix(b ^ (3 * kSplitMix64Gamma));
}

TriggerClock wearer_trigger_clock(const NameplateBundle& bundle, std::uint64_t wearer, double time,
                                  std::uint32_t mode, std::uint32_t steps) {
  return quantise_trigger_time(time, mode, steps, bundle.fps, bundle.loop_frames,
                               static_cast<std::uint8_t>(bundle.phase),
                               wearer_trigger_seed(wearer, bundle.identity));
}

float trigger_start_value(const TriggerClock& clock, float row_clock, std::int64_t frame) {
  const std::int64_t fps = trigger_clock_fps(clock);
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  if (frame >= 0 && frame < kShortStartValueFrames) {
    // Both bounds fit in 32 bits, whose division is the quicker one; this runs for every start.
    const auto divisor = static_cast<std::uint32_t>(fps);
    const auto first = static_cast<std::uint32_t>(frame) * 1000u;
    lo = (first + divisor - 1) / divisor;
    hi = (first + 1000u + divisor - 1) / divisor;
  } else {
    // Rounding up finds the first millisecond of a frame. At 30 fps, frame 10 starts at 334 and
    // frame 11 at 367, so the middle is 350, and 350 x 30 / 1000 floors back to 10.
    lo = ceil_div(saturating_mul(frame, kTriggerMillisPerSecond), fps);
    hi = ceil_div(saturating_mul(saturating_add(frame, 1), kTriggerMillisPerSecond), fps);
  }
  const std::int64_t mid = lo + saturating_sub(hi, lo) / 2;
  // Subtracts as integers first, so the float only has to hold the distance from now, not a large
  // absolute time.
  const double offset = static_cast<double>(saturating_sub(mid, clock.milliseconds)) / 1000.0;
  return row_clock + static_cast<float>(offset);
}

}  // namespace brisklume
