/*
 * Exercises the store that keeps one row of state per wearer and table, along with its index from
 * wearer id to row and its list of seed pairs. A typical test registers a table, sets the clock
 * with advance_wearer_tables, makes or refreshes rows through touch, then checks them through the
 * returned view, find_wearer_row or the store's own vectors. The clock call is what expires and
 * resets rows, so its order relative to touch decides what a row holds. scribble and
 * expect_creation_values work as a pair: marks left by the first show up in the second if a row
 * was not initialised again. Random sequences start from fixed seeds, so a failure repeats.
 */
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <variant>

#include <gtest/gtest.h>

#include "util/hash.hpp"
#include "wearer/record_store.hpp"
#include "wearer/signals.hpp"
#include "wearer/wearer_index.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr float kMinusInf = -std::numeric_limits<float>::infinity();
// Value initialised, so every channel is 0 and an update with it turns no on/off channel on.
constexpr std::array<float, kOwnerQueryCount> kNoSignals{};

// Every section of a row present, so that a cut at the wrong place shows.
constexpr WearerRecordCounts kFullCounts{.variables = 3,
                                         .controller_slots = 2,
                                         .one_shots = 2,
                                         .effect_timers = 1,
                                         .time_slots = 2,
                                         .value_slots = 2,
                                         .flag_bits = 40,
                                         .effect_slots = 2,
                                         .ring_points = 1,
                                         .effect_block_a = 2,
                                         .effect_block_b = 1};

// ADD_FAILURE records the failure without returning, which the ASSERT macros cannot do in a
// function that returns a value. After a refused registration the caller goes on with a default
// id.
WearerTableId registered(WearerRecordStore& store, const WearerRecordCounts& counts = {}) {
  const WearerTableRegistration result = register_wearer_table(store, counts);
  const auto* id = std::get_if<WearerTableId>(&result);
  if (id == nullptr) {
    ADD_FAILURE() << "table not registered";
    return {};
  }
  return *id;
}

// Updates with zero signals and no events, at whatever time the last advance_wearer_tables call
// left in the store. The result is empty when the table id is stale or unknown.
std::optional<WearerRowView> touch(WearerRecordStore& store, WearerTableId table,
                                   std::uint64_t wearer) {
  return update_wearer_signals(store, table, wearer, kNoSignals, 0);
}

// NaN never equals itself, so two NaNs are matched explicitly; infinities of the same sign compare
// equal as usual. An empty span passes, which is why the callers that care check sizes first.
bool all_equal(std::span<const float> values, float expected) {
  for (float v : values) {
    if (!(v == expected || (std::isnan(v) && std::isnan(expected)))) return false;
  }
  return true;
}

