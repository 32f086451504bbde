/*
 * Checks how an update turns the host's raw signals, the overrides and the event bits into a row's
 * signal block: cleaned channel values, the times at which on/off channels last changed, and the
 * state of the combat window and of a jump. The WearerSignals fixture drives one wearer through a
 * series of clock times and reads the block back. Results build on earlier updates, as an edge or
 * a rising is_hurt is found by comparing with the values the row already holds, so the steps in
 * the tables must run in order.
 */
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <variant>

#include <gtest/gtest.h>

#include "wearer/record_store.hpp"
#include "wearer/signals.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::size_t kSneaking = 0;
constexpr std::size_t kGroundSpeed = 17;
// Event bits are combined with | into the last argument of an update.
constexpr std::uint32_t kHit = 0x1;
constexpr std::uint32_t kSecondHit = 0x2;
constexpr std::uint32_t kReset = 0x8;
constexpr std::uint32_t kJump = 0x40;

using Signals = std::array<float, kOwnerQueryCount>;

// Channels not named are 0, so leaving a channel out of the next update switches it off.
Signals with(std::initializer_list<std::pair<std::size_t, float>> set) {
  Signals signals{};
  for (const auto& [channel, value] : set) signals[channel] = value;
  return signals;
}

// One wearer whose row was made at clock 0, so that row times read as clock times.
class WearerSignals : public ::testing::Test {
 protected:
  // The clock is set before the first update because a row takes its base time from the store.
  // std::get throws if the registration was refused, which fails the test at once.
  WearerSignals() {
    table_ = std::get<WearerTableId>(register_wearer_table(store_, {}));
    advance_wearer_tables(store_, 0.0);
    update(0.0, {}, 0);
  }

  // Sets the clock first, since update_wearer_signals takes its time from the store. The reference
  // returned points into the store's row, not into the local view. Steps must stay under 30
  // seconds apart, or the row expires and starts afresh.
  const SignalBlock& update(double t, const Signals& signals, std::uint32_t events) {
    advance_wearer_tables(store_, t);
    std::optional<WearerRowView> row =
        update_wearer_signals(store_, table_, kWearer, signals, events);
    if (!row) throw std::logic_error("no row");
    return row->row->signals;
  }
  // Takes a channel number and adds the offset of the values in the block, whereas element takes a
  // raw index, which suits edge times and the combat and jump fields.
  float value(std::size_t channel) {
    return find_wearer_row(store_, table_, kWearer)->row->signals[kSignalValuesStart + channel];
  }
  float element(std::size_t index) {
    return find_wearer_row(store_, table_, kWearer)->row->signals[index];
  }

  static constexpr std::uint64_t kWearer = 77;
  WearerRecordStore store_;
  WearerTableId table_;
};

TEST(SignalOverrides, SetClearAndRemoveRecords) {
  WearerRecordStore store;
  EXPECT_FALSE(set_signal_override(store, 1, 23, 1.0f));
  // NaN means "no override", so clearing a channel of a wearer without a record succeeds and makes
  // no record. Channel 23 above is refused, while 22 is accepted further down.
  EXPECT_TRUE(set_signal_override(store, 1, 3, kNaN));
  EXPECT_TRUE(store.overrides.records().empty());

  EXPECT_TRUE(set_signal_override(store, 1, 3, 1.0f));
  EXPECT_TRUE(set_signal_override(store, 1, 3, kNaN));
  EXPECT_TRUE(store.overrides.records().empty());

  EXPECT_TRUE(set_signal_override(store, 1, 3, 1.0f));
  EXPECT_TRUE(set_signal_override(store, 1, 5, 0.25f));
  EXPECT_TRUE(set_signal_override(store, 2, 22, -4.0f));
  // An override of 0 is a real one: only NaN counts as unset, so this record exists and is the one
  // moved below.
  EXPECT_TRUE(set_signal_override(store, 3, 0, 0.0f));
  // Channel 5 is still set, so the record of wearer 1 has to stay with only channel 3 cleared.
  EXPECT_TRUE(set_signal_override(store, 1, 3, kNaN));
  const SignalOverrides* first = store.overrides.find(1);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(std::isnan(first->values[3]));
  EXPECT_EQ(first->values[5], 0.25f);
  EXPECT_EQ(store.overrides.find(2)->values[22], -4.0f);

  // Clearing the last channel of the first record puts the last record in its place.
  EXPECT_TRUE(set_signal_override(store, 1, 5, kNaN));
  ASSERT_EQ(store.overrides.records().size(), 2u);
  EXPECT_EQ(store.overrides.records()[0].target, 3u);
  EXPECT_EQ(store.overrides.records()[1].target, 2u);
  EXPECT_EQ(store.overrides.find(3), &store.overrides.records()[0]);
  EXPECT_EQ(store.overrides.find(1), nullptr);
}

