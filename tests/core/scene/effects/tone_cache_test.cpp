/*
 * Checks that the tone cache keeps a separate list for each distinct key and that a refresh
 * empties it when its rules say so. A test stores one number per key as a mark and reads it back,
 * so a list found under the wrong key shows up as the wrong number. The palette stamp goes in
 * through refresh, which comes before the lists of a draw are added, because lists added ahead of
 * the first refresh are dropped.
 */
#include "scene/effects/tone_cache.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Adds a list holding `mark` for the key.
void add_marked(ToneCache& cache, const ToneCacheKey& key, std::uint32_t mark) {
  cache.add(key).assign(1, mark);
}

// Gives -1 when the key has no list. The signed 64-bit result keeps that apart from every 32-bit
// mark.
std::int64_t marked(const ToneCache& cache, const ToneCacheKey& key) {
  const std::vector<std::uint32_t>* tones = cache.find(key);
  return tones == nullptr ? -1 : std::int64_t{tones->at(0)};
}

TEST(ToneCache, EachFieldOfTheKeyNamesAListOfItsOwn) {
  // The other keys each change one field of this one. The last keeps 40 in the low 32 bits of the
  // wearer id, so an id cut to 32 bits would collide with the base.
  const ToneCacheKey base{.slot = 1, .custom_colors = 1, .colorway_key = 2, .wearer_id = 40};
  const struct {
    const char* name;
    ToneCacheKey key;
  } keys[] = {
      {"base", base},
      {"another slot", {.slot = 2, .custom_colors = 1, .colorway_key = 2, .wearer_id = 40}},
      {"no custom colours", {.slot = 1, .custom_colors = 0, .colorway_key = 2, .wearer_id = 40}},
      {"no colorway", {.slot = 1, .custom_colors = 1, .colorway_key = -1, .wearer_id = 40}},
      {"another colorway", {.slot = 1, .custom_colors = 1, .colorway_key = 3, .wearer_id = 40}},
      {"another wearer", {.slot = 1, .custom_colors = 1, .colorway_key = 2, .wearer_id = 41}},
      {"wearer id with high bits",
       {.slot = 1,
        .custom_colors = 1,
        .colorway_key = 2,
        .wearer_id = (std::uint64_t{40} << 32) | 40}},
  };
  ToneCache cache;
  cache.refresh(0);
  for (std::uint32_t k = 0; k < std::size(keys); ++k) {
    // Asked before the key's own add, so -1 shows that no list added earlier answers for it.
    EXPECT_EQ(marked(cache, keys[k].key), -1) << keys[k].name;
    add_marked(cache, keys[k].key, k);
  }
  EXPECT_EQ(cache.size(), std::size(keys));
  for (std::uint32_t k = 0; k < std::size(keys); ++k) {
    EXPECT_EQ(marked(cache, keys[k].key), k) << keys[k].name;
  }
}

TEST(ToneCache, ThousandsOfKeysAreEachFoundWithTheirOwnList) {
  ToneCache cache;
  cache.refresh(0);
  for (std::uint32_t w = 0; w < 5000; ++w) {
    add_marked(cache, {.slot = w % 3, .custom_colors = 1, .wearer_id = w}, w);
  }
  for (std::uint32_t w = 0; w < 5000; ++w) {
    ASSERT_EQ(marked(cache, {.slot = w % 3, .custom_colors = 1, .wearer_id = w}), w);
    // The same wearer in the next slot was never added: wearer 4 is stored under slot 1 and asked
    // for under slot 2.
    ASSERT_EQ(marked(cache, {.slot = w % 3 + 1, .custom_colors = 1, .wearer_id = w}), -1);
  }
}

// At the start of a draw the cache is emptied when it was never filled, when the palette stamp
// moved, or when it holds more than kMostCachedToneLists lists.
TEST(ToneCache, IsEmptiedAtTheStartOfADrawByItsRules) {
  const struct {
    const char* name;
    std::size_t lists;
    std::uint32_t stamp;
    bool kept;
  } cases[] = {
      {"same stamp, a few lists", 3, 7, true},
      {"same stamp, as many as it keeps", kMostCachedToneLists, 7, true},
      {"same stamp, one more than it keeps", kMostCachedToneLists + 1, 7, false},
      {"another stamp", 3, 8, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ToneCache cache;
    add_marked(cache, {.wearer_id = 1000}, 5);  // before the first refresh: not kept
    cache.refresh(7);
    EXPECT_EQ(cache.size(), 0u);
    for (std::uint32_t k = 0; k < c.lists; ++k) add_marked(cache, {.wearer_id = k}, k);
    cache.refresh(c.stamp);
    EXPECT_EQ(cache.size(), c.kept ? c.lists : 0u);
    // Three lists already include wearer 2, whose mark equals its id.
    EXPECT_EQ(marked(cache, {.wearer_id = 2}), c.kept ? 2 : -1);
    if (c.kept) continue;
    // Refilled after emptying, a key finds its new list.
    add_marked(cache, {.wearer_id = 2}, 77);
    EXPECT_EQ(marked(cache, {.wearer_id = 2}), 77);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
