#pragma once
// Finding an animation by the name a manifest or a controller state gives it. The exact name
// wins; otherwise a short name stands for the one clip whose dotted name it ends ("wave" for
// "animation.wave", never for "animation.bigwave"). A short name that ends two clips' names
// finds neither, so that adding a clip can never silently change which one plays.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/keyed_hash.hpp"

namespace brisklume {

// Whether `clip` is longer than `name`, ends with it and has a "." right before that ending.
constexpr bool ends_with_dotted_name(std::string_view clip, std::string_view name) {
  return clip.size() > name.size() && clip.ends_with(name) &&
         clip[clip.size() - name.size() - 1] == '.';
}

// Among `count` clips whose names `name_at(i)` gives: the first one named exactly `name`, else
// the only one that ends with "." and `name`; nothing when there is no such clip or several.
template <class NameAt>
std::optional<std::size_t> find_clip_position(std::size_t count, NameAt&& name_at,
                                              std::string_view name) {
  for (std::size_t i = 0; i < count; ++i) {
    if (std::string_view(name_at(i)) == name) return i;
  }
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < count; ++i) {
    if (!ends_with_dotted_name(name_at(i), name)) continue;
    if (found) return std::nullopt;
    found = i;
  }
  return found;
}

// The same rule over a fixed list of clip names, for many lookups: an exact name is found
// through a hash table and a short one by a binary search, instead of a walk over every clip,
// however many clips there are and however many dots their names hold. The list and its names
// must outlive the index.
class ClipNameIndex {
 public:
  explicit ClipNameIndex(std::span<const std::string_view> names);

  // What find_clip_position gives for the same names.
  std::optional<std::uint32_t> find(std::string_view name) const;

 private:
  static constexpr std::uint32_t kNoClip = 0xFFFFFFFFu;

  std::optional<std::uint32_t> find_whole(std::string_view name) const;

  std::span<const std::string_view> names_;
  KeyedTextHash hash_;
  // The first position of each name, where its hash leads (or the next free slot on from there);
  // twice as many slots as names, a power of two.
  std::vector<std::uint32_t> slots_;
  // The positions of the names that hold a dot, ordered by their text read from the end: the
  // names that end with "." and a short name then lie next to each other.
  std::vector<std::uint32_t> dotted_;
};

}  // namespace brisklume
