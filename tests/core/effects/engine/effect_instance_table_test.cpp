/*
 * Tests a table that keeps the instances of effect entries in a flat array of floats, three to a
 * slot: start time, stop time and a tag for the place. A slot is named by the index of its first
 * float, so 0, 3 and 6 are neighbours. Starting an instance writes into the caller's floats, which
 * the tests also fill and read directly. The cases go from finding an entry's run of slots,
 * through its newest start and effective end, to joining, stopping and reusing instances.
 */
#include "effects/engine/effect_instance_table.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "core/effects/effect_set_builder.hpp"
#include "effects/effect_timing.hpp"
#include "effects/read/effect_place.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::kInf;
using testing::kNaN;
using testing::particle_entry;
using testing::particle_with_bound;

// One entry of a once lifetime whose particles live 1 s, with `slots` instances.
struct OneEntry {
  // Each float begins as NaN, which the table reads as a slot that never started. The single span
  // gives entry 0 all the slots, so 3 slots take 9 floats.
  explicit OneEntry(std::size_t slots,
                    EffectEntry entry = particle_entry(0, EmitterLifetimeOnce{0.5f}))
      : floats(3 * slots, kNaN) {
    set.particles.push_back(particle_with_bound(1.0f));
    set.emitters.push_back(entry);
    set.instance_layout = {{0, slots}};
  }
  // Tables made by separate calls work on the same floats, so a value written to `floats` between
  // calls is seen by the next table.
  EffectInstanceTable table() { return EffectInstanceTable(set, floats); }

  EffectSet set;
  std::vector<float> floats;
};

TEST(EffectInstanceTable, RunsFollowTheLayoutAndStopAtTheFloats) {
  EffectSet set;
  set.particles.push_back(particle_with_bound(1.0f));
  for (int i = 0; i < 3; ++i) set.emitters.push_back(particle_entry(0, EmitterLifetimeOnce{1.0f}));
  // Sixteen floats hold five whole slots and one float over. Entry 2's default run begins at 12,
  // where four floats are left, so one of its two slots fits. A span beginning at 15 has one float
  // left and gets none.
  std::vector<float> floats(16, kNaN);
  struct Case {
    std::vector<EffectInstanceSpan> layout;
    std::size_t entry;
    std::size_t first;
    std::size_t count;
  };
  const Case cases[] = {
      {{}, 1, 6, 2},                         // no layout: two slots at 6 x entry
      {{}, 2, 12, 1},                        // cut at the 16 floats
      {{{0, 1}, {3, 4}}, 1, 6, 2},           // a layout of another length counts as none
      {{{0, 1}, {3, 4}, {15, 2}}, 1, 3, 4},  // the layout
      {{{0, 1}, {3, 4}, {15, 2}}, 2, 15, 0},
      {{{0, 1}, {3, 4}, {16, 2}}, 2, 0, 0},  // starting past the floats: none
  };
  for (const Case& c : cases) {
    set.instance_layout = c.layout;
    const InstanceRun run = EffectInstanceTable(set, floats).run(c.entry);
    EXPECT_EQ(run.count, c.count) << c.layout.size() << " " << c.entry;
    // An empty run has no first slot, so the `first` given in the last two cases is not compared.
    if (run.count != 0) {
      EXPECT_EQ(run.first, c.first) << c.layout.size() << " " << c.entry;
    }
  }
}

TEST(EffectInstanceTable, TheNewestIsTheLastOfTheLatestStarts) {
  OneEntry one(3);
  EXPECT_EQ(one.table().newest(0), 0u);  // none started: the first slot
  one.floats[0] = 2.0f;
  one.floats[3] = 5.0f;
  one.floats[6] = 5.0f;
  EXPECT_EQ(one.table().newest(0), 6u);
  one.floats[6] = kInf;  // not finite: never started
  EXPECT_EQ(one.table().newest(0), 3u);

  // An entry with no slots has no index to return and nothing to reuse, so a start is refused.
  OneEntry none(0);
  EXPECT_EQ(none.table().newest(0), kNoInstance);
  EXPECT_FALSE(none.table().start(0, kEntryPlace, 1.0f).started);
}

TEST(EffectInstanceTable, EffectiveEndsByLifetimeAndStop) {
  struct Case {
    EffectEntry entry;
    float stop;
    float end;
  };
  const Case cases[] = {
      {particle_entry(0, EmitterLifetimeOnce{0.5f}), -kInf, 2.0f},  // a burst ends at its start
      {particle_entry(0, EmitterLifetimeOnce{0.5f}, SpawnMode::steady), -kInf, 2.5f},
      {particle_entry(0, EmitterLifetimeOnce{-1.0f}, SpawnMode::steady), -kInf, 2.0f},
      {particle_entry(0, EmitterLifetimeLooping{1.0f, 1.0f}), -kInf, kInf},
      {particle_entry(0, EmitterLifetimeLooping{1.0f, 1.0f}), 3.0f, 3.0f},  // stopped
      {particle_entry(0, EmitterLifetimeOnce{0.5f}, SpawnMode::steady), 2.25f, 2.25f},
  };
  for (const Case& c : cases) {
    OneEntry one(1, c.entry);
    // The instance starts at 2.0, and a stop of -kInf means it was never stopped. The steady entry
    // of 0.5 s ends at 2.5 unless the stop at 2.25 comes first. An active time of -1 counts as 0,
    // giving 2.0 and not 1.0.
    one.floats = {2.0f, c.stop, -kInf};
    EXPECT_EQ(one.table().effective_end(0, 0), c.end) << c.stop;
  }
}

