#pragma once
// The effect geometry's cache of tone lists, one per colour key: a wearer's quads read their
// palette tints from the list of the wearer's slot, colorway and custom colours.
//
//   cache.refresh(scene.palette_stamp);            // at the start of every draw
//   if (const std::vector<std::uint32_t>* tones = cache.find(key)) ...
//   write_effect_tone_list(..., cache.add(key));   // a key not found
//
// A draw may meet thousands of keys (every wearer with colours of their own), so keys are found
// through a hash index rather than a scan. Emptying keeps every list's storage and the index's
// slots, so that refilling writes in place instead of allocating.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "wearer/wearer_index.hpp"

namespace brisklume {

// The cache is emptied at the start of a draw once it holds more than this many lists.
inline constexpr std::size_t kMostCachedToneLists = 64;

struct ToneCacheKey {
  std::uint32_t slot = 0;
  std::uint8_t custom_colors = 0;
  std::int64_t colorway_key = -1;  // a colorway index, or -1 for none
  std::uint64_t wearer_id = 0;     // whose custom colours; 0 without them

  friend bool operator==(const ToneCacheKey&, const ToneCacheKey&) = default;
};

struct ToneCacheEntry {
  ToneCacheKey key;
  std::vector<std::uint32_t> tones;
};
// A draw hands out views of cached lists while it adds more: growing the entries must move each
// list's storage, not copy it.
static_assert(std::is_nothrow_move_constructible_v<ToneCacheEntry>);

class ToneCache {
 public:
  // Empties the cache when it was never filled, was filled under another palette stamp or holds
  // more than kMostCachedToneLists lists.
  void refresh(std::uint32_t palette_stamp);

  // The list of `key`, none when the cache has no list for it.
  const std::vector<std::uint32_t>* find(const ToneCacheKey& key) const;
  // A new list for `key`, for the caller to write; it stays where it is until the cache is
  // emptied.
  std::vector<std::uint32_t>& add(const ToneCacheKey& key);

  std::size_t size() const { return used_; }

 private:
  std::vector<ToneCacheEntry> entries_;  // the lists are the first used_
  std::size_t used_ = 0;
  // By a word mixed from the key. Two keys may share a word: the second is then added without
  // being indexed, and a later draw of it computes it again (the cache is a convenience; the
  // list is the same).
  WearerIndex index_;
  bool valid_ = false;
  std::uint32_t stamp_ = 0;  // the palette stamp it was filled under
};

}  // namespace brisklume
