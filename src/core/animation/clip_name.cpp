#include "animation/clip_name.hpp"

#include <algorithm>
#include <bit>
#include <iterator>

#include "util/fault.hpp"

namespace brisklume {
namespace {

// Whether `a` comes before `b` when both are read from their last character back.
bool before_from_the_end(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.rbegin(), a.rend(), b.rbegin(), b.rend());
}

}  // namespace

ClipNameIndex::ClipNameIndex(std::span<const std::string_view> names) : names_(names) {
  check(names.size() < kNoClip, "too many clips to index");
  slots_.assign(std::bit_ceil(std::max<std::size_t>(2 * names.size(), 1)), kNoClip);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto position = static_cast<std::uint32_t>(i);
    // A repeated name keeps the slot of its first position.
    for (std::size_t slot = hash_(names[i]) & mask;; slot = (slot + 1) & mask) {
      if (slots_[slot] == kNoClip) {
        slots_[slot] = position;
        break;
      }
      if (names[slots_[slot]] == names[i]) break;
    }
    // A name without a dot ends with no dotted name, so short names never find it.
    if (names[i].find('.') != std::string_view::npos) dotted_.push_back(position);
  }
  // Equal names keep their order, so the first of them comes first.
  std::stable_sort(dotted_.begin(), dotted_.end(), [&](std::uint32_t a, std::uint32_t b) {
    return before_from_the_end(names[a], names[b]);
  });
}

std::optional<std::uint32_t> ClipNameIndex::find_whole(std::string_view name) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash_(name) & mask; slots_[slot] != kNoClip; slot = (slot + 1) & mask) {
    if (names_[slots_[slot]] == name) return slots_[slot];
  }
  return std::nullopt;
}

std::optional<std::uint32_t> ClipNameIndex::find(std::string_view name) const {
  if (const std::optional<std::uint32_t> whole = find_whole(name)) return whole;

  std::string ending = ".";
  ending += name;
  const auto first = std::lower_bound(dotted_.begin(), dotted_.end(), std::string_view(ending),
                                      [&](std::uint32_t position, std::string_view key) {
                                        return before_from_the_end(names_[position], key);
                                      });
  const auto ends_with_name = [&](auto it) {
    return it != dotted_.end() && names_[*it].ends_with(ending);
  };
  if (!ends_with_name(first) || ends_with_name(std::next(first))) return std::nullopt;
  return *first;
}

}  // namespace brisklume
