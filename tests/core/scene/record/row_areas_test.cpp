/*
 * Checks how a wearer's row of value and time slots is cut into named areas. A bundle is counted
 * once, and that count yields both the sections, which say where areas start, and the table whose
 * row is cut, so the two agree. The tests compare each area's start and length with sums worked
 * out by hand, then shorten the row or give extreme sections to see the areas clipped. The
 * engine's share of the row and the pose cache header are checked at the end.
 */
#include "scene/record/row_areas.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "asset/record_counts.hpp"
#include "wearer/record_store.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// A rule takes 6 state floats, and one more warp float for the bundle when it has a speed, so this
// argument shifts each area after the reactions.
CosmeticReaction reaction(std::optional<float> speed = std::nullopt) {
  CosmeticReaction r;
  r.speed = speed;
  r.on = kReactionWhile;
  r.signal = 0;
  return r;
}

Animation animation_with_script() {
  Animation animation;
  animation.name = "wave";
  animation.events.push_back(AnimationEvent{TimelineScriptEvent{}, "0", 0.0f});
  return animation;
}

// A row of a table planned from the bundle's counts, at clock 0.
struct PlannedRow {
  // The row's spans point into this store, so it has to live as long as the row is used.
  WearerRecordStore store;
  RecordSections sections;
  WearerRowView row;

  PlannedRow(const CosmeticBundle& bundle, std::uint64_t channels = 0) {
    // The same sizing feeds the sections and the table. Taking them from different counts would
    // let the offsets miss the row's real layout.
    const WearerRecordSizing sizing = count_wearer_record(bundle);
    sections = record_sections_of(sizing);
    // The get throws if registering did not give a table id, so a failed setup ends the test at
    // once.
    const WearerTableId table =
        std::get<WearerTableId>(register_wearer_table(store, sizing.counts));
    // The channel count, the clock and then the row: the view is taken last, once the table has
    // its final shape.
    set_wearer_channel_count(store, table, channels);
    advance_wearer_tables(store, 0.0);
    row = *refresh_wearer_row(store, table, 7);
  }
};

struct AreaCase {
  std::string name;
  std::span<float> area;
  std::size_t first;  // in the value slots
  std::size_t size;
};

// Sizes are compared first, and the start only for areas that hold something. The start written
// for an empty area is therefore not looked at.
void expect_areas(const std::vector<AreaCase>& cases, std::span<float> values) {
  for (const AreaCase& c : cases) {
    EXPECT_EQ(c.area.size(), c.size) << c.name;
    if (!c.area.empty()) {
      EXPECT_EQ(c.area.data(), values.data() + c.first) << c.name;
    }
  }
}

// Turns a slot pointer into its index in the row's times, with -1 for an area the record does not
// have.
std::ptrdiff_t slot_of(const float* slot, std::span<float> times) {
  return slot == nullptr ? -1 : slot - times.data();
}

TEST(RowAreas, CutAnEmotesValuesInTheOrderTheRecordCountsThem) {
  CosmeticBundle bundle;
  bundle.kind = BundleKind::emote;
  bundle.reactions = {reaction(), reaction(2.0f)};
  bundle.animations = {animation_with_script()};
  const PlannedRow planned(bundle);
  const RowAreas areas = row_areas(planned.row, planned.sections);

  // Two rules with a speed: 12 state floats and 2 warp floats, the outcome, the emote entry, one
  // clip cache entry, the reactions' cache header and two rule entries.
  ASSERT_EQ(planned.row.value_slots.size(), 14u + 3 + 12 + 5 + 15);
  // Each start is the sum of the sizes before it: 14 + 3 = 17, then 17 + 12 = 29, then 29 + 5 =
  // 34. Areas of size 0 take no room, so their neighbours meet.
  expect_areas({{"reactions", areas.reactions, 0, 14},
                {"outcome", areas.reaction_outcome, 14, 3},
                {"emote entry", areas.emote_entry, 17, 12},
                {"play record", areas.play_record, 0, 0},
                {"clip delays", areas.clip_delay_cache, 29, 5},
                {"reaction delays", areas.reaction_delay_cache, 34, 15},
                {"controller delays", areas.controller_delay_cache, 0, 0},
                {"controller clocks", areas.controller_clocks, 0, 0}},
               planned.row.value_slots);

  // Time slots: the script slot is the play start, then the emote's fade-out, then the event
  // time; no controllers keep a time.
  const std::span<float> times = planned.row.time_slots;
  ASSERT_EQ(times.size(), 3u);
  EXPECT_TRUE(areas.effect_times.empty());
  EXPECT_EQ(slot_of(areas.play_start, times), 0);
  EXPECT_EQ(slot_of(areas.fade_out, times), 1);
  EXPECT_EQ(slot_of(areas.controller_time, times), -1);
  EXPECT_EQ(slot_of(areas.event_time, times), 2);
}

TEST(RowAreas, GiveAPetWithSettingsItsPlayRecordAndFadeOut) {
  CosmeticBundle bundle;
  bundle.kind = BundleKind::pet;
  bundle.pet = PetSettings{};
  bundle.reactions = {reaction()};
  bundle.spring_bones.resize(2);
  const PlannedRow planned(bundle, 4);
  const RowAreas areas = row_areas(planned.row, planned.sections);

  // One rule without a speed takes 6 floats, so the outcome starts at 6 and the play record at 9.
  // The reaction delays are 5 header floats plus 5 for the rule, which puts the springs at 26 + 10
  // = 36. Two spring bones take 6 floats each, with 13 more for the whole area.
  expect_areas({{"reactions", areas.reactions, 0, 6},
                {"outcome", areas.reaction_outcome, 6, 3},
                {"emote entry", areas.emote_entry, 0, 0},
                {"play record", areas.play_record, 9, kPlayRecordFloats},
                {"reaction delays", areas.reaction_delay_cache, 26, 10},
                {"springs", areas.springs, 36, 2 * 6 + 13}},
               planned.row.value_slots);
  // With no script event in this bundle the fade-out is the first time slot, not the second as for
  // the emote above.
  EXPECT_EQ(slot_of(areas.fade_out, planned.row.time_slots), 0);
  // This is the channel count handed to PlannedRow.
  EXPECT_EQ(areas.pose_cache.size(), 4u);
  EXPECT_EQ(areas.signals.size(), kSignalBlockFloats);
}

