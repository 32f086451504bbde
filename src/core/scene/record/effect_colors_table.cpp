/*
 * Keeps colour entries in a growing vector, with an index from wearer id to position and two lists
 * threaded through the same links: the live entries in setting order and the emptied places
 * waiting for reuse. Setting an entry puts it at the end of the live list, on a reused place if
 * there is one; erasing moves its place to the free list. Between calls a place is in exactly one
 * of the two lists.
 */
#include "scene/record/effect_colors_table.hpp"

#include <utility>

#include "util/fault.hpp"

namespace brisklume {

const EffectColors* EffectColorsTable::find(std::uint64_t wearer) const {
  const std::optional<std::uint32_t> place = index_.find(wearer);
  return place ? &places_[*place].colors : nullptr;
}

std::vector<CustomColor>& EffectColorsTable::replace(std::uint64_t wearer,
                                                     std::optional<std::int64_t> colorway) {
  std::uint32_t place = 0;
  if (const std::optional<std::uint32_t> found = index_.find(wearer)) {
    place = *found;
    // An entry that is already last keeps its links; only its contents are reset below.
    if (place != last_) {
      unlink(place);
      link_last(place);
    }
  } else {
    place = take_free_place();
    index_.insert(wearer, place);
    link_last(place);
  }
  // Taken only now, because take_free_place may grow the vector and move its elements.
  EffectColors& colors = places_[place].colors;
  colors.has_colorway = colorway ? 1 : 0;
  colors.colorway = colorway.value_or(0);
  colors.pairs.clear();
  colors.wearer_id = wearer;
  return colors.pairs;
}

void EffectColorsTable::set(EffectColors entry) {
  const std::optional<std::int64_t> colorway =
      entry.has_colorway != 0 ? std::optional(entry.colorway) : std::nullopt;
  replace(entry.wearer_id, colorway) = std::move(entry.pairs);
}

bool EffectColorsTable::erase(std::uint64_t wearer) {
  const std::optional<std::uint32_t> found = index_.find(wearer);
  if (!found) return false;
  index_.erase(wearer);
  unlink(*found);
  Place& freed = places_[*found];
  freed.colors.pairs.clear();  // its storage stays for the next entry set here
  freed.next = first_free_;
  first_free_ = *found;
  return true;
}

void EffectColorsTable::unlink(std::uint32_t place) {
  Place& p = places_[place];
  (p.previous == kNoPlace ? first_ : places_[p.previous].next) = p.next;
  (p.next == kNoPlace ? last_ : places_[p.next].previous) = p.previous;
  p.previous = p.next = kNoPlace;
}

void EffectColorsTable::link_last(std::uint32_t place) {
  Place& p = places_[place];
  p.previous = last_;
  p.next = kNoPlace;
  (last_ == kNoPlace ? first_ : places_[last_].next) = place;
  last_ = place;
}

std::uint32_t EffectColorsTable::take_free_place() {
  if (first_free_ != kNoPlace) {
    const std::uint32_t place = first_free_;
    // The place handed out still carries its free-list link, so the caller must run link_last on
    // it.
    first_free_ = places_[place].next;
    return place;
  }
  // Keeps kNoPlace from ever being a real position.
  check(places_.size() < kNoPlace, "too many effect colour entries");
  places_.emplace_back();
  return static_cast<std::uint32_t>(places_.size() - 1);
}

}  // namespace brisklume