// Holds only for rows of a table registered with kFullCounts, since the sizes are written out for
// those counts. Sizes come first because the value checks below would accept an empty section.
void expect_creation_values(const WearerRowView& row) {
  EXPECT_EQ(row.variables.size(), 3u);
  EXPECT_EQ(row.controller_slots.size(), 2u);
  EXPECT_EQ(row.controller_slot_times.size(), 2u);
  EXPECT_EQ(row.one_shot_ids.size(), 2u);
  EXPECT_EQ(row.one_shot_times.size(), 2u);
  EXPECT_EQ(row.effect_timers.size(), 6u);
  EXPECT_EQ(row.timer_block.size(), 13u);
  EXPECT_EQ(row.time_slots.size(), 2u);
  EXPECT_EQ(row.value_slots.size(), 2u);
  // The first 40 floats are the 2 effect slots at 20 floats each; the other 6 follow them.
  EXPECT_EQ(row.effect_area.size(), 40u + 3u + 2u + 1u);
  // 40 flag bits need two 32-bit words: one word holds 32 and the remaining 8 spill into a second.
  EXPECT_EQ(row.flag_bits.size(), 2u);
  EXPECT_TRUE(all_equal(row.variables, 0.0f));
  EXPECT_TRUE(all_equal(row.controller_slot_times, 0.0f));
  EXPECT_TRUE(all_equal(row.one_shot_times, 0.0f));
  EXPECT_TRUE(all_equal(row.effect_timers, 0.0f));
  EXPECT_TRUE(all_equal(row.timer_block.first(12), std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(row.timer_block[12], kMinusInf);
  EXPECT_TRUE(all_equal(row.time_slots, kMinusInf));
  EXPECT_TRUE(all_equal(row.value_slots, 0.0f));
  // Within each 20-float slot, elements 1, 2, 7 and 12 are times and start at minus infinity.
  // Index 27 gives 27 % 20 = 7, a time; index 41 gives 1 but lies past the 40 slot floats, so it
  // must be 0.
  for (std::size_t i = 0; i < row.effect_area.size(); ++i) {
    const std::size_t element = i % 20;
    const bool header_time =
        i < 40 && (element == 1 || element == 2 || element == 7 || element == 12);
    EXPECT_EQ(row.effect_area[i], header_time ? kMinusInf : 0.0f) << "effect float " << i;
  }
  for (std::uint32_t word : row.controller_slots) EXPECT_EQ(word, 0u);
  for (std::uint32_t word : row.one_shot_ids) EXPECT_EQ(word, kNoOneShot);
  for (std::uint32_t word : row.flag_bits) EXPECT_EQ(word, 0u);
  EXPECT_EQ(row.row->owner_word, 0u);
  EXPECT_EQ(row.row->owner_byte, 0u);
  EXPECT_EQ(row.row->owner_time, kMinusInf);
  EXPECT_EQ(row.effect_slot_count, 2u);
}

// Writes a recognisable value into every float and word of a row.
void scribble(const WearerRowView& row) {
  // The sections are spans, so copying one into the loop variable still writes through to the
  // store, even from a const view. The signal block and the row's own clock fields are not written
  // here.
  for (auto section :
       {row.variables, row.controller_slot_times, row.one_shot_times, row.effect_timers,
        row.timer_block, row.time_slots, row.value_slots, row.effect_area}) {
    for (float& v : section) v = 7.0f;
  }
  for (auto section : {row.controller_slots, row.one_shot_ids, row.flag_bits}) {
    for (std::uint32_t& w : section) w = 7;
  }
  for (WearerChannelEntry& entry : row.channel_entries) entry = {7.0f, 7.0f, 7.0f};
  row.row->owner_word = 7;
  row.row->owner_byte = 7;
  row.row->owner_time = 7.0f;
}

// An id is an entry index plus a generation. Releasing a table raises the generation of its entry,
// so an id handed out earlier no longer matches even after the entry is used again.
TEST(WearerRecordStore, TableIdsGoStaleWhenReleasedAndEntriesAreReused) {
  WearerRecordStore store;
  const WearerTableId t0 = registered(store);
  const WearerTableId t1 = registered(store);
  const WearerTableId t2 = registered(store);
  EXPECT_EQ(t0, (WearerTableId{0, 0}));
  EXPECT_EQ(t1, (WearerTableId{1, 0}));
  EXPECT_EQ(t2, (WearerTableId{2, 0}));
  ASSERT_TRUE(touch(store, t1, 42));

  release_wearer_table(store, t1);
  release_wearer_table(store, t1);  // stale now: nothing happens
  // Had the second release counted too, the generation would be 2 and the reused id below would be
  // {1, 2}.
  EXPECT_EQ(store.generations[1], 1u);
  EXPECT_FALSE(touch(store, t1, 42));

  const WearerTableId reused = registered(store);
  EXPECT_EQ(reused, (WearerTableId{1, 1}));
  // The old id stays stale although its entry holds a table again.
  EXPECT_FALSE(find_wearer_row(store, t1, 42));
  EXPECT_FALSE(touch(store, t1, 42));
  // A write through the stale id must not reach the table that now lives in entry 1, so its count
  // stays 0.
  set_wearer_channel_count(store, t1, 5);
  EXPECT_EQ(store.tables[1]->channel_entries_per_row, 0u);
  // Wearer 42 had a row in the released table; the table that took over the entry must start
  // without it. Index 9 on the next line lies beyond the three entries and has to be turned down
  // rather than read.
  EXPECT_FALSE(find_wearer_row(store, reused, 42));
  EXPECT_FALSE(find_wearer_row(store, WearerTableId{9, 0}, 42));

  // The error carries the kind, the requested count 9 and the limit 8. A refusal uses up no entry:
  // the list keeps its three, and the next registration gets index 3 with generation 0.
  const WearerTableRegistration refused = register_wearer_table(store, {.one_shots = 9});
  ASSERT_TRUE(std::holds_alternative<WearerLayoutError>(refused));
  EXPECT_EQ(std::get<WearerLayoutError>(refused),
            (WearerLayoutError{WearerLayoutErrorKind::too_many_one_shots, 9, 8}));
  EXPECT_EQ(store.tables.size(), 3u);
  EXPECT_EQ(registered(store), (WearerTableId{3, 0}));
}

TEST(WearerRecordStore, NewAndReusedRowsStartFromTheirCreationValues) {
  WearerRecordStore store;
  // A clock other than 0 makes base_time and first_seen distinguishable from fields that were
  // merely zeroed.
  advance_wearer_tables(store, 100.0);
  const WearerTableId table = registered(store, kFullCounts);
  set_wearer_channel_count(store, table, 2);

  std::optional<WearerRowView> row = touch(store, table, 5);
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->created);
  EXPECT_TRUE(row->fresh);
  EXPECT_EQ(row->wearer_id, 5u);
  EXPECT_EQ(row->base_time, 100.0);
  EXPECT_EQ(row->first_seen, 100.0);
  EXPECT_EQ(row->relative_time, 0.0f);
  EXPECT_EQ(row->rebase_amount, 0.0f);
  EXPECT_EQ(row->channel_entries.size(), 2u);
  expect_creation_values(*row);
  // Leaves 7 throughout the row, so that anything the later reuse fails to initialise stands out.
  scribble(*row);

  advance_wearer_tables(store, 101.0);
  row = touch(store, table, 5);
  ASSERT_TRUE(row);
  EXPECT_FALSE(row->created);
  EXPECT_FALSE(row->fresh);
  // Relative time is the clock minus the row's base: 101 - 100 = 1. The 7 still in the variables
  // shows that an update of a known wearer keeps the row's state.
  EXPECT_EQ(row->relative_time, 1.0f);
  EXPECT_EQ(row->variables[0], 7.0f);

  // A second wearer gets the next row; the first one's row, once released, goes to a third.
  ASSERT_TRUE(touch(store, table, 6));
  EXPECT_TRUE(forget_wearer_rows(store, 5));
  EXPECT_FALSE(find_wearer_row(store, table, 5));
  row = touch(store, table, 8);
  ASSERT_TRUE(row);
  // Wearer 5 had the first row and wearer 6 the second, so the freed first row must go to wearer 8
  // instead of a third one being added.
  EXPECT_EQ(row->row, &store.tables[table.index]->rows[0]);
  EXPECT_TRUE(row->created);
  EXPECT_EQ(row->wearer_id, 8u);
  EXPECT_EQ(row->first_seen, 101.0);
  expect_creation_values(*row);
  // Channel entries are the owner's to rebuild: a reused row keeps them.
  EXPECT_EQ(row->channel_entries[1], (WearerChannelEntry{7.0f, 7.0f, 7.0f}));

  const std::optional<WearerRowView> found = find_wearer_row(store, table, 8);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->row, row->row);
  // created and fresh describe what an update did, so a plain lookup right after it reports
  // neither.
  EXPECT_FALSE(found->created);
  EXPECT_FALSE(found->fresh);
}