// A fire within kSameStartSeconds of the newest start at the same place joins it; anywhere else
// it starts an instance and stops the running one.
TEST(EffectInstanceTable, AFireJoinsTheNewestStartOnlyWithinTheSameStartToleranceAtItsPlace) {
  const float tolerance = static_cast<float>(kSameStartSeconds);
  const std::uint32_t head = AnchorKey::attach_point(AttachSlot::head).word;
  const std::uint32_t tip = AnchorKey::model_locator(1).word;
  struct Case {
    std::uint32_t first_place;
    std::uint32_t second_place;
    float second_time;
    bool starts;
  };
  // Both edges of the tolerance are inclusive: a fire at exactly 1.0 + tolerance joins, and the
  // next float above it starts. Different places never join here, even at the same instant.
  const Case cases[] = {
      {kEntryPlace, kEntryPlace, 1.0f, false},
      {kEntryPlace, kEntryPlace, 1.0f + tolerance, false},
      {kEntryPlace, kEntryPlace, std::nextafter(1.0f + tolerance, 2.0f), true},
      {kEntryPlace, kEntryPlace, 1.0f - tolerance, false},
      {kEntryPlace, kEntryPlace, std::nextafter(1.0f - tolerance, 0.0f), true},
      {head, head, 1.0f + tolerance, false},
      {tip, tip, 1.0f, false},
      {head, tip, 1.0f, true},
      {kEntryPlace, head, 1.0f, true},
      {head, kEntryPlace, 1.0f, true},
  };
  for (const Case& c : cases) {
    OneEntry one(2);
    const EffectInstanceTable table = one.table();
    const StartedInstance first = table.start(0, c.first_place, 1.0f);
    ASSERT_TRUE(first.started);
    const StartedInstance second = table.start(0, c.second_place, c.second_time);
    EXPECT_EQ(second.started, c.starts) << c.first_place << " " << c.second_time;
    if (c.starts) {
      EXPECT_EQ(second.slot, 3u);
      // A fire from before the running start stops that instance at its own start of 1.0, so the
      // stop does not fall before the start.
      EXPECT_EQ(table.stop_time(0), std::fmax(c.second_time, 1.0f));
      EXPECT_EQ(table.start_time(3), c.second_time);
    } else {
      EXPECT_EQ(second.slot, 0u);
      EXPECT_EQ(table.stop_time(0), -kInf);
    }
  }
}

TEST(EffectInstanceTable, StartsTagTheirPlace) {
  struct Case {
    std::uint32_t place;
    float tag;
  };
  // The tag is stored relative to the start: an attach point lies below it and a model locator
  // above it, here 2.0 and 8.0. These small whole numbers are exact in a float, so the test can
  // compare for equality.
  const Case cases[] = {
      {kEntryPlace, -kInf},
      {AnchorKey::attach_point(AttachSlot::head).word, 5.0f - 1.0f - 2.0f},  // -1 - point 2
      {AnchorKey::model_locator(3).word, 5.0f + 3.0f},
  };
  for (const Case& c : cases) {
    OneEntry one(1);
    one.table().start(0, c.place, 5.0f);
    EXPECT_EQ(one.floats, (std::vector<float>{5.0f, -kInf, c.tag})) << c.place;
  }
}

TEST(EffectInstanceTable, AStartTakesAFreeSlotThenADeadOneThenTheOldest) {
  // Bursts whose particles live 1 s: an instance is dead 1 s after its start.
  OneEntry one(3);
  const EffectInstanceTable table = one.table();
  EXPECT_EQ(table.start(0, kEntryPlace, 1.0f).slot, 0u);
  EXPECT_EQ(table.start(0, kEntryPlace, 1.5f).slot, 3u);
  EXPECT_EQ(table.start(0, kEntryPlace, 1.75f).slot, 6u);
  // The burst's particles last until exactly 1.0 + 1.0, so an instance is already dead at that
  // moment, not only after it.
  EXPECT_EQ(table.start(0, kEntryPlace, 2.0f).slot, 0u);   // the one of 1.0 just died
  // The slots now hold starts of 2.0, 1.5 and 1.75, which die at 3.0, 2.5 and 2.75.
  EXPECT_EQ(table.start(0, kEntryPlace, 2.25f).slot, 3u);  // none died: the oldest, 1.5
  // Slot 3 was stopped at 1.75 by the next start. Reusing it must clear that stop, or the new
  // instance would not count as running.
  EXPECT_TRUE(table.running(3));
  EXPECT_FALSE(table.running(0));  // stopped by the start of 2.25
  EXPECT_EQ(table.stop_time(0), 2.25f);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
