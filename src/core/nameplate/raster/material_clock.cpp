/*
 * Turns a frame count, a layer step and a twin's delay into the frame and step numbers of one
 * material pass. The inputs are first made usable as divisors, then either wrapped into the loop
 * or left to run on.
 */
#include "nameplate/raster/material_clock.hpp"

#include <algorithm>
#include <limits>

#include "util/saturate.hpp"

namespace brisklume {

namespace {

std::int32_t material_clock_value(std::int64_t value) {
  const bool fits = value >= std::numeric_limits<std::int32_t>::min() &&
                    value <= std::numeric_limits<std::int32_t>::max();
  return fits ? static_cast<std::int32_t>(value) : 0;
}

}  // namespace

MaterialClock material_pass_clock(std::int64_t running_frame, std::uint16_t loop_frame,
                                  std::uint16_t delay, std::uint16_t layer_step,
                                  std::uint16_t loop_frames, bool free_running) {
  const std::int64_t step = std::max<std::int64_t>(layer_step, 1);
  const std::int64_t loop = std::max<std::int64_t>(loop_frames, 1);
  // A partial last step is not counted: 100 frames at step 3 give 33 steps, so frame 99, in step
  // 33, wraps to step 0.
  const std::int64_t spl = std::max<std::int64_t>(loop_frames / step, 1);
  const std::int64_t behind = saturating_mul(std::int64_t{delay}, step);
  MaterialClock clock;
  clock.steps_per_loop = static_cast<std::int32_t>(spl);
  clock.step = static_cast<std::int32_t>(step);
  if (free_running) {
    const std::int64_t t = saturating_sub(running_frame, behind);
    clock.frame_no = material_clock_value(t);
    clock.step_no = material_clock_value(floor_div(t, step));
  } else {
    // A delay can make this negative: frame 4 less 6 is -2, which wraps to frame 98 of 100.
    const std::int64_t t = std::int64_t{loop_frame} - behind;
    clock.frame_no = material_clock_value(nonnegative_mod(t, loop));
    clock.step_no = material_clock_value(nonnegative_mod(floor_div(t, step), spl));
  }
  return clock;
}

}  // namespace brisklume
