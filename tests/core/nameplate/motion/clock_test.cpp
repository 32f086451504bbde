#include "nameplate/motion/clock.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr double kClockNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kClockInf = std::numeric_limits<double>::infinity();
constexpr std::int64_t kClockMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kClockMin = std::numeric_limits<std::int64_t>::min();

struct QuantiseCase {
  double time;
  std::uint32_t mode;
  std::uint32_t steps;
  std::uint8_t fps;
  std::uint16_t loop;
  std::uint8_t phase;
  std::uint64_t seed;
  TriggerClock expected;  // seed, frame, phase, cycle, loop frame, quantised, frames, ms, loop, fps
};

TEST(TriggerClock, QuantisesTimesIntoFrames) {
  constexpr std::int64_t kTop = kClockMax / 1000;         // floor division of the saturated count
  constexpr std::int64_t kBottom = kClockMin / 1000 - 1;  // rounded down, not towards 0
  const QuantiseCase cases[] = {
      // fps 0 and loop 0 act as 1; loop stays 0.
      {2.5, kClockExact, 10, 0, 0, 1, 9, {9, 2, 0, 2, 0, 2, 2, 2500, 0, 1}},
      // Tenths of a second: 1.23 and 1.29 share their quantised frames, not their frames.
      {1.23, kClockQuantised, 10, 20, 60, 0, 0, {0, 24, 0, 0, 24, 24, 24, 1230, 60, 20}},
      {1.29, kClockQuantised, 10, 20, 60, 0, 0, {0, 24, 0, 0, 24, 24, 25, 1290, 60, 20}},
      {1.29, kClockQuantised, 0, 20, 60, 0, 0, {0, 0, 0, 0, 0, 0, 25, 1290, 60, 20}},
      {1.29, kClockStill, 10, 20, 60, 0, 0, {0, 0, 0, 0, 0, 0, 25, 1290, 60, 20}},
      {kClockNaN, kClockExact, 10, 20, 60, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 60, 20}},
      {kClockInf, kClockExact, 10, 20, 60, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 60, 20}},
      {-kClockInf, kClockQuantised, 10, 20, 60, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 60, 20}},
      {0.049, kClockExact, 10, 20, 60, 0, 0, {0, 0, 0, 0, 0, 0, 0, 49, 60, 20}},
      {0.05, kClockExact, 10, 20, 60, 0, 0, {0, 1, 0, 0, 1, 1, 1, 50, 60, 20}},
      // A negative count wraps up to the largest multiple of 60 below 2^23.
      {-0.01, kClockExact, 10, 20, 60, 0, 0, {0, 8388599, 0, 139809, 59, -1, -1, -10, 60, 20}},
      // The phase shifts the loop frame only: 1000 mod 60 = 40.
      {1.0, kClockExact, 10, 20, 60, 1, 1000, {1000, 20, 40, 0, 0, 20, 20, 1000, 60, 20}},
      {1.0, kClockExact, 10, 20, 60, 0, 1000, {1000, 20, 0, 0, 20, 20, 20, 1000, 60, 20}},
      // Huge times saturate the milliseconds; the product by fps saturates before the division.
      {1e300,
       kClockExact,
       10,
       24,
       24,
       0,
       0,
       {0, 2961175, 0, 123382, 7, kTop, kTop, kClockMax, 24, 24}},
      {-1e300,
       kClockExact,
       10,
       24,
       24,
       0,
       0,
       {0, 5427424, 0, 226142, 16, kBottom, kBottom, kClockMin, 24, 24}},
      // 1e300 times 2^32 - 1 steps overflows to infinity: quantised time 0.
      {1e300,
       kClockQuantised,
       0xFFFFFFFF,
       24,
       24,
       0,
       0,
       {0, 0, 0, 0, 0, 0, kTop, kClockMax, 24, 24}},
  };
  for (const QuantiseCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "time " << c.time << " mode " << c.mode << " steps "
                                      << c.steps << " fps " << int{c.fps});
    EXPECT_EQ(quantise_trigger_time(c.time, c.mode, c.steps, c.fps, c.loop, c.phase, c.seed),
              c.expected);
  }
}

