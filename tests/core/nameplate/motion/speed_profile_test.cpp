/*
 * Turns speed keys into running sums, so the distance between two steps is a difference of two
 * entries. A profile is either cyclic over the loop or tied to the start of a play, with one speed
 * before its sums and one after. The tests cover the sampling itself, the choice of the track that
 * supplies the keys, and the cache that shares profiles between plays.
 */
#include "nameplate/motion/speed_profile.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "nameplate/motion/speed_profile_cache.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// The ease belongs to the segment that leads up to a key, so the first key has no use for it and
// is set to step.
std::vector<TrackKey> speed_keys(std::initializer_list<std::pair<std::uint16_t, std::int32_t>> keys,
                                 KeyEase ease = KeyEase::step) {
  std::vector<TrackKey> list;
  for (const auto& [frame, value] : keys) {
    list.push_back({TrackKeyValue::constant, value, frame, list.empty() ? KeyEase::step : ease});
  }
  return list;
}

SpeedProfile profile_of(std::vector<std::int64_t> sums, std::uint64_t start, std::int64_t before,
                        std::int64_t after, bool cyclic) {
  return {std::move(sums), start, before, after, cyclic};
}

TEST(SpeedProfile, SamplesKeyListsCyclicallyOrFromAStart) {
  const std::vector<TrackKey> steady = speed_keys({{0, 256}});
  const std::vector<TrackKey> changing = speed_keys({{0, 100}, {2, 300}});
  const std::vector<TrackKey> ramp = speed_keys({{0, 10}, {6, 40}}, KeyEase::linear);
  std::vector<TrackKey> with_program = speed_keys({{0, 50}, {1, 50}});
  with_program[1].kind = TrackKeyValue::program;  // counts as 0

  // A single key collapses to one step, with its speed also used before and after. For the
  // changing keys, four steps run at 100, 100, 300, 300 and add up to 0, 100, 200, 500, 800.
  EXPECT_EQ(sample_track(steady, 60, 1), profile_of({0, 256}, 0, 256, 256, true));
  EXPECT_EQ(sample_track(changing, 4, 1), profile_of({0, 100, 200, 500, 800}, 0, 0, 0, true));
  // Every second frame with step 2: speeds at 0, 2, 4.
  EXPECT_EQ(sample_track(changing, 3, 2), profile_of({0, 100, 400, 700}, 0, 0, 0, true));
  // Zero steps still gives one, so a profile has at least two sums.
  EXPECT_EQ(sample_track(changing, 0, 1), profile_of({0, 100}, 0, 100, 100, true));
  EXPECT_EQ(sample_track(with_program, 3, 1), profile_of({0, 50, 50, 50}, 0, 0, 0, true));
  // The step count is capped; the extra sum is the leading zero.
  EXPECT_EQ(sample_track(changing, 0xFFFFFFFF, 1).sums.size(), kMostSpeedSteps + 1u);

  // From 7 with step 3: steps 3 and 4, at frames 2 and 5 of the keys.
  EXPECT_EQ(eval_track_keys(ramp, 3, 7), profile_of({0, 20, 55}, 3, 10, 40, false));
  EXPECT_EQ(eval_track_keys(ramp, 3, 6), profile_of({0, 10, 35, 75}, 2, 10, 40, false));
  // No keys means speed 0, and a step of 0 counts as 1, so the start stays 5.
  EXPECT_EQ(eval_track_keys({}, 0, 5), profile_of({0, 0}, 5, 0, 0, false));
}

