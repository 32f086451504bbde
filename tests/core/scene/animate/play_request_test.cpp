/*
 * Checks which clip a slot plays in a frame, and since when. play_scene fills the slots and sets
 * the clock to 10, frame_with makes the frame's request, play_targets decides from the scene who
 * takes requests, and slot_play answers for one slot. Without a clip-listed effect the player slot
 * takes the request; with one, the effect takes it and the player slot plays nothing. The targets
 * depend on the installed assets, so they are computed after the last install.
 */
#include "scene/animate/play_request.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "core/scene/emote_test_support.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

FrameInput frame_with(std::optional<FramePlay> play, std::optional<FrameRole> role = {}) {
  FrameInput frame;
  frame.play = play;
  frame.role = role;
  return frame;
}

// An effect bundle whose "death" effect plays its clip of 2 seconds.
SharedCosmeticBundle clip_listed_effect() {
  return test::bundle_with("effect", R"("effects":{"death":{"vanilla":"heart","count":1}})", "",
                           R"("death":{"animation_length":2.0})");
}

// Slot 1 is the player with an emote, slot 2 the full pet, slot 3 an item with its own start.
Scene play_scene() {
  Scene scene = test::player_emote_scene(test::waving_emote());
  EXPECT_FALSE(install_asset(scene, 2, test::full_bundle("pet"), false));
  EXPECT_FALSE(install_asset(scene, 3, test::bundle_with("item", ""), false));
  // With the clock at 10 this start gives the item an age of 2 seconds, whatever the frame
  // requests.
  scene.slots[3].play_start = 8.0;
  scene.clock = 10.0;
  return scene;
}

struct Expected {
  std::uint64_t clip;
  double start;
  bool requested;
  bool pet_role;
};

void expect_play(const std::optional<SlotPlay>& play, const std::optional<Expected>& expected,
                 const std::string& what) {
  // A failed ASSERT returns from this helper, so the reads below never touch an absent play. When
  // both are absent, the check on the next line ends it.
  ASSERT_EQ(play.has_value(), expected.has_value()) << what;
  if (!play) return;
  EXPECT_EQ(play->clip, expected->clip) << what;
  EXPECT_EQ(play->start, expected->start) << what;
  // The 10.0 is the clock set in play_scene and has to change with it. A request of age 0.5 starts
  // at 10 - 0.5 = 9.5; these values are exact in binary, so plain equality works.
  EXPECT_EQ(play->age, 10.0 - expected->start) << what;
  EXPECT_EQ(play->requested, expected->requested) << what;
  EXPECT_EQ(play->pet_role, expected->pet_role) << what;
}

TEST(PlayRequest, ThePlayerSlotPlaysTheRequestAndAPetItsRole) {
  const Scene scene = play_scene();
  const PlayTargets targets = play_targets(scene);
  EXPECT_FALSE(targets.clip_listed);
  const SharedCosmeticBundle& pet = scene.slots[2].asset->shared_bundle;
  ASSERT_EQ(pet->roles.size(), 3u);
  // A pet plays its role's own animation, not the requested clip 7, but takes the start from the
  // request. Without a request it starts at the clock, 10.0, with age 0. The three roles make
  // index 3 the first one it lacks.
  const std::uint64_t sit = pet->roles[2].animation;
  const FramePlay wave{7, 0.5};
  struct Case {
    const char* what;
    FrameInput frame;
    std::size_t slot;
    std::optional<Expected> play;
  };
  const Case cases[] = {
      {"player slot", frame_with(wave), 1, Expected{7, 9.5, true, false}},
      {"player slot, nothing requested", frame_with(std::nullopt), 1, std::nullopt},
      {"pet without a role", frame_with(wave), 2, std::nullopt},
      {"pet in role 2", frame_with(wave, FrameRole{{}, 2}), 2, Expected{sit, 9.5, true, true}},
      {"pet in a role it lacks", frame_with(wave, FrameRole{{}, 3}), 2, std::nullopt},
      {"pet in role 2 without a play", frame_with(std::nullopt, FrameRole{{}, 2}), 2,
       Expected{sit, 10.0, true, true}},
      {"item with its own start", frame_with(wave), 3, Expected{0, 8.0, false, false}},
      {"beyond the slots", frame_with(wave), 9, std::nullopt},
  };
  for (const Case& c : cases)
    expect_play(slot_play(scene, targets, c.slot, c.frame), c.play, c.what);
}

TEST(PlayRequest, ClipListedEffectsTakeTheRequestForAsLongAsTheirListSays) {
  Scene scene = play_scene();
  ASSERT_FALSE(install_asset(scene, 0, clip_listed_effect(), false));
  scene.slots[0].play_start = 9.0;  // a clip-listed slot never plays from its own start
  const CosmeticBundle& effect = *scene.slots[0].asset->shared_bundle;
  ASSERT_EQ(effect.effects.moments.size(), 1u);
  ASSERT_EQ(effect.effects.moments[0].has_clip, 1);
  // Read from the bundle instead of assuming 2.0, so the cases sit right at the limit: an age
  // equal to the listed seconds still plays, one 0.01 above does not.
  const float listed = effect.effects.moments[0].seconds;
  ASSERT_GE(listed, 2.0f);
  const PlayTargets targets = play_targets(scene);
  EXPECT_TRUE(targets.clip_listed);
  struct Case {
    const char* what;
    FramePlay play;
    std::size_t slot;
    bool plays;
  };
  const Case cases[] = {
      {"listed clip within its length", {0, listed}, 0, true},
      {"listed clip past its length", {0, listed + 0.01}, 0, false},
      {"unlisted clip within 3 s", {5, 2.99}, 0, true},
      {"unlisted clip past 3 s", {5, 3.01}, 0, false},
      {"the player slot is no target now", {0, 0.5}, 1, false},
  };
  for (const Case& c : cases) {
    const std::optional<SlotPlay> play = slot_play(scene, targets, c.slot, frame_with(c.play));
    EXPECT_EQ(play.has_value(), c.plays) << c.what;
    if (play) {
      EXPECT_EQ(play->clip, c.play.clip_id) << c.what;
    }
  }
  // The slot's own start of 9.0 would give an age of 1 second, well within the listed time, yet
  // without a request nothing plays.
  EXPECT_FALSE(slot_play(scene, targets, 0, frame_with(std::nullopt)));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
