/*
 * Compares three ways of asking which packed ranges cover an entry (the check of a single range,
 * the index over a list and the flags per entry) with a plain scan of the same list. One test runs
 * over a table of range lists and builds a fresh index for each.
 */
#include "asset/effect_load/entry_ranges.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effects/read/effect_set.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// The reference answer, written out here apart from the code under test. The low 16 bits are the
// first entry and the high 16 bits the end, itself left out: 0x00050002 holds 2, 3 and 4.
bool holds(std::uint32_t range, std::size_t entry) {
  return entry >= (range & 0xFFFFu) && entry < (range >> 16);
}

// Repeated, nested, overlapping, touching, empty and reversed ranges, ranges past the entries
// and the widest range there is.
const std::vector<std::vector<std::uint32_t>> kRangeLists = {
    {},
    {pack_entry_range(0, 0)},
    {pack_entry_range(3, 1)},
    {pack_entry_range(0, 4), pack_entry_range(4, 9), pack_entry_range(9, 12)},
    {pack_entry_range(2, 5), pack_entry_range(2, 5), pack_entry_range(0, 1)},
    {pack_entry_range(0, 20), pack_entry_range(3, 6), pack_entry_range(4, 5),
     pack_entry_range(5, 5)},
    {pack_entry_range(6, 10), pack_entry_range(1, 7), pack_entry_range(8, 30),
     pack_entry_range(2, 3), pack_entry_range(7, 8)},
    {pack_entry_range(65530, 65535), pack_entry_range(0, 65535), pack_entry_range(65534, 0)},
};

// Every entry gets the answers the list gives, in order, one range at a time, and each range
// answers for itself alike.
TEST(EntryRanges, AnswerAsTheListDoes) {
  // 65536 and 70000 do not fit in 16 bits; cut down to them they would turn into 0 and 4464 and
  // wrongly land in the range from 0 to 65535.
  const std::vector<std::size_t> entries = {0,  1,     2,     3,     4,     5,     6,    7,
                                            8,  9,     10,    11,    12,    19,    20,   29,
                                            30, 65529, 65530, 65534, 65535, 65536, 70000};
  for (std::size_t l = 0; l < kRangeLists.size(); ++l) {
    SCOPED_TRACE("list " + std::to_string(l));
    const std::vector<std::uint32_t>& ranges = kRangeLists[l];
    const EntryRangeIndex index(ranges);
    for (const std::size_t entry : entries) {
      std::vector<std::size_t> listed;
      for (std::size_t r = 0; r < ranges.size(); ++r) {
        EXPECT_EQ(range_holds(ranges[r], entry), holds(ranges[r], entry))
            << "range " << r << ", entry " << entry;
        if (holds(ranges[r], entry)) listed.push_back(r);
      }
      std::vector<std::size_t> found;
      index.for_each_holding(entry, [&](std::size_t r) { found.push_back(r); });
      // Sorting takes the order of the reports out of the comparison, but a range reported twice
      // still fails, because found is then longer than listed.
      std::sort(found.begin(), found.end());
      EXPECT_EQ(found, listed) << "entry " << entry;
    }
    for (const std::size_t count : {std::size_t{0}, std::size_t{7}, std::size_t{31}}) {
      const std::vector<std::uint8_t> held = held_entries(count, ranges);
      ASSERT_EQ(held.size(), count);
      for (std::size_t entry = 0; entry < count; ++entry) {
        const bool listed = std::any_of(ranges.begin(), ranges.end(),
                                        [&](std::uint32_t range) { return holds(range, entry); });
        EXPECT_EQ(held[entry], listed ? 1 : 0) << "entry " << entry << " of " << count;
      }
    }
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
