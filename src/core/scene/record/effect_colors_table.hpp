#pragma once
// The host's effect colours: at most one entry per wearer, kept in the order they were set.
//
//   std::vector<CustomColor>& pairs = table.replace(wearer, colorway);  // now the last entry
//   pairs.push_back({slot, rgb});
//   const EffectColors* colors = table.find(wearer);                   // none without an entry
//   table.erase(wearer);
//   for (const EffectColors& entry : table) ...                         // in the order set
//
// A host may re-set every wearer's colours every frame, so setting or removing one entry costs a
// hash lookup and a few links whatever the number of wearers. Entries sit in places that never
// move while they live; the order of setting is a list threaded through the places, and a removed
// entry's place (with the storage of its pairs) serves the next entry set, so nothing allocates
// once the table has held as many entries as it holds now.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

#include "palette/recolor.hpp"
#include "wearer/wearer_index.hpp"

namespace brisklume {

// A wearer's effect colours as the host set them.
struct EffectColors {
  std::uint8_t has_colorway = 0;
  std::int64_t colorway = 0;
  std::vector<CustomColor> pairs{};
  std::uint64_t wearer_id = 0;
};

class EffectColorsTable {
  static constexpr std::uint32_t kNoPlace = std::numeric_limits<std::uint32_t>::max();

  struct Place {
    EffectColors colors;
    std::uint32_t previous = kNoPlace;
    std::uint32_t next = kNoPlace;  // in the order set; for a free place, the next free one
  };

 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = EffectColors;
    using difference_type = std::ptrdiff_t;
    using pointer = const EffectColors*;
    using reference = const EffectColors&;

    Iterator() = default;
    reference operator*() const { return (*places_)[at_].colors; }
    pointer operator->() const { return &(*places_)[at_].colors; }
    Iterator& operator++() {
      at_ = (*places_)[at_].next;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

   private:
    friend class EffectColorsTable;
    Iterator(const std::vector<Place>* places, std::uint32_t at) : places_(places), at_(at) {}

    const std::vector<Place>* places_ = nullptr;
    std::uint32_t at_ = kNoPlace;
  };

  // The wearer's entry, none without one. The pointer lasts until the next replace or erase.
  const EffectColors* find(std::uint64_t wearer) const;

  // Makes the wearer's entry the last one set, with `colorway` (none: no colorway) and no pairs,
  // and hands back its pair list for the caller to fill.
  std::vector<CustomColor>& replace(std::uint64_t wearer, std::optional<std::int64_t> colorway);
  // replace() with the colorway and pairs of `entry`, for its wearer.
  void set(EffectColors entry);

  // Whether the wearer had an entry; the others keep their order.
  bool erase(std::uint64_t wearer);

  std::size_t size() const { return index_.size(); }
  bool empty() const { return size() == 0; }
  Iterator begin() const { return {&places_, first_}; }
  Iterator end() const { return {&places_, kNoPlace}; }

 private:
  void unlink(std::uint32_t place);
  void link_last(std::uint32_t place);
  std::uint32_t take_free_place();

  std::vector<Place> places_;
  WearerIndex index_;  // wearer id -> place
  std::uint32_t first_ = kNoPlace;
  std::uint32_t last_ = kNoPlace;
  std::uint32_t first_free_ = kNoPlace;
};

}  // namespace brisklume