// Updates try the row that followed the last one in the previous walk before the index: over
// walks in changing orders, with rows released, reused and expired, every update must still land
// on the row the index holds for its wearer, or make one when there is none.
TEST(WearerRecordStore, UpdatesInChangingOrdersFindTheIndexedRow) {
  WearerRecordStore store;
  // Two tables are updated in turn for each wearer, so a walk in one table is constantly
  // interrupted by the other and their walk positions must not mix.
  const std::array<WearerTableId, 2> tables = {registered(store), registered(store)};
  std::vector<std::uint64_t> order;
  for (std::uint64_t w = 1; w <= 12; ++w) order.push_back(w);
  std::uint64_t state = 77;
  double now = 0.0;
  for (int frame = 0; frame < 400; ++frame) {
    // 31 seconds exceeds the 30 a row lives without an update, so such a frame starts with no live
    // rows. The usual step of 0.5 keeps rows alive from frame to frame.
    now += splitmix64_next(state) % 16 == 0 ? 31.0 : 0.5;  // now and then every row expires
    advance_wearer_tables(store, now);
    // Mostly the last frame's order, with a swap, a wearer forgotten or one from a larger pool.
    const std::uint64_t change = splitmix64_next(state) % 4;
    const std::size_t a = splitmix64_next(state) % order.size();
    const std::size_t b = splitmix64_next(state) % order.size();
    if (change == 0) std::swap(order[a], order[b]);
    // The wearer stays in the order, so the same frame updates it again and has to make a new row
    // for it.
    if (change == 1) forget_wearer_rows(store, order[a]);
    // Ids come from 1 to 20 while the order holds 12, so the new id may already be listed. The
    // second update in the frame must then find the row that the first one made.
    if (change == 2) order[a] = 1 + splitmix64_next(state) % 20;
    for (const std::uint64_t wearer : order) {
      for (const WearerTableId table : tables) {
        // The lookup beforehand is the reference: it makes no row itself, so whether it found one
        // decides if the update has to create one and which row it must return.
        const std::optional<WearerRowView> before = find_wearer_row(store, table, wearer);
        const std::optional<WearerRowView> updated = touch(store, table, wearer);
        ASSERT_TRUE(updated);
        ASSERT_EQ(updated->created, !before) << "frame " << frame << ", wearer " << wearer;
        if (before) {
          ASSERT_EQ(updated->row, before->row) << "frame " << frame << ", wearer " << wearer;
        }
        EXPECT_EQ(updated->wearer_id, wearer);
        // Looking the wearer up again proves that the index agrees with the row the update chose,
        // including a row made just now.
        const std::optional<WearerRowView> after = find_wearer_row(store, table, wearer);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->row, updated->row);
      }
    }
  }
}

