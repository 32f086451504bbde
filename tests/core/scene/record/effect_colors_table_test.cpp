/*
 * Checks a table of effect colours keyed by wearer that can be walked in the order of the last
 * set. Fixed steps cover the order after each set and erase, and a replaced entry must start
 * empty. A long pseudo-random run then compares the table with a plain vector, by order and by
 * lookup. The last test reads the global allocation counter around repeated rounds, so nothing
 * else that allocates may run between its two reads.
 */
#include "scene/record/effect_colors_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "bench/allocation_counter.hpp"
#include "util/hash.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// The wearers of the entries in the order the table walks them.
std::vector<std::uint64_t> wearers_in_order(const EffectColorsTable& table) {
  std::vector<std::uint64_t> wearers;
  for (const EffectColors& entry : table) wearers.push_back(entry.wearer_id);
  return wearers;
}

TEST(EffectColorsTable, KeepsTheOrderEntriesWereSetIn) {
  EffectColorsTable table;
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.begin(), table.end());
  for (const std::uint64_t wearer : {5u, 9u, 2u, 7u}) table.set({.wearer_id = wearer});
  EXPECT_EQ(wearers_in_order(table), (std::vector<std::uint64_t>{5, 9, 2, 7}));

  // The steps share one table and each starts from the order the step before it left, so moving or
  // removing a row changes what the later rows must expect.
  const struct {
    const char* name;
    std::uint64_t wearer;
    bool erase;  // else set again
    bool had_entry;
    std::vector<std::uint64_t> order;
  } steps[] = {
      {"set again: now the last", 9, false, true, {5, 2, 7, 9}},
      {"the last set again stays last", 9, false, true, {5, 2, 7, 9}},
      {"first erased", 5, true, true, {2, 7, 9}},
      {"middle erased", 7, true, true, {2, 9}},
      {"unknown erased", 4, true, false, {2, 9}},
      {"new wearer in a freed place", 11, false, false, {2, 9, 11}},
      {"last erased", 11, true, true, {2, 9}},
      {"the first set again", 2, false, true, {9, 2}},
      {"all erased", 9, true, true, {2}},
      {"and the one left", 2, true, true, {}},
      {"set into an empty table", 3, false, false, {3}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.erase) {
      EXPECT_EQ(table.erase(step.wearer), step.had_entry);
    } else {
      // Looked up before the set, because afterwards the wearer has an entry in either case. The
      // erase branch gets the same answer from the return value.
      EXPECT_EQ(table.find(step.wearer) != nullptr, step.had_entry);
      table.set({.wearer_id = step.wearer});
    }
    EXPECT_EQ(wearers_in_order(table), step.order);
    EXPECT_EQ(table.size(), step.order.size());
    // After a set the wearer must be found and after an erase it must not, whether or not it had
    // an entry before.
    EXPECT_EQ(table.find(step.wearer) != nullptr, !step.erase);
  }
}

TEST(EffectColorsTable, ReplacingGivesTheNewColorwayAndPairsOnly) {
  EffectColorsTable table;
  table.set({.has_colorway = 1, .colorway = 4, .pairs = {{1, 0x10}, {2, 0x20}}, .wearer_id = 8});
  table.set({.pairs = {{3, 0x30}}, .wearer_id = 6});
  const EffectColors* entry = table.find(8);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->has_colorway, 1);
  EXPECT_EQ(entry->colorway, 4);
  ASSERT_EQ(entry->pairs.size(), 2u);
  EXPECT_EQ(entry->pairs[1].rgb, 0x20u);

  // The returned reference is the entry's own pair list, already emptied, and the caller fills it
  // in place. Passing nullopt clears the colorway and its flag.
  std::vector<CustomColor>& pairs = table.replace(8, std::nullopt);
  EXPECT_TRUE(pairs.empty());
  pairs.push_back({7, 0x70});
  // Looked up again after the replace instead of relying on the pointer from before it.
  entry = table.find(8);
  EXPECT_EQ(entry->has_colorway, 0);
  EXPECT_EQ(entry->colorway, 0);
  ASSERT_EQ(entry->pairs.size(), 1u);
  EXPECT_EQ(entry->pairs[0].slot, 7);
  EXPECT_EQ(entry->wearer_id, 8u);
  // A new entry in the place of an erased one starts from nothing too.
  table.erase(6);
  // Wearer 6 left a pair {3, 0x30} behind, which must not show up under wearer 12.
  table.replace(12, 3);
  entry = table.find(12);
  EXPECT_EQ(entry->has_colorway, 1);
  EXPECT_EQ(entry->colorway, 3);
  EXPECT_TRUE(entry->pairs.empty());
  EXPECT_EQ(wearers_in_order(table), (std::vector<std::uint64_t>{8, 12}));
}