TEST(TriggerClock, WearerSeedMatchesJavaSplittableRandomChains) {
  // seed = b of wearer then identity, each a SplittableRandom(x).nextLong(), recorded with a JDK:
  // a = new SplittableRandom(wearer).nextLong(); b = new SplittableRandom((a ^ (identity + 2g)) -
  // g).nextLong(); seed = new SplittableRandom((b ^ 3g) - g).nextLong().
  struct SeedCase {
    std::uint64_t wearer;
    std::uint64_t identity;
    std::uint64_t seed;
  };
  const SeedCase cases[] = {
      {0x0000000000000000ULL, 0x0000000000000000ULL, 0x1E35CDB4BF4F6F16ULL},
      {0x0000000000000001ULL, 0x0123456789ABCDEFULL, 0x7582A9D84F7DC39BULL},
      {0xFFFFFFFFFFFFFFFFULL, 0x000000000000002AULL, 0xCA9315D4C8C12889ULL},
      {0x00FF00FF00FF00FFULL, 0xFFFFFFFFFFFFFFF9ULL, 0x93F8E93A560B3E71ULL},
  };
  for (const SeedCase& c : cases) {
    EXPECT_EQ(wearer_trigger_seed(c.wearer, c.identity), c.seed) << c.wearer;
  }
}

TEST(TriggerClock, PerPlayerPhaseMovesTheLoopFrameNotTheCycle) {
  NameplateBundle bundle;
  bundle.fps = 20;
  bundle.loop_frames = 60;
  bundle.identity = 0x0123456789ABCDEFULL;
  bundle.phase = PlatePhase::per_player;
  const TriggerClock first = wearer_trigger_clock(bundle, 1, 12.34, kClockExact, 10);
  EXPECT_EQ(first.seed, 0x7582A9D84F7DC39BULL);
  EXPECT_EQ(first.phase, 0x7582A9D84F7DC39BULL % 60);
  bool loop_frames_differ = false;
  for (std::uint64_t wearer = 2; wearer < 10; ++wearer) {
    const TriggerClock other = wearer_trigger_clock(bundle, wearer, 12.34, kClockExact, 10);
    EXPECT_EQ(other.cycle, first.cycle);
    loop_frames_differ = loop_frames_differ || other.loop_frame != first.loop_frame;
  }
  EXPECT_TRUE(loop_frames_differ);

  bundle.phase = PlatePhase::global;
  EXPECT_EQ(wearer_trigger_clock(bundle, 1, 12.34, kClockExact, 10).phase, 0u);
  EXPECT_EQ(wearer_trigger_clock(bundle, 7, 12.34, kClockExact, 10).phase, 0u);
}

TEST(TriggerClock, StoredStartsReadBackToTheirFrame) {
  for (const std::uint8_t fps : {std::uint8_t{7}, std::uint8_t{24}}) {
    for (std::int64_t frame = 0; frame <= 2000; ++frame) {
      // Started at the frame's last millisecond, on a row whose origin lies 3 s before 0.
      const std::int64_t last_ms = ((frame + 1) * 1000 + fps - 1) / fps - 1;
      const double then = static_cast<double>(last_ms) / 1000.0;
      const TriggerClock started = quantise_trigger_time(then, kClockExact, 10, fps, 60, 0, 0);
      ASSERT_EQ(started.frames, frame);
      const float stored = trigger_start_value(started, static_cast<float>(then + 3.0), frame);
      const double later = then + 37.25;
      const TriggerClock now = quantise_trigger_time(later, kClockExact, 10, fps, 60, 0, 0);
      ASSERT_EQ(trigger_start_frame(now, static_cast<float>(later + 3.0), stored), frame)
          << "fps " << int{fps};
    }
  }
}