TEST_F(WearerSignals, ValuesAreCleanedByTheirKind) {
  struct Case {
    std::size_t channel;
    float given, read;
  };
  // On/off channels become 1 from 0.5 upwards and 0 below, so infinity reads 1 and NaN 0. Number
  // channels pass finite values through, negative ones included, and turn anything else into 0.
  const Case cases[] = {
      {kSneaking, 0.2f, 0.0f},    {kSneaking, 0.5f, 1.0f},    {kSneaking, kNaN, 0.0f},
      {kSneaking, kInf, 1.0f},    {kSneaking, -kInf, 0.0f},   {kSneaking, 3.0f, 1.0f},
      {kGroundSpeed, kInf, 0.0f}, {kGroundSpeed, kNaN, 0.0f}, {kGroundSpeed, -3.5f, -3.5f},
      {22, -kInf, 0.0f},          {21, 0.49f, 0.0f},
  };
  double t = 1.0;
  for (const Case& c : cases) {
    update(t, with({{c.channel, c.given}}), 0);
    EXPECT_EQ(value(c.channel), c.read) << "channel " << c.channel << " given " << c.given;
    t += 1.0;
  }
  // Overrides are cleaned the same way and win over the host's value.
  set_signal_override(store_, kWearer, kSneaking, 0.2f);
  update(t, with({{kSneaking, 1.0f}}), 0);
  EXPECT_EQ(value(kSneaking), 0.0f);
  set_signal_override(store_, kWearer, kSneaking, 0.5f);
  update(t + 1, with({{kSneaking, 0.0f}}), 0);
  EXPECT_EQ(value(kSneaking), 1.0f);
  // A non-finite override still wins: the channel reads 0, not the host's 2.
  set_signal_override(store_, kWearer, kGroundSpeed, kInf);
  update(t + 2, with({{kGroundSpeed, 2.0f}}), 0);
  EXPECT_EQ(value(kGroundSpeed), 0.0f);
}

TEST_F(WearerSignals, EdgeTimesFollowChangesOfOnOffChannels) {
  update(1.0, with({{kSneaking, 1.0f}, {kGroundSpeed, 4.0f}, {21, 1.0f}}), 0);
  update(2.0, with({{kSneaking, 1.0f}, {kGroundSpeed, 5.0f}, {21, 1.0f}}), 0);
  // Ground speed changes in each update but is no on/off channel, so it leaves no edge time. Edge
  // slot 17 shares its index yet belongs to channel 21, which rose at 1 and then held.
  const SignalBlock& block = update(3.0, with({{kGroundSpeed, 6.0f}, {21, 1.0f}}), 0);
  EXPECT_EQ(block[0], 3.0f);   // sneaking rose at 1 and fell at 3
  EXPECT_EQ(block[17], 1.0f);  // is_in_ocean uses the last edge slot
  for (std::size_t slot = 1; slot < 17; ++slot) EXPECT_EQ(block[slot], 0.0f) << slot;
  EXPECT_EQ(block[kSignalValuesStart + kGroundSpeed], 6.0f);
}

TEST_F(WearerSignals, HitsOpenATenSecondCombatWindow) {
  struct Step {
    double t;
    std::uint32_t events;
    float hurt;
    float in_combat, edge;
  };
  // The hit at 18 alone would close the window at 28. The rise of is_hurt at 20 moves the end to
  // 30, so combat still holds at 29, and the edge stays at 18 because combat never went off in
  // between.
  const Step steps[] = {
      {5.0, kHit, 0.0f, 1.0f, 5.0f},
      {14.9, 0, 0.0f, 1.0f, 5.0f},
      {17.0, 0, 0.0f, 0.0f, 15.0f},  // ran out at 15 although the update came later
      {18.0, kSecondHit, 0.0f, 1.0f, 18.0f},
      {20.0, 0, 1.0f, 1.0f, 18.0f},  // rising is_hurt is a hit: the window now ends at 30
      {29.0, 0, 1.0f, 1.0f, 18.0f},
      {30.0, 0, 1.0f, 0.0f, 30.0f},  // holding is_hurt does not keep it open
      {31.0, 0, 1.0f, 0.0f, 30.0f},
      {32.0, 0, 0.0f, 0.0f, 30.0f},
      {33.0, 0, 1.0f, 1.0f, 33.0f},
      {34.0, kReset, 1.0f, 0.0f, 34.0f},
      {35.0, kHit | kReset, 0.0f, 0.0f, 34.0f},  // a reset closes even a new window
  };
  for (const Step& step : steps) {
    const SignalBlock& block = update(step.t, with({{kChannelIsHurt, step.hurt}}), step.events);
    EXPECT_EQ(block[kSignalValuesStart + kChannelIsInCombat], step.in_combat) << step.t;
    EXPECT_EQ(block[kChannelIsInCombat], step.edge) << step.t;
  }
  // NaN in the combat start means that no window is open.
  EXPECT_TRUE(std::isnan(element(kSignalCombatStart)));
}

