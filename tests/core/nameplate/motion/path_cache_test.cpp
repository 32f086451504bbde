/*
 * Checks that a path motion is built once per key and then reused. A lookup returns an index into
 * cache.entries, where the key, route, planned motion and latest stamp sit together. The two
 * helpers supply small inputs, so a test can vary one width, layer or layout field at a time.
 * Stamps come from the caller, which lets the tests decide which entry counts as the oldest.
 */
#include "nameplate/motion/path_cache.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "nameplate/place/layer_route.hpp"

namespace brisklume {

namespace BRISKLUME_TEST_FILE {

// The rect and the background share the width, so a new width is enough to make a new key.
PathMotionKey cache_key(std::int32_t width, std::uint8_t layer = 0) {
  PathMotionKey key;
  key.layout.badge = kPlateBadgeOff;
  key.layout.background = {0, 0, width, 10};
  key.layout.line_count = 1;
  key.rect = {0, 0, width, 10};
  key.sprite_size = 0x00030005;  // 5 x 3
  key.layer = layer;
  return key;
}

PathSpec cache_path() {
  PathSpec path;
  path.route = PathPreset::perimeter;
  path.timing = PathLaps{2};
  return path;
}

TEST(PathMotionCache, BuildsOnAMissAndStampsOnAHit) {
  PathMotionCache cache;
  const PathSpec path = cache_path();
  const PathMotionKey key = cache_key(40);
  EXPECT_EQ(path_motion_from_cache(cache, key, 7, path, nullptr, 120, 3), 0u);
  ASSERT_EQ(cache.entries.size(), 1u);
  // Rebuilds the route from the key's own parts; the low 16 bits of sprite_size give the 5 and the
  // high 16 bits the 3.
  const Route route = layer_route(path, key.rect, key.layout, nullptr, 5, 3);
  EXPECT_EQ(cache.entries[0].route, route);
  EXPECT_EQ(cache.entries[0].motion, plan_path_motion(path, route, 40));  // 120 / 3 steps
  EXPECT_EQ(cache.entries[0].stamp, 7u);

  // The same key with a later stamp must find entry 0 and move its stamp from 7 to 9 without
  // adding an entry.
  EXPECT_EQ(path_motion_from_cache(cache, key, 9, path, nullptr, 120, 3), 0u);
  EXPECT_EQ(cache.entries.size(), 1u);
  EXPECT_EQ(cache.entries[0].stamp, 9u);
}

TEST(PathMotionCache, KeysCompareTheLayoutOnlyWhereItMatters) {
  const PathMotionKey key = cache_key(40);
  struct KeyCase {
    const char* name;
    PathMotionKey other;
    bool same;
  };
  // With the badge off, badge_x has no effect on the key, so this copy must still hit.
  PathMotionKey badge_moved = key;
  badge_moved.layout.badge_x = 12;
  PathMotionKey shown = key;
  shown.layout.badge = kPlateBadgeOn;
  PathMotionKey shown_moved = shown;
  shown_moved.layout.badge_x = 12;
  PathMotionKey other_rect = key;
  other_rect.rect.y1 = 11;
  PathMotionKey other_sprite = key;
  other_sprite.sprite_size = 0x00050003;
  PathMotionKey other_line = key;
  other_line.layout.line[1].x1 = 1;
  const KeyCase cases[] = {
      {"badge_x without a badge", badge_moved, true},
      {"another layer", cache_key(40, 1), false},
      {"another rect", other_rect, false},
      {"another sprite size", other_sprite, false},
      {"another line", other_line, false},
      {"badge shown", shown, false},
  };
  const PathSpec path = cache_path();
  for (const KeyCase& c : cases) {
    PathMotionCache cache;
    path_motion_from_cache(cache, key, 1, path, nullptr, 120, 1);
    // The index tells a hit from a miss: 0 is the entry just built, 1 is a second one appended
    // after it.
    EXPECT_EQ(path_motion_from_cache(cache, c.other, 2, path, nullptr, 120, 1), c.same ? 0u : 1u)
        << c.name;
  }
  // Once the badge is shown, the same change of badge_x makes a different key.
  PathMotionCache cache;
  path_motion_from_cache(cache, shown, 1, path, nullptr, 120, 1);
  EXPECT_EQ(path_motion_from_cache(cache, shown_moved, 2, path, nullptr, 120, 1), 1u);
}

TEST(PathMotionCache, AFullCacheReplacesTheOldestInPlace) {
  PathMotionCache cache;
  const PathSpec path = cache_path();
  for (std::int32_t i = 0; i < 64; ++i) {
    // Stamps 100, 101, ... except entry 5, used first, and entry 9, used as early.
    const std::uint64_t stamp = i == 5 || i == 9 ? 50 : 100 + i;
    EXPECT_EQ(path_motion_from_cache(cache, cache_key(10 + i), stamp, path, nullptr, 60, 1),
              static_cast<std::size_t>(i));
  }
  // Entries 5 and 9 tie at stamp 50, so the lower index goes first. Entry 5 then carries stamp
  // 300, which leaves 9 as the oldest for the next miss.
  EXPECT_EQ(path_motion_from_cache(cache, cache_key(200), 300, path, nullptr, 60, 1), 5u);
  EXPECT_EQ(cache.entries.size(), 64u);
  const PathMotionKey wide = cache_key(200);
  EXPECT_EQ(cache.entries[5].key.rect, wide.rect);
  EXPECT_EQ(cache.entries[5].route, layer_route(path, wide.rect, wide.layout, nullptr, 5, 3));
  EXPECT_EQ(cache.entries[5].stamp, 300u);
  EXPECT_EQ(path_motion_from_cache(cache, cache_key(201), 301, path, nullptr, 60, 1), 9u);
  // The others keep their indices.
  for (std::int32_t i = 0; i < 64; ++i) {
    if (i == 5 || i == 9) continue;
    EXPECT_EQ(path_motion_from_cache(cache, cache_key(10 + i), 400, path, nullptr, 60, 1),
              static_cast<std::size_t>(i));
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
