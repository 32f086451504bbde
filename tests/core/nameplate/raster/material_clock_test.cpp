/*
 * Checks how material_pass_clock turns a pass's time into a frame, a step number and the steps per
 * loop, for clocks that wrap with the loop and for free-running ones.
 */
#include "nameplate/raster/material_clock.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

struct ClockCase {
  const char* name;
  // Replaces loop_frame as the time when free_running is set; the looping cases do not depend on
  // it.
  std::int64_t running;
  std::uint16_t loop_frame;
  std::uint16_t delay;
  std::uint16_t step;
  std::uint16_t loop;
  bool free_running;
  MaterialClock expected;  // frame_no, step_no, steps per loop, step
};

// The delay counts in steps: loop frame 1 less 4 x 2 is -7, which wraps to 113, and 113 / 2 gives
// step 56. A free-running clock does not wrap, so 3 - 8 stays -5 and its step rounds down to -3. A
// frame too large for 32 signed bits becomes 0, while the step number is judged separately.
TEST(MaterialClock, LoopingAndFreeRunningPasses) {
  const std::vector<ClockCase> cases = {
      {"looping, no delay", 1000, 10, 0, 2, 120, false, {10, 5, 60, 2}},
      {"mirrored twin runs delay x step behind", 1000, 10, 4, 2, 120, false, {2, 1, 60, 2}},
      {"behind the loop start wraps to its end", 1000, 1, 4, 2, 120, false, {113, 56, 60, 2}},
      {"step 0 counts as 1", 1000, 7, 0, 0, 120, false, {7, 7, 120, 1}},
      {"more steps than the loop: one step per loop", 1000, 7, 0, 200, 120, false, {7, 0, 1, 200}},
      {"free-running counts from the start", 1000, 10, 4, 2, 120, true, {992, 496, 60, 2}},
      {"free-running before the start floors", 3, 3, 4, 2, 120, true, {-5, -3, 60, 2}},
      {"free-running at 2^31 does not fit",
       std::int64_t{1} << 31,
       0,
       0,
       1,
       120,
       true,
       {0, 0, 120, 1}},
      {"free-running at 2^31 in steps of 2: the step fits",
       std::int64_t{1} << 31,
       0,
       0,
       2,
       120,
       true,
       {0, 1 << 30, 60, 2}},
  };
  for (const ClockCase& c : cases) {
    EXPECT_EQ(material_pass_clock(c.running, c.loop_frame, c.delay, c.step, c.loop, c.free_running),
              c.expected)
        << c.name;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
