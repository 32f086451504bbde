#include "effects/engine/trigger_guard_table.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "effects/effect_timing.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Ascending by (entry, key, sub), as the loader lays them out.
const std::vector<TriggerGuard> kGuards = {
    {5, 0, 0}, {5, 0, 3}, {64, 0, 1}, {kPlayGuardKeyFirst, 2, 0}, {kEmitterGuardKey, 2, 0}};

TEST(TriggerGuardTable, FindsAGuardOnlyByItsWholeKey) {
  std::vector<float> last(kGuards.size(), kNaN);
  const TriggerGuardTable table(kGuards, last);
  struct Case {
    std::size_t entry;
    std::uint32_t key;
    std::uint32_t sub;
    std::optional<std::size_t> found;
  };
  const Case cases[] = {
      {0, 5, 0, 0},
      {0, 5, 3, 1},
      {0, 64, 1, 2},
      {2, kPlayGuardKeyFirst, 0, 3},
      {2, kEmitterGuardKey, 0, 4},
      {0, 5, 1, std::nullopt},        // another sub
      {0, 6, 0, std::nullopt},        // another key
      {1, 5, 0, std::nullopt},        // another entry
      {0x10000, 5, 0, std::nullopt},  // past 16 bits: no guard's entry
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table.find(c.entry, c.key, c.sub), c.found)
        << c.entry << " " << c.key << " " << c.sub;
  }
  // Guards without a float of their own are never found.
  const TriggerGuardTable short_table(kGuards, std::span(last).first(2));
  EXPECT_EQ(short_table.find(0, 5, 3), std::optional<std::size_t>(1));
  EXPECT_EQ(short_table.find(0, 64, 1), std::nullopt);
}

// A guard refuses a fire less than its window from the last one it let through, before or
// after it; a refused fire leaves the last one as it was.
TEST(TriggerGuardTable, AdmitsOneFirePerWindow) {
  std::vector<float> last(kGuards.size(), kNaN);
  const TriggerGuardTable table(kGuards, last);
  const double window = kTriggerGuardSeconds;
  EXPECT_TRUE(table.admit(1, window, 1.0f));  // the first fire
  EXPECT_EQ(table.last_fire(1), 1.0f);
  EXPECT_FALSE(table.admit(1, window, std::nextafter(1.25f, 0.0f)));
  EXPECT_FALSE(table.admit(1, window, std::nextafter(0.75f, 1.0f)));
  EXPECT_EQ(table.last_fire(1), 1.0f);
  EXPECT_TRUE(table.admit(0, window, 1.1f));   // another guard
  EXPECT_TRUE(table.admit(1, window, 1.25f));  // exactly one window later
  EXPECT_EQ(table.last_fire(1), 1.25f);
  EXPECT_TRUE(table.admit(1, window, 1.0f));  // exactly one window earlier
  EXPECT_EQ(last[0], 1.1f);
  EXPECT_EQ(last[1], 1.0f);
  EXPECT_TRUE(std::isnan(last[2]));

  // A last fire that is not finite refuses nothing; a guard past the floats admits everything.
  last[2] = std::numeric_limits<float>::infinity();
  EXPECT_TRUE(table.admit(2, window, 1.0f));
  EXPECT_TRUE(table.admit(kGuards.size(), window, 1.0f));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