TEST(RowAreas, ClipEveryAreaToARowShorterThanTheSections) {
  CosmeticBundle bundle;
  bundle.kind = BundleKind::emote;
  bundle.reactions = {reaction(), reaction()};
  bundle.animations = {animation_with_script()};
  PlannedRow planned(bundle);
  // The row holds the reaction states and two floats of the outcome, and one time slot.
  WearerRowView row = planned.row;
  // Only this copy of the view is shortened; planned.row stays whole and is used again below. Two
  // rules take 12 floats, so 14 leaves 2 of the outcome's 3, and the areas after it come out
  // empty.
  row.value_slots = row.value_slots.first(14);
  row.time_slots = row.time_slots.first(1);
  const RowAreas areas = row_areas(row, planned.sections);
  expect_areas({{"reactions", areas.reactions, 0, 12},
                {"outcome", areas.reaction_outcome, 12, 2},
                {"emote entry", areas.emote_entry, 0, 0},
                {"clip delays", areas.clip_delay_cache, 0, 0},
                {"reaction delays", areas.reaction_delay_cache, 0, 0}},
               row.value_slots);
  EXPECT_NE(areas.play_start, nullptr);
  EXPECT_EQ(areas.fade_out, nullptr);
  EXPECT_EQ(areas.event_time, nullptr);

  // Sections at the ends of the number range give nothing and never wrap.
  RecordSections hostile;
  // Adding a size to a start this large would wrap round to a small offset that seems to lie
  // inside the row, so the cut has to compare with what is left of the row instead.
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  hostile.script_flag = 1;
  hostile.effect_time_slots = kMax;
  hostile.controller_flag = 1;
  hostile.controller_time_slot = kMax;
  hostile.reaction_values = kMax;
  hostile.reaction_values_end = kMax;
  hostile.emote = RecordSectionEntry{kMax, kMax};
  hostile.values_w = kMax - 1;
  hostile.values_o = kMax;
  hostile.values_n = kMax;
  hostile.springs = RecordValueArea{kMax, kMax};
  const RowAreas wild = row_areas(planned.row, hostile);
  // The reactions start at 0, so an endless length is clipped to the whole row and leaves nothing
  // for the areas behind them.
  EXPECT_EQ(wild.reactions.size(), planned.row.value_slots.size());
  EXPECT_TRUE(wild.reaction_outcome.empty());
  EXPECT_TRUE(wild.emote_entry.empty());
  EXPECT_TRUE(wild.clip_delay_cache.empty());
  EXPECT_TRUE(wild.reaction_delay_cache.empty());
  EXPECT_TRUE(wild.springs.empty());
  EXPECT_EQ(wild.play_start, nullptr);
  EXPECT_EQ(wild.controller_time, nullptr);
  // The effect times likewise take each time slot there is, which is why the play start after them
  // is null.
  EXPECT_EQ(wild.effect_times.size(), planned.row.time_slots.size());
}

TEST(RowAreas, HandTheEngineTheSharedFloatsPastTheReactionsAndTheirOutcome) {
  CosmeticBundle bundle;
  bundle.kind = BundleKind::emote;
  bundle.reactions = {reaction(2.0f)};
  PlannedRow planned(bundle);
  const std::span<float> values = planned.row.value_slots;
  // 6 + 2 reaction floats, then the outcome: the engine starts at the emote entry.
  const std::span<float> shared = engine_shared_floats(planned.row, planned.sections);
  EXPECT_EQ(shared.data(), values.data() + 11);
  EXPECT_EQ(shared.size(), values.size() - 11);

  RecordSections no_reactions = planned.sections;
  // Without reactions there is no outcome to skip either, so the engine gets the row from its
  // first float.
  no_reactions.reaction_values = 0;
  EXPECT_EQ(engine_shared_floats(planned.row, no_reactions).size(), values.size());

  WearerRowView short_row = planned.row;
  // Nine floats are fewer than the 11 to skip. The result must be empty, since 9 - 11 in unsigned
  // numbers would be a huge length.
  short_row.value_slots = values.first(9);
  EXPECT_TRUE(engine_shared_floats(short_row, planned.sections).empty());
}

TEST(RowAreas, PoseCacheHeaderHoldsOnlyTheTickAThrottledWearerStored) {
  WearerRow row;
  // A fresh row must not pass for one that stored tick 0.
  EXPECT_FALSE(pose_cache_holds(row, 0));
  // A negative tick must keep its sign: -3 is held and 3 is not.
  write_pose_cache_header(row, true, -3);
  EXPECT_TRUE(pose_cache_holds(row, -3));
  EXPECT_FALSE(pose_cache_holds(row, 3));
  // Written as not throttled, so even the tick just given is not held.
  write_pose_cache_header(row, false, 5);
  EXPECT_FALSE(pose_cache_holds(row, 5));
  write_pose_cache_header(row, true, 5);
  clear_pose_cache_header(row);
  EXPECT_FALSE(pose_cache_holds(row, 0));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