// Random sets and erasures against a plain list kept as the host's calls describe it: remove the
// wearer's entry, then append the new one.
TEST(EffectColorsTable, FollowsAPlainListThroughRandomChanges) {
  EffectColorsTable table;
  std::vector<EffectColors> expected;
  // The fixed start state gives the same ids and choices on every run, so a failing step can be
  // repeated.
  std::uint64_t state = 99;
  for (int step = 0; step < 20000; ++step) {
    // Few distinct ids, spaced by 2^32 so that they share low bits before mixing.
    const std::uint64_t wearer = (splitmix64_next(state) % 200) << 32;
    // Done before the choice below, since both an erase and a set drop the old entry. Only the set
    // then appends, which moves a known wearer to the end.
    std::erase_if(expected, [&](const EffectColors& e) { return e.wearer_id == wearer; });
    if (splitmix64_next(state) % 3 == 0) {
      table.erase(wearer);
    } else {
      // The step number serves as the colour, so every set writes a different one. Comparing
      // colours later shows which set an entry came from, and a stale entry of the right wearer
      // would still fail.
      const auto rgb = static_cast<std::uint32_t>(step);
      table.set({.pairs = {{0, rgb}}, .wearer_id = wearer});
      expected.push_back({.pairs = {{0, rgb}}, .wearer_id = wearer});
    }
    ASSERT_EQ(table.size(), expected.size()) << step;
  }
  std::vector<std::uint32_t> walked;
  for (const EffectColors& entry : table) walked.push_back(entry.pairs.at(0).rgb);
  std::vector<std::uint32_t> listed;
  for (const EffectColors& entry : expected) listed.push_back(entry.pairs.at(0).rgb);
  EXPECT_EQ(walked, listed);
  // The walk above proves the order only; this checks that lookup by id reaches the same entries.
  for (const EffectColors& entry : expected) {
    const EffectColors* found = table.find(entry.wearer_id);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->pairs.at(0).rgb, entry.pairs.at(0).rgb);
  }
}

// A host re-sets its wearers' colours every frame: once the table has held as many entries with
// as many pairs, setting and clearing them allocates nothing.
TEST(EffectColorsTable, ChangesAllocateNothingOnceTheTableHasGrown) {
  EffectColorsTable table;
  // One round writes 100 wearers with three pairs each and erases the 50 even ones. The next round
  // therefore replaces 50 entries still there and adds 50 anew, so both ways of setting are
  // measured.
  const auto round = [&] {
    for (std::uint64_t wearer = 0; wearer < 100; ++wearer) {
      std::vector<CustomColor>& pairs = table.replace(wearer, std::nullopt);
      for (std::uint8_t slot = 0; slot < 3; ++slot) pairs.push_back({slot, 0x123456u});
    }
    for (std::uint64_t wearer = 0; wearer < 100; wearer += 2) table.erase(wearer);
  };
  round();
  // Read after the first round, whose growth is allowed to allocate.
  const std::uint64_t before = bench::g_allocations;
  round();
  round();
  EXPECT_EQ(bench::g_allocations - before, 0u);
  EXPECT_EQ(table.size(), 50u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