TEST(WearerRecordStore, RowsExpireAfterThirtySecondsWithoutAnUpdate) {
  WearerRecordStore store;
  const WearerTableId table = registered(store);
  advance_wearer_tables(store, 0.0);
  touch(store, table, 1);
  touch(store, table, 2);
  // Wearer 1 was last updated at 0 and wearer 2 now at 20, so they are due to expire at 30 and 50.
  advance_wearer_tables(store, 20.0);
  touch(store, table, 2);

  struct Step {
    double time;
    bool went_back;
    bool first_live, second_live;
  };
  // A row goes once its age reaches 30, not only beyond it: 29.9 keeps wearer 1 and 30.0 drops it.
  // Non-finite clocks are ignored, so infinity expires nothing, and repeating 49.9 is not going
  // back.
  const Step steps[] = {
      {29.9, false, true, true},
      {std::numeric_limits<double>::quiet_NaN(), false, true, true},
      {std::numeric_limits<double>::infinity(), false, true, true},
      {30.0, false, false, true},
      {49.9, false, false, true},
      {49.9, false, false, true},
      {50.0, false, false, false},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(advance_wearer_tables(store, step.time), step.went_back) << step.time;
    // Lookups do not count as updates. If they did, the ones at 49.9 would carry wearer 2 past 50.
    EXPECT_EQ(find_wearer_row(store, table, 1).has_value(), step.first_live) << step.time;
    EXPECT_EQ(find_wearer_row(store, table, 2).has_value(), step.second_live) << step.time;
  }
  // The infinite clock left no trace in the store's time. Both expired rows wait in the free list
  // for reuse.
  EXPECT_EQ(store.time, 50.0);
  EXPECT_EQ(store.tables[0]->free_rows.size(), 2u);
}

TEST(WearerRecordStore, RowsMadeBeforeTheFirstClockStillExpire) {
  WearerRecordStore store;
  const WearerTableId table = registered(store);
  touch(store, table, 1);  // at the store's time 0, before any clock
  // The first clock never goes back, so the row is not reset; it is then seen far earlier.
  EXPECT_FALSE(advance_wearer_tables(store, -1000.0));
  touch(store, table, 1);
  EXPECT_FALSE(advance_wearer_tables(store, -970.5));
  EXPECT_TRUE(find_wearer_row(store, table, 1));
  EXPECT_FALSE(advance_wearer_tables(store, -970.0));
  EXPECT_FALSE(find_wearer_row(store, table, 1));
}

