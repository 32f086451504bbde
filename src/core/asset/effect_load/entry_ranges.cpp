/*
 * Unpacks entry ranges, with the first entry in the low 16 bits and the end in the high 16, and
 * tells which entries they hold. held_entries answers for all entries at once by summing marks at
 * the range borders, while EntryRangeIndex sorts the ranges so that a lookup can walk back from
 * first_after.
 */
#include "asset/effect_load/entry_ranges.hpp"

#include <algorithm>

namespace brisklume {
namespace {

std::uint32_t range_first(std::uint32_t range) {
  return range & 0xFFFFu;
}
std::uint32_t range_end(std::uint32_t range) {
  return range >> 16;
}

}  // namespace

bool range_holds(std::uint32_t range, std::size_t entry) {
  return entry >= range_first(range) && entry < range_end(range);
}

std::vector<std::uint8_t> held_entries(std::size_t entries, std::span<const std::uint32_t> ranges) {
  // The extra slot takes the closing mark of a range that ends at the last entry.
  std::vector<std::int64_t> marks(entries + 1, 0);
  for (const std::uint32_t range : ranges) {
    const std::size_t first = std::min<std::size_t>(range_first(range), entries);
    const std::size_t end = std::min<std::size_t>(range_end(range), entries);
    if (first < end) {
      ++marks[first];
      --marks[end];
    }
  }
  std::vector<std::uint8_t> held(entries, 0);
  std::int64_t running = 0;
  for (std::size_t e = 0; e < entries; ++e) {
    // With 5 entries and the ranges 1..3 and 2..4, the sum runs 0, 1, 2, 1, 0, so entries 1 to 3
    // are held.
    running += marks[e];
    held[e] = running > 0 ? 1 : 0;
  }
  return held;
}

EntryRangeIndex::EntryRangeIndex(std::span<const std::uint32_t> ranges) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (range_first(ranges[i]) < range_end(ranges[i])) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return range_first(ranges[a]) < range_first(ranges[b]);
  });
  std::uint32_t furthest = 0;
  for (const std::size_t i : order) {
    firsts_.push_back(range_first(ranges[i]));
    ends_.push_back(range_end(ranges[i]));
    // Ends 9, 4, 6 are stored as 9, 9, 9: the backward walk must not stop at 4 while an earlier
    // range still reaches further.
    furthest = std::max(furthest, range_end(ranges[i]));
    furthest_end_.push_back(furthest);
    positions_.push_back(i);
  }
}

// For firsts 0, 3, 3, 8 and entry 3 this gives 3.
std::size_t EntryRangeIndex::first_after(std::size_t entry) const {
  return static_cast<std::size_t>(
      std::upper_bound(firsts_.begin(), firsts_.end(), entry,
                       [](std::size_t e, std::uint32_t first) { return e < first; }) -
      firsts_.begin());
}

}  // namespace brisklume
