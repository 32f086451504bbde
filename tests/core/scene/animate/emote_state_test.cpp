/*
 * Checks write_emote_state on its own, with hand-made inputs instead of a run over frames. It
 * combines the age, the stored start delay and the way the play ends into a weight, a fade and
 * flags, and writes the weight and the delay back to the entry. The play description decides where
 * the end comes from: a clip of the list, the remaining time of controllers, or no end at all.
 * Several tests reuse one entry across calls, since later frames read what earlier ones stored.
 */
#include "scene/animate/emote_state.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "core/scene/emote_test_support.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kFadeTolerance = 1e-5f;

using test::clips;

EmoteStateInput playing(float age, std::uint8_t mode = kEmoteModeFaded) {
  EmoteStateInput input;
  input.kind = EmoteInputKind::playing;
  input.age = age;
  input.mode = mode;
  return input;
}

AnimationEventWindow window_of(std::uint64_t animation) {
  AnimationEventWindow window;
  window.animation = animation;
  return window;
}

TEST(WriteEmoteState, ControllersListTheirAnimationsOnceAndEndWithTheirRemainingTime) {
  // The repeats lie within each list and across both. Windows come first and a repeat is dropped,
  // so 4, 1, 4 followed by 1, 7, 7 becomes 4, 1, 7.
  const std::array<AnimationEventWindow, 3> windows{window_of(4), window_of(1), window_of(4)};
  const std::array<std::uint64_t, 3> more{1, 7, 7};
  struct Case {
    const char* what;
    EmotePlayKind kind;
    float remaining;
    float weight;
    bool finished;
  };
  // Seen 0.5 s after the start: fully faded in.
  const Case cases[] = {
      {"no end", EmotePlayKind::controllers, 0.2f, 1.0f, false},
      {"ending later", EmotePlayKind::controllers_ending, 0.2f, 1.0f, false},
      {"ending now", EmotePlayKind::controllers_ending, 0.0f, 1.0f, true},
      {"ended half a fade ago", EmotePlayKind::controllers_ending, -0.07f, 0.5f, true},
      {"ended a fade ago", EmotePlayKind::controllers_ending, -0.14f, 0.0f, true},
      {"remaining not a number", EmotePlayKind::controllers_ending, kNaN, 1.0f, false},
  };
  for (const Case& c : cases) {
    // Entry and state are new for each case, so no stored weight or delay carries over.
    std::array<float, kEmoteEntryFloats> entry{};
    EmoteState state;
    EmotePlayDescription play{
        .kind = c.kind, .windows = windows, .animations = more, .remaining = c.remaining};
    write_emote_state(playing(0.5f), true, 0.0f, clips(), entry, state, play);
    EXPECT_EQ(state.active_animations, (std::vector<std::uint64_t>{4, 1, 7})) << c.what;
    EXPECT_NEAR(state.weight, c.weight, kFadeTolerance) << c.what;
    EXPECT_EQ((state.flags & kEmoteFinished) != 0, c.finished) << c.what;
  }
}

TEST(WriteEmoteState, AFixedWeightKeepsTheCallersAnimations) {
  std::array<float, kEmoteEntryFloats> entry{};
  EmoteState state;
  state.active_animations = {3, 5};
  // Frozen (not faded): full weight from the first instant.
  write_emote_state(playing(0.0f, kEmoteModeFrozen), false, 0.0f, clips(), entry, state, {});
  EXPECT_EQ(state.active_animations, (std::vector<std::uint64_t>{3, 5}));
  EXPECT_EQ(state.weight, 1.0f);
  EXPECT_EQ(state.fade, 1.0f);
  EXPECT_EQ(state.flags, kEmoteVisible | kEmoteNotFaded);
  // Faded: the fade in still applies, the play's own end does not.
  write_emote_state(playing(0.07f), false, 0.0f, clips(), entry, state, {});
  // Only the fade is partial here; the weight stays 1, unlike that of a played clip at the same
  // age.
  EXPECT_EQ(state.weight, 1.0f);
  EXPECT_NEAR(state.fade, 0.5f, kFadeTolerance);
}

