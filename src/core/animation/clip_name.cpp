#include "animation/clip_name.hpp"

#include <algorithm>
#include <iterator>

namespace brisklume {

ClipNameIndex::ClipNameIndex(std::span<const std::string_view> names) {
  whole_.reserve(names.size());
  reversed_.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto position = static_cast<std::uint32_t>(i);
    whole_.emplace_back(names[i], position);
    // A name without a dot ends with no dotted name, so short names never find it.
    if (names[i].find('.') == std::string_view::npos) continue;
    reversed_.emplace_back(std::string(names[i].rbegin(), names[i].rend()), position);
  }
  // Equal names sort by position, so the first of them comes first.
  std::sort(whole_.begin(), whole_.end());
  std::sort(reversed_.begin(), reversed_.end());
}

std::optional<std::uint32_t> ClipNameIndex::find(std::string_view name) const {
  const auto exact =
      std::lower_bound(whole_.begin(), whole_.end(), name,
                       [](const auto& entry, std::string_view key) { return entry.first < key; });
  if (exact != whole_.end() && exact->first == name) return exact->second;

  std::string key(name.rbegin(), name.rend());
  key += '.';
  const auto first = std::lower_bound(
      reversed_.begin(), reversed_.end(), std::string_view(key),
      [](const auto& entry, std::string_view prefix) { return entry.first < prefix; });
  const auto ends_with_name = [&](auto it) {
    return it != reversed_.end() && std::string_view(it->first).starts_with(key);
  };
  if (!ends_with_name(first) || ends_with_name(std::next(first))) return std::nullopt;
  return first->second;
}

}  // namespace brisklume