TEST_F(WearerSignals, CombatIgnoresTheHostAndObeysAnOverride) {
  update(1.0, with({{kChannelIsInCombat, 1.0f}}), 0);
  EXPECT_EQ(value(kChannelIsInCombat), 0.0f);
  set_signal_override(store_, kWearer, kChannelIsInCombat, 1.0f);
  update(2.0, {}, 0);
  EXPECT_EQ(value(kChannelIsInCombat), 1.0f);
  EXPECT_EQ(element(kChannelIsInCombat), 2.0f);
  // The window still runs underneath the override.
  update(3.0, {}, kHit);
  EXPECT_EQ(element(kSignalCombatStart), 3.0f);
  // The hit at 3 opened a window up to 13, so removing the override at 4 leaves combat on and
  // makes no edge. It ends at 13 exactly.
  set_signal_override(store_, kWearer, kChannelIsInCombat, kNaN);
  update(4.0, {}, 0);
  EXPECT_EQ(value(kChannelIsInCombat), 1.0f);
  update(13.0, {}, 0);
  EXPECT_EQ(value(kChannelIsInCombat), 0.0f);
  EXPECT_EQ(element(kChannelIsInCombat), 13.0f);
}

TEST_F(WearerSignals, JumpsRunFromTheEventUntilLandingOrABlock) {
  const Signals ground = with({{kChannelIsOnGround, 1.0f}});
  const Signals air = {};
  struct Step {
    double t;
    Signals signals;
    std::uint32_t events;
    float start, change;  // NaN start: not jumping
  };
  // A landing 0.05 seconds after the jump is ignored, as the wearer still reads as on the ground,
  // and one after 0.25 counts. A blocked jump at 2.0 changes nothing, so change stays at 1.25; a
  // reset ends a jump even 0.01 seconds after it began.
  const Step steps[] = {
      {1.0, ground, kJump, 1.0f, 1.0f},
      {1.05, ground, 0, 1.0f, 1.0f},  // too early to land
      {1.25, ground, 0, kNaN, 1.25f},
      {2.0, with({{kChannelIsRiding, 1.0f}}), kJump, kNaN, 1.25f},
      {3.0, air, kJump, 3.0f, 3.0f},
      {3.5, air, kJump, 3.5f, 3.0f},  // a second jump moves the start only
      {3.7, air, 0, 3.5f, 3.0f},
      {3.8, with({{kChannelIsInWater, 1.0f}}), 0, kNaN, 3.8f},
      {4.0, air, kJump, 4.0f, 4.0f},
      {4.5, with({{kChannelIsFlying, 1.0f}}), kJump, kNaN, 4.5f},
      {5.0, air, kJump, 5.0f, 5.0f},
      {5.01, air, kReset, kNaN, 5.01f},
      {6.0, air, kJump, 6.0f, 6.0f},
      {7.0, with({{kChannelIsGliding, 1.0f}}), 0, kNaN, 7.0f},
  };
  for (const Step& step : steps) {
    const SignalBlock& block = update(step.t, step.signals, step.events);
    // NaN equals nothing, itself included, so "not jumping" needs its own check.
    if (std::isnan(step.start)) {
      EXPECT_TRUE(std::isnan(block[kSignalJumpStart])) << step.t;
    } else {
      EXPECT_EQ(block[kSignalJumpStart], step.start) << step.t;
    }
    EXPECT_EQ(block[kSignalJumpChange], step.change) << step.t;
  }
}

TEST_F(WearerSignals, AClockResetClosesCombatAndJumpsAndRestartsEdges) {
  update(10.0, with({{kSneaking, 1.0f}, {kGroundSpeed, 3.0f}, {kChannelIsHurt, 1.0f}}), kJump);
  EXPECT_EQ(value(kChannelIsInCombat), 1.0f);
  advance_wearer_tables(store_, 4.0);
  // Read through a lookup, because another update would already write new values over what the
  // reset left.
  const SignalBlock& block = find_wearer_row(store_, table_, kWearer)->row->signals;
  for (std::size_t slot = 0; slot < kSignalEdgeSlots; ++slot) EXPECT_EQ(block[slot], 0.0f);
  EXPECT_EQ(block[kSignalValuesStart + kSneaking], 1.0f);
  EXPECT_EQ(block[kSignalValuesStart + kGroundSpeed], 3.0f);
  EXPECT_EQ(block[kSignalValuesStart + kChannelIsHurt], 1.0f);
  EXPECT_EQ(block[kSignalValuesStart + kChannelIsInCombat], 0.0f);
  EXPECT_TRUE(std::isnan(block[kSignalCombatStart]));
  EXPECT_TRUE(std::isnan(block[kSignalJumpStart]));
  EXPECT_EQ(block[kSignalJumpChange], 0.0f);
  // is_hurt held through the reset is no new hit.
  update(5.0, with({{kSneaking, 1.0f}, {kChannelIsHurt, 1.0f}}), 0);
  EXPECT_EQ(value(kChannelIsInCombat), 0.0f);
}

// Both a released table and an index that was never handed out give an empty result, even with a
// hit among the events.
TEST(WearerSignalsUpdate, AStaleTableTouchesNothing) {
  WearerRecordStore store;
  const WearerTableId table = std::get<WearerTableId>(register_wearer_table(store, {}));
  release_wearer_table(store, table);
  EXPECT_FALSE(update_wearer_signals(store, table, 1, Signals{}, kHit));
  EXPECT_FALSE(update_wearer_signals(store, WearerTableId{4, 0}, 1, Signals{}, 0));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
