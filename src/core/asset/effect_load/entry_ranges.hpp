#pragma once
// Which effect entries a list of packed entry ranges (first | end << 16, as resolve_effect_alias
// gives them) holds, answered without walking the whole list for every entry. The instance
// estimate asks this for every entry of a bundle that may hold thousands of entries and fire
// thousands of different ranges.
//
//   const std::vector<std::uint8_t> held = held_entries(set.emitters.size(), ranges);
//   const EntryRangeIndex index(ranges);
//   index.for_each_holding(entry, [&](std::size_t range) { ... });
//
// A range holds entry e when first <= e < end; a range whose end is not above its first holds
// nothing.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace brisklume {

// Whether one packed range holds `entry`.
bool range_holds(std::uint32_t range, std::size_t entry);

// Per entry 0..entries-1: 1 when some range holds it, else 0. One pass over the ranges and one
// over the entries, however long and however many the ranges.
std::vector<std::uint8_t> held_entries(std::size_t entries, std::span<const std::uint32_t> ranges);

class EntryRangeIndex {
 public:
  explicit EntryRangeIndex(std::span<const std::uint32_t> ranges);

  // Calls visit(position in the list) for every range that holds `entry`, latest first by
  // `first`. The ranges are ordered by their first entry, each with the furthest end among it
  // and those before it, so only the ranges that could hold the entry are looked at: one or
  // none for ranges that do not overlap, as those of named effects.
  template <class Visit>
  void for_each_holding(std::size_t entry, Visit visit) const {
    std::size_t i = first_after(entry);
    while (i > 0 && furthest_end_[i - 1] > entry) {
      --i;
      if (ends_[i] > entry) visit(positions_[i]);
    }
  }

 private:
  // How many of the ordered ranges start at or before `entry`.
  std::size_t first_after(std::size_t entry) const;

  std::vector<std::uint32_t> firsts_;
  std::vector<std::uint32_t> ends_;
  std::vector<std::uint32_t> furthest_end_;
  std::vector<std::size_t> positions_;
};

}  // namespace brisklume