TEST(SpeedProfile, FindsTheSourceTrackAimedAtTheLayer) {
  NameplateBundle bundle;
  bundle.loop_frames = 12;
  bundle.layers.resize(3);
  bundle.layers[1].step = 4;
  TargetTrack first;
  first.target_index = 1;
  first.speed = speed_keys({{0, 64}, {4, 128}});
  TargetTrack plain;
  plain.target_index = 2;
  TargetTrack later = first;
  later.target_index = 2;
  bundle.animations.one_shots.resize(1);
  bundle.animations.one_shots[0].animation.length = 8;
  bundle.animations.one_shots[0].animation.tracks = {first, plain, later};
  const AnimationSource shot{AnimationSourceKind::one_shot, 0, 0};

  // The cyclic form spans the bundle's loop, 12 / 4 = 3 steps, and ignores the animation's own
  // length of 8.
  EXPECT_EQ(source_speed_profile(bundle, shot, 1, false, 0), sample_track(*first.speed, 3, 4));
  EXPECT_EQ(source_speed_profile(bundle, shot, 1, true, 5), eval_track_keys(*first.speed, 4, 5));
  // The first track aimed at the layer decides, even though a later one for layer 2 does have
  // speeds.
  EXPECT_EQ(source_speed_profile(bundle, shot, 2, false, 0), std::nullopt);  // first has none
  EXPECT_EQ(source_speed_profile(bundle, shot, 0, false, 0), std::nullopt);
  EXPECT_EQ(source_speed_profile(bundle, shot, 300, false, 0), std::nullopt);
  EXPECT_EQ(source_speed_profile(bundle, {AnimationSourceKind::one_shot, 1, 0}, 1, false, 0),
            std::nullopt);
}

TEST(SpeedProfileCache, SharesAPhaseAndReplacesTheLeastRecentlyUsed) {
  const std::vector<TrackKey> ramp = speed_keys({{0, 10}, {6, 40}}, KeyEase::linear);
  SpeedProfileCache cache;
  const auto one_shot = AnimationSourceKind::one_shot;
  const std::size_t at7 = cached_speed_profile(cache, 1, 7, one_shot, ramp, 0, 3, 60);
  EXPECT_EQ(cache.entries[at7].profile, eval_track_keys(ramp, 3, 7));
  const std::size_t at10 = cached_speed_profile(cache, 2, 10, one_shot, ramp, 0, 3, 60);
  // Starts 7 and 10 both meet the step grid 2 frames in, so their sums are equal and one entry
  // serves both. A hit must still move profile.start, here from 3 to 4, so a caller must not rely
  // on an older start once the entry is shared. Start 8 meets the grid after 1 frame and needs its
  // own sums.
  EXPECT_EQ(at10, at7);
  EXPECT_EQ(cache.entries[at10].profile.start, 4u);
  EXPECT_EQ(cache.entries[at10].profile, eval_track_keys(ramp, 3, 10));
  EXPECT_NE(cached_speed_profile(cache, 3, 8, one_shot, ramp, 0, 3, 60), at7);  // another phase
  // Cyclic sources ignore the start; the loop runs 60 / 3 steps.
  const std::size_t loop =
      cached_speed_profile(cache, 4, 7, AnimationSourceKind::reaction, ramp, 0, 3, 60);
  EXPECT_EQ(cached_speed_profile(cache, 5, 8, AnimationSourceKind::loop, ramp, 0, 3, 60), loop);
  EXPECT_EQ(cache.entries[loop].profile, sample_track(ramp, 20, 3));
  ASSERT_EQ(cache.entries.size(), 3u);

  // Fill to 64 entries (the rest stamped 6 to 66), use the first again, then one more key replaces
  // the entry used longest ago: the second.
  for (std::size_t layer = 1; cache.entries.size() < kSpeedProfileCacheEntries; ++layer) {
    cached_speed_profile(cache, 5 + layer, 0, AnimationSourceKind::loop, ramp, layer, 1, 4);
  }
  // This lifts entry 0 from stamp 2 to 100. Entry 1, last used at stamp 3, is now the oldest.
  cached_speed_profile(cache, 100, 7, one_shot, ramp, 0, 3, 60);
  const std::size_t newest =
      cached_speed_profile(cache, 101, 0, AnimationSourceKind::loop, ramp, 200, 1, 4);
  EXPECT_EQ(newest, 1u);
  EXPECT_EQ(cache.entries.size(), kSpeedProfileCacheEntries);
  EXPECT_EQ(cache.entries[1].key.layer, 200u);
  EXPECT_EQ(cache.entries[0].stamp, 100u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