TEST(WearerRecordStore, NonFiniteClocksChangeNothing) {
  WearerRecordStore store;
  for (double t :
       {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(advance_wearer_tables(store, t));
    // has_time must stay false, or the first finite clock, -500, would be compared with an earlier
    // time and could count as going back.
    EXPECT_FALSE(store.has_time);
  }
  // The first finite clock never counts as going back, whatever its value; the same time again
  // is not going back either.
  EXPECT_FALSE(advance_wearer_tables(store, -500.0));
  EXPECT_TRUE(store.has_time);
  EXPECT_FALSE(advance_wearer_tables(store, -500.0));
  EXPECT_TRUE(advance_wearer_tables(store, -501.0));
}

// Three kinds of row meet the reset: a released one in the first table, a live scribbled one
// beside it, and a live one in another table. Only the live ones may change.
TEST(WearerRecordStore, AClockGoingBackResetsEveryLiveRow) {
  WearerRecordStore store;
  const WearerTableId table = registered(store, kFullCounts);
  const WearerTableId other = registered(store);
  advance_wearer_tables(store, 50.0);
  std::optional<WearerRowView> row = touch(store, table, 3);
  ASSERT_TRUE(row);
  scribble(*row);
  row = touch(store, table, 4);
  scribble(*row);
  EXPECT_TRUE(forget_wearer_rows(store, 3));
  advance_wearer_tables(store, 60.0);
  touch(store, other, 4);

  EXPECT_TRUE(advance_wearer_tables(store, 10.0));
  // The released row is left as it was.
  EXPECT_EQ(store.tables[0]->rows[0].base_time, 50.0);
  EXPECT_FALSE(store.tables[0]->rows[0].fresh);
  row = find_wearer_row(store, table, 4);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->base_time, 10.0);
  EXPECT_EQ(row->first_seen, 10.0);
  // The last update must move to the new clock as well. Left at its old 50, the row would not
  // expire until 80 instead of 40.
  EXPECT_EQ(row->row->last_seen, 10.0);
  EXPECT_EQ(row->row->owner_word, 0u);
  EXPECT_EQ(row->row->owner_byte, 7u);
  EXPECT_EQ(row->row->owner_time, kMinusInf);
  // Times restart, state that is not a time stays.
  EXPECT_TRUE(all_equal(row->variables, 7.0f));
  // Zero is the new base time, so slot times restart there, while the controller slots themselves
  // keep their 7. One-shots lose their ids along with their times.
  EXPECT_TRUE(all_equal(row->controller_slot_times, 0.0f));
  EXPECT_TRUE(all_equal(row->one_shot_times, 0.0f));
  EXPECT_TRUE(all_equal(row->effect_timers, 7.0f));
  EXPECT_TRUE(all_equal(row->timer_block.first(12), 7.0f));
  EXPECT_EQ(row->timer_block[12], kMinusInf);
  EXPECT_TRUE(all_equal(row->time_slots, kMinusInf));
  EXPECT_TRUE(all_equal(row->value_slots, 7.0f));
  // Effect slots go back to their creation values as a whole, not just in their four times; the
  // floats after them stay. A rebase, by contrast, shifts only those four.
  for (std::size_t i = 0; i < 40; ++i) {
    const std::size_t e = i % 20;
    EXPECT_EQ(row->effect_area[i], (e == 1 || e == 2 || e == 7 || e == 12) ? kMinusInf : 0.0f);
  }
  EXPECT_TRUE(all_equal(row->effect_area.subspan(40), 7.0f));
  for (std::uint32_t word : row->controller_slots) EXPECT_EQ(word, 7u);
  for (std::uint32_t word : row->one_shot_ids) EXPECT_EQ(word, kNoOneShot);
  for (std::uint32_t word : row->flag_bits) EXPECT_EQ(word, 7u);

  // Every live row reports fresh once, then no more.
  for (WearerTableId id : {table, other}) {
    row = touch(store, id, 4);
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->created);
    EXPECT_TRUE(row->fresh);
    // The first update after the reset used up the flag, so an immediate second one must report
    // false.
    EXPECT_FALSE(touch(store, id, 4)->fresh);
  }
}