TEST(WriteEmoteState, TheFadeInRunsFromTheStoredStartDelay) {
  std::array<float, kEmoteEntryFloats> entry{};
  EmoteState state;
  const EmotePlayDescription clip = EmotePlayDescription::played_clip(0);
  // Age and delay are equal, so the time since the start is 0 and so is the weight. The true
  // argument says the clip was sampled, which stores the delay.
  write_emote_state(playing(0.3f), true, 0.3f, clips(), entry, state, clip);
  EXPECT_EQ(entry[kEmoteEntryStartDelay], 0.3f);
  EXPECT_EQ(state.weight, 0.0f);
  EXPECT_EQ(state.flags & kEmoteVisible, 0u);
  EXPECT_EQ(state.active_animations, std::vector<std::uint64_t>{0});
  // A later frame that did not sample the clip reads the delay back.
  write_emote_state(playing(0.37f), false, 99.0f, clips(), entry, state, clip);
  EXPECT_NEAR(state.weight, 0.5f, kFadeTolerance);
  EXPECT_EQ(entry[kEmoteEntryStartDelay], 0.3f);
  // The end is the clip's length after the delay.
  write_emote_state(playing(1.31f), false, 0.0f, clips(), entry, state, clip);
  EXPECT_EQ(state.flags & kEmoteFinished, kEmoteFinished);
  write_emote_state(playing(1.29f), false, 0.0f, clips(), entry, state, clip);
  EXPECT_EQ(state.flags & kEmoteFinished, 0u);
}

TEST(WriteEmoteState, ShortEntriesAreReadAndWrittenOnlyAsFarAsTheyReach) {
  const EmotePlayDescription clip = EmotePlayDescription::played_clip(0);
  // Without a start delay float the delay is 0 and nothing is stored.
  std::array<float, 3> three{5, 5, 5};
  EmoteState state;
  // The delay passed in equals the age and would give weight 0. It cannot be stored, so it counts
  // as 0 and the weight is 0.5, which still fits into the third float.
  write_emote_state(playing(0.07f), true, 0.07f, clips(), three, state, clip);
  EXPECT_NEAR(state.weight, 0.5f, kFadeTolerance);
  EXPECT_EQ(three, (std::array<float, 3>{5, 5, state.weight}));
  // Without a weight float a fade out has nothing to fade.
  std::array<float, 2> two{5, 5};
  EmoteStateInput fading;
  fading.kind = EmoteInputKind::fading_out;
  // A fade-out multiplies the stored weight by this factor. Even at 1 the result is 0, because
  // there is no stored weight to read, and the emote is present without being visible.
  fading.fade_factor = 1.0f;
  write_emote_state(fading, false, 0.0f, clips(), two, state, clip);
  EXPECT_EQ(state.present, 1);
  EXPECT_EQ(state.weight, 0.0f);
  EXPECT_EQ(state.flags, kEmoteFadingOut);
  EXPECT_EQ(two, (std::array<float, 2>{5, 5}));
}

TEST(WriteEmoteState, NothingOrAClipBeyondTheListWritesNothing) {
  std::array<float, kEmoteEntryFloats> entry{};
  // Values that no call here would produce, so an unwanted write to the entry or the state shows
  // up.
  entry[kEmoteEntryWeight] = 0.75f;
  EmoteState state;
  state.weight = 0.25f;
  write_emote_state({}, true, 1.0f, clips(), entry, state, EmotePlayDescription::played_clip(0));
  EmoteStateInput beyond = playing(0.5f);
  // The size of the list is the first index past its end.
  beyond.animation = clips().size();
  write_emote_state(beyond, true, 1.0f, clips(), entry, state,
                    EmotePlayDescription::played_clip(beyond.animation));
  EXPECT_EQ(state.present, 0);
  EXPECT_EQ(state.weight, 0.25f);
  EXPECT_EQ(entry[kEmoteEntryWeight], 0.75f);
  EXPECT_EQ(entry[kEmoteEntryStartDelay], 0.0f);
  // The controllers need no clip of the list.
  write_emote_state(beyond, true, 1.0f, clips(), entry, state,
                    {.kind = EmotePlayKind::controllers});
  EXPECT_EQ(state.present, 1);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