TEST(TriggerClock, StartsThatAreNotFiniteCountAsNow) {
  const TriggerClock clock = quantise_trigger_time(5.0, kClockExact, 10, 20, 60, 0, 0);
  for (const float stored :
       {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_EQ(trigger_elapsed_frames(clock, 1.0f, stored), 0);
  }
  EXPECT_EQ(trigger_elapsed_frames(clock, 1.0f, 0.5f), 10);
  // A start far in the future saturates instead of overflowing.
  EXPECT_LT(trigger_elapsed_frames(clock, -3e38f, 3e38f), 0);
}

TEST(TriggerClock, RoundsStoredOffsetsHalfUpToMilliseconds) {
  constexpr float kFloatInf = std::numeric_limits<float>::infinity();
  const struct {
    float seconds;
    std::int64_t millis;
  } cases[] = {
      {0.0f, 0},
      {-0.0f, 0},
      {0.0025f, 2},    // 2.99999994
      {-0.0015f, -2},  // -1.00000001: truncation alone would give -1
      {-0.0006f, -1},  // -0.10000003: truncation alone would give 0
      {-0.25f, -250},  // -249.5 exactly
      {-7.3f, -7300},
      {0.0015f, 2},                    // 2.00000001
      {4.0e15f, 3999999947964416000},  // whole already, still truncated
      {-4.0e15f, -3999999947964416000},
      {1.0e17f, kClockMax},
      {-1.0e17f, kClockMin},
      {kFloatInf, kClockMax},
      {-kFloatInf, kClockMin},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trigger_rounded_millis(c.seconds), c.millis) << c.seconds;
  }
}

TEST(TriggerClock, StartFramesAgreeOnBothSidesOfTheShortWay) {
  // Clocks and offsets below 2^52 ms take a short way without saturation; the frames must not
  // change where it ends, for negative times (floor, not truncation) or at the largest products.
  constexpr std::int64_t kShortest = std::int64_t{1} << 52;
  const struct {
    std::int64_t millis;
    std::uint8_t fps;
    float row_clock;
    float stored;
    std::int64_t frame;
  } cases[] = {
      {-10, 20, 0.0f, 0.0f, -1},
      {-10, 20, 0.0f, -0.04f, -1},
      {-10, 20, 0.0f, -0.041f, -2},
      {kShortest - 1, 24, 0.0f, -0.001f, 108086391056891},
      {kShortest, 24, 0.0f, -0.001f, 108086391056891},
      {-(kShortest - 1), 255, 0.0f, 0.0f, -1148417904979477},
      {-kShortest, 255, 0.0f, 0.0f, -1148417904979477},
      {5000, 24, 1.0f, 4.5e12f, 108000001917048},
      {5000, 24, 1.0f, -4.5e12f, -108000001916808},
      {5000, 24, 1.0f, 1.0e13f, 239999995871352},
      {kShortest - 1, 255, 0.0f, 4.5e12f, 2295917925346836},
      {-(kShortest - 1), 255, 0.0f, -4.5e12f, -2295917925346837},
  };
  for (const auto& c : cases) {
    TriggerClock clock;
    clock.milliseconds = c.millis;
    clock.fps = c.fps;
    EXPECT_EQ(trigger_start_frame(clock, c.row_clock, c.stored), c.frame)
        << c.millis << " ms, " << c.stored;
  }
}

TEST(TriggerClock, StartValuesSitInTheMiddleOfTheirFrameAtAnyFrame) {
  // The middle millisecond of the frame, 3 ms past the clock's: small frames take 32-bit
  // division, large and negative ones the 64-bit way, and both must find the same middle.
  const struct {
    std::uint8_t fps;
    std::int64_t frame;
    std::int64_t millis;  // the clock's
    float value;
  } cases[] = {
      {7, -1, -145, 0.074f},
      {7, 0, -3, 0.074f},
      {7, 3999999, 571428426, 0.074f},
      {7, 4000000, 571428569, 0.074f},
      {255, -1, -6, 0.004f},
      {255, 0, -3, 0.005f},
      {255, 3999999, 15686268, 0.005f},
      {255, 4000000, 15686272, 0.005f},
  };
  for (const auto& c : cases) {
    TriggerClock clock;
    clock.milliseconds = c.millis;
    clock.fps = c.fps;
    EXPECT_EQ(trigger_start_value(clock, 0.0f, c.frame), c.value)
        << "frame " << c.frame << " at fps " << int{c.fps};
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