// A row's times are floats relative to its base. When the relative time reaches 4096, the base
// moves up by 4096 and the stored times move down by as much. Below 4096, neighbouring floats are
// at most 1/4096 apart, so the relative time keeps its resolution however long the row lives.
TEST(WearerRecordStore, LongRunsRebaseTimesInSteps) {
  WearerRecordStore store;
  const WearerTableId table = registered(store, {.variables = 1,
                                                 .controller_slots = 1,
                                                 .one_shots = 1,
                                                 .effect_timers = 1,
                                                 .time_slots = 1,
                                                 .value_slots = 1,
                                                 .effect_slots = 1});
  // Starting at 5 keeps the row's base apart from zero, so a rebase that worked on the absolute
  // clock would show.
  advance_wearer_tables(store, 5.0);
  std::optional<WearerRowView> row = touch(store, table, 1);
  ASSERT_TRUE(row);
  // Every float of the row holds 4000; only the times among them move.
  scribble(*row);
  for (auto section :
       {row->variables, row->controller_slot_times, row->one_shot_times, row->effect_timers,
        row->timer_block, row->time_slots, row->value_slots, row->effect_area}) {
    for (float& v : section) v = 4000.0f;
  }
  row->row->owner_time = 4000.0f;
  int rebases = 0;
  // One update a second keeps the row from expiring and hits both multiples of 4096 exactly, so
  // the relative time is 0 on the updates that rebase.
  for (int second = 1; second <= 10000; ++second) {
    advance_wearer_tables(store, 5.0 + second);
    row = touch(store, table, 1);
    ASSERT_TRUE(row);
    ASSERT_LT(row->relative_time, 4096.0f);
    if (row->rebase_amount != 0.0f) {
      EXPECT_EQ(row->rebase_amount, 4096.0f);
      EXPECT_EQ(row->relative_time, 0.0f) << "at " << second;
      ++rebases;
    }
    if (second == 4096) {
      // The times moved with the base; the other values stayed.
      constexpr float kMoved = 4000.0f - 4096.0f;
      EXPECT_EQ(row->variables[0], 4000.0f);
      EXPECT_EQ(row->controller_slot_times[0], kMoved);
      EXPECT_EQ(row->one_shot_times[0], kMoved);
      EXPECT_TRUE(all_equal(row->effect_timers, 4000.0f));
      EXPECT_TRUE(all_equal(row->timer_block.first(12), 4000.0f));
      EXPECT_EQ(row->timer_block[12], kMoved);
      EXPECT_EQ(row->time_slots[0], kMoved);
      EXPECT_EQ(row->value_slots[0], 4000.0f);
      for (std::size_t i = 0; i < 20; ++i) {
        const bool time = i == 1 || i == 2 || i == 7 || i == 12;
        EXPECT_EQ(row->effect_area[i], time ? kMoved : 4000.0f) << i;
      }
      EXPECT_EQ(row->row->owner_time, kMoved);
      // The signal block was not overwritten, so its edge time and jump change still held 0 and
      // become 0 - 4096. The combat start is NaN for "no window", and subtracting from NaN leaves
      // it NaN.
      EXPECT_EQ(row->row->signals[0], -4096.0f);
      EXPECT_EQ(row->row->signals[kSignalJumpChange], -4096.0f);
      EXPECT_TRUE(std::isnan(row->row->signals[kSignalCombatStart]));
    }
  }
  EXPECT_EQ(rebases, 2);
  // Two rebases in 10000 seconds put the base at 5 + 8192 = 8197, and the last clock 10005 leaves
  // 1808 as relative time. first_seen is an absolute time and does not move.
  EXPECT_EQ(row->base_time, 8192.0 + 5.0);
  EXPECT_EQ(row->first_seen, 5.0);
  EXPECT_EQ(row->relative_time, 10000.0f - 8192.0f);
}

