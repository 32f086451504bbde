#include "scene/effects/tone_cache.hpp"

#include "util/hash.hpp"

namespace brisklume {
namespace {

// The wearer's id folded into a mix of the rest: keys of one slot and colorway never share a
// word, and the index mixes the word again under a key of its own.
std::uint64_t tone_key_word(const ToneCacheKey& key) {
  const std::uint64_t shape = std::uint64_t{key.slot} << 1 | key.custom_colors;
  return splitmix64_mix(shape * kSplitMix64Gamma + static_cast<std::uint64_t>(key.colorway_key)) ^
         key.wearer_id;
}

}  // namespace

void ToneCache::refresh(std::uint32_t palette_stamp) {
  if (valid_ && stamp_ == palette_stamp && used_ <= kMostCachedToneLists) return;
  used_ = 0;
  index_.clear();
  valid_ = true;
  stamp_ = palette_stamp;
}

const std::vector<std::uint32_t>* ToneCache::find(const ToneCacheKey& key) const {
  const std::optional<std::uint32_t> at = index_.find(tone_key_word(key));
  if (!at || entries_[*at].key != key) return nullptr;
  return &entries_[*at].tones;
}

std::vector<std::uint32_t>& ToneCache::add(const ToneCacheKey& key) {
  if (used_ == entries_.size()) entries_.emplace_back();
  ToneCacheEntry& entry = entries_[used_];
  entry.key = key;
  const std::uint64_t word = tone_key_word(key);
  if (!index_.find(word)) index_.insert(word, static_cast<std::uint32_t>(used_));
  ++used_;
  return entry.tones;
}

}  // namespace brisklume