TEST(WearerRecordStore, ChannelCountsStayWithinTheRecordBudget) {
  WearerRecordStore store;
  // 232 + 4 * 500 = 2232 bytes before channels: room for 27 entries.
  const WearerTableId table = registered(store, {.value_slots = 500});
  touch(store, table, 1);
  touch(store, table, 2);
  struct Case {
    std::uint64_t requested, kept;
  };
  // Too large a count is turned into 0, not cut to 27: 28 entries of 12 bytes take 336 where 328
  // are left. The largest 64-bit value guards the arithmetic, since its size in bytes plus 2232
  // would wrap round to 2220 and seem to fit. A valid count after a refused one works again.
  const Case cases[] = {{2, 2}, {27, 27}, {28, 0},
                        {3, 3}, {385, 0}, {std::numeric_limits<std::uint64_t>::max(), 0},
                        {0, 0}};
  for (const Case& c : cases) {
    // Set anew for each case, because the call must clear owner_word even when the kept count does
    // not change, as with the last three cases.
    store.tables[0]->rows[0].owner_word = 9;
    set_wearer_channel_count(store, table, c.requested);
    EXPECT_EQ(store.tables[0]->channel_entries_per_row, c.kept) << c.requested;
    // The table has two rows, and the area holds the entries of both.
    EXPECT_EQ(store.tables[0]->channel_area.size(), 2 * c.kept) << c.requested;
    EXPECT_EQ(find_wearer_row(store, table, 2)->channel_entries.size(), c.kept) << c.requested;
    EXPECT_EQ(store.tables[0]->rows[0].owner_word, 0u) << c.requested;
  }

  const WearerTableId small = registered(store);
  // An empty record has room for (2560 - 232) / 12 = 194 entries.
  set_wearer_channel_count(store, small, 194);
  EXPECT_EQ(store.tables[1]->channel_entries_per_row, 194u);
  set_wearer_channel_count(store, small, 195);
  EXPECT_EQ(store.tables[1]->channel_entries_per_row, 0u);

  // Entries are not moved when the count changes: the area only grows or shrinks at its end.
  set_wearer_channel_count(store, table, 2);
  for (std::size_t i = 0; i < 4; ++i) {
    store.tables[0]->channel_area[i] = {float(i), 0.0f, 0.0f};
  }
  // With 2 entries per row, area element 2 was the second row's first; with 3 it is the first
  // row's last. Old values thus end up under other rows and channels, and whoever owns the entries
  // has to write them again after a change of count.
  set_wearer_channel_count(store, table, 3);
  ASSERT_EQ(store.tables[0]->channel_area.size(), 6u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(store.tables[0]->channel_area[i][0], float(i));
  EXPECT_EQ(store.tables[0]->channel_area[5][0], 0.0f);
}

TEST(WearerRecordStore, SeedAliasesLeaveWithTheWearersLastRow) {
  WearerRecordStore store;
  const WearerTableId a = registered(store);
  const WearerTableId b = registered(store);
  // Each pair names a wearer and the wearer that seeds it. Wearer 3 gets no row here, so its pair
  // tests that a pair is dropped when a last row expires, not for lack of a row.
  set_seed_alias(store.seed_aliases, 1, 100);
  set_seed_alias(store.seed_aliases, 2, 100);
  set_seed_alias(store.seed_aliases, 3, 1);
  advance_wearer_tables(store, 0.0);
  touch(store, a, 1);
  touch(store, b, 1);
  touch(store, a, 2);
  advance_wearer_tables(store, 20.0);
  touch(store, b, 1);

  // Wearer 1's row in a is 30 seconds old and goes, but the one in b was updated at 20 and lasts
  // until 50. Its pair must survive until then.
  advance_wearer_tables(store, 30.0);
  // Wearer 1 still has its row in b; wearer 2 had its only row expire.
  EXPECT_FALSE(find_wearer_row(store, a, 1));
  EXPECT_TRUE(find_wearer_row(store, b, 1));
  EXPECT_EQ(store.seed_aliases, (std::vector<SeedAlias>{{1, 100}, {3, 1}}));
  advance_wearer_tables(store, 50.0);
  // Pairs that only name an expired wearer as the seed stay.
  EXPECT_EQ(store.seed_aliases, (std::vector<SeedAlias>{{3, 1}}));
}

TEST(WearerRecordStore, ForgettingAWearerDropsItsOverridesAndAliases) {
  WearerRecordStore store;
  const WearerTableId table = registered(store);
  set_seed_alias(store.seed_aliases, 1, 5);
  set_seed_alias(store.seed_aliases, 2, 1);
  set_seed_alias(store.seed_aliases, 3, 5);
  // Added in the order 2, 1, 3, so that forgetting wearer 1 takes out the middle record and the
  // last one moves into its place.
  ASSERT_TRUE(set_signal_override(store, 2, 0, 1.0f));
  ASSERT_TRUE(set_signal_override(store, 1, 0, 1.0f));
  ASSERT_TRUE(set_signal_override(store, 3, 0, 1.0f));
  touch(store, table, 3);

  // The result only says whether a row was released. Wearer 1 has none, yet its override and its
  // pair go; the pair {2, 1}, where it is merely the seed, stays.
  EXPECT_FALSE(forget_wearer_rows(store, 1));
  EXPECT_EQ(store.seed_aliases, (std::vector<SeedAlias>{{2, 1}, {3, 5}}));
  ASSERT_EQ(store.overrides.records().size(), 2u);
  EXPECT_EQ(store.overrides.records()[0].target, 2u);
  EXPECT_EQ(store.overrides.records()[1].target, 3u);
  // The lookup must follow the record that moved, or wearer 3 would be sought at its old position.
  EXPECT_EQ(store.overrides.find(3), &store.overrides.records()[1]);
  EXPECT_EQ(store.overrides.find(1), nullptr);

  EXPECT_TRUE(forget_wearer_rows(store, 3));
  EXPECT_FALSE(find_wearer_row(store, table, 3));
  EXPECT_FALSE(forget_wearer_rows(store, 3));
}

TEST(SeedAliases, OnePairPerWearerAndTheOldestGoesFirst) {
  std::vector<SeedAlias> aliases;
  for (std::uint64_t w = 0; w < kMaxSeedAliases; ++w) set_seed_alias(aliases, w, 1000 + w);
  // Wearer 500 is new to the list, so with the list full the oldest pair, wearer 0's, makes way.
  set_seed_alias(aliases, 500, 7);
  ASSERT_EQ(aliases.size(), kMaxSeedAliases);
  EXPECT_EQ(aliases.front(), (SeedAlias{1, 1001}));
  EXPECT_EQ(aliases.back(), (SeedAlias{500, 7}));
  set_seed_alias(aliases, 5, 9);  // replaces, no eviction
  ASSERT_EQ(aliases.size(), kMaxSeedAliases);
  EXPECT_EQ(aliases.front(), (SeedAlias{1, 1001}));
  EXPECT_EQ(seed_wearer_of(aliases, 5), 9u);
  set_seed_alias(aliases, 5, 5);  // a wearer seeded by itself has no pair
  EXPECT_EQ(aliases.size(), kMaxSeedAliases - 1);
  EXPECT_EQ(seed_wearer_of(aliases, 5), 5u);
  // Without a pair a wearer is its own seed, which is also what the evicted wearer 0 gets.
  EXPECT_EQ(seed_wearer_of(aliases, 0), 0u);
}

// Runs the index side by side with a std::map as reference: the same inserts and removals go to
// both, and their answers and sizes must agree.
TEST(WearerIndex, KeepsEveryIdReachableThroughInsertsAndRemovals) {
  WearerIndex index;
  std::map<std::uint64_t, std::uint32_t> expected;
  std::uint64_t state = 12345;
  for (int step = 0; step < 20000; ++step) {
    // Few distinct ids, so that removals hit long probe runs; multiples of 2^32 collide in the
    // low bits before mixing.
    const std::uint64_t id = (splitmix64_next(state) % 300) << 32;
    const auto position = static_cast<std::uint32_t>(step);
    // About a third of the steps remove. erase reports whether the id was there, and inserting an
    // id already present replaces its position rather than adding an entry, or the sizes would
    // part.
    if (splitmix64_next(state) % 3 == 0) {
      EXPECT_EQ(index.erase(id), expected.erase(id) == 1);
    } else {
      index.insert(id, position);
      expected[id] = position;
    }
    ASSERT_EQ(index.size(), expected.size());
  }
  // Goes over the whole pool of ids, so removed ones must be missing as surely as the others are
  // found. Id 0 is among them and has to work as an ordinary key.
  for (std::uint64_t i = 0; i < 300; ++i) {
    const auto it = expected.find(i << 32);
    const std::optional<std::uint32_t> found = index.find(i << 32);
    ASSERT_EQ(found.has_value(), it != expected.end()) << i;
    if (found) {
      EXPECT_EQ(*found, it->second);
    }
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
