/*
 * Follows one emote from frame to frame: when it starts, fades in, ends, is stopped, is held or is
 * interrupted. Most tests feed an EmoteRun with plays at rising times. The run carries the entry
 * floats and the fade-out start from one call to the next, so the order of the calls inside a test
 * matters. The resulting EmoteState gives the weight, the fade and the flags, while run.input
 * shows which kind and mode were chosen. The interruption flags and the refusal of unusable
 * storage are checked by direct calls without a run.
 */
#include "scene/animate/emote_machine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/scene/emote_test_support.hpp"
#include "wearer/signal_state.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using test::EmoteRun;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Weights are quotients of float times, so they are compared within a tolerance wherever a fade is
// only partly done.
constexpr float kFadeTolerance = 1e-5f;

using test::clips;
using test::kLoop;
using test::kOnce;

SignalBlock signals_with(std::initializer_list<std::pair<std::size_t, float>> values) {
  SignalBlock block{};
  // Channels are counted from kSignalValuesStart, and a channel that is not listed stays 0, which
  // reads as off.
  for (const auto& [channel, value] : values) block[kSignalValuesStart + channel] = value;
  return block;
}

TEST(EmoteMachine, InterruptionFlagsFollowTheSignalsAndTheRules) {
  // The full emote allows crouching but neither walking nor falling; the defaults allow falling.
  const EmoteRules strict = *test::full_bundle("emote")->rules;
  ASSERT_FALSE(strict.allow_walking);
  ASSERT_TRUE(strict.allow_crouching);
  ASSERT_FALSE(strict.allow_falling);
  const EmoteRules defaults;
  constexpr std::size_t kSneaking = 0, kSprinting = 1, kSwimming = 2, kGliding = 8, kFalling = 10,
                        kSleeping = 13, kMoving = 16;
  struct Case {
    const char* what;
    SignalBlock signals;
    std::uint32_t bits;
    EmoteRules rules;
    std::uint32_t flags;
  };
  // Bit 4 accompanies every cause: moving adds 16, sprinting 32, sneaking 64, falling 128, gliding
  // 256, swimming 512, sleeping 1024 and a hit 2048. A signal counts from 0.5 upwards, so 0.49 is
  // off, and NaN is off too. Sprinting counts only together with moving, hence 4 | 16 | 32 for
  // both and 0 for sprinting alone. Sleeping interrupts even when each of the eight rules is true.
  const Case cases[] = {
      {"still", signals_with({}), 0, strict, 0},
      {"moving", signals_with({{kMoving, 1}}), 0, strict, 4 | 16},
      {"moving at 0.5", signals_with({{kMoving, 0.5f}}), 0, strict, 4 | 16},
      {"moving at 0.49", signals_with({{kMoving, 0.49f}}), 0, strict, 0},
      {"moving as NaN", signals_with({{kMoving, kNaN}}), 0, strict, 0},
      {"sprinting while moving", signals_with({{kMoving, 1}, {kSprinting, 1}}), 0, strict,
       4 | 16 | 32},
      {"sprinting alone", signals_with({{kSprinting, 1}}), 0, strict, 0},
      {"sneaking, allowed", signals_with({{kSneaking, 1}}), 0, strict, 0},
      {"sneaking, default", signals_with({{kSneaking, 1}}), 0, defaults, 4 | 64},
      {"falling", signals_with({{kFalling, 1}}), 0, strict, 4 | 128},
      {"falling, default", signals_with({{kFalling, 1}}), 0, defaults, 0},
      {"gliding", signals_with({{kGliding, 1}}), 0, defaults, 4 | 256},
      {"swimming", signals_with({{kSwimming, 1}}), 0, defaults, 4 | 512},
      {"sleeping", signals_with({{kSleeping, 1}}), 0, defaults, 4 | 1024},
      {"sleeping, everything allowed", signals_with({{kSleeping, 1}}), 0,
       EmoteRules{true, true, true, true, true, true, true, true}, 4 | 1024},
      {"hit (event bit 1)", signals_with({}), 0x2, defaults, 4 | 2048},
      {"other events", signals_with({}), ~0x2u, defaults, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(emote_interruption_flags(c.signals, c.rules, c.bits), c.flags) << c.what;
  }
  // A block too short to hold a signal leaves it off.
  const SignalBlock moving = signals_with({{kMoving, 1}});
  // The span stops just before channel 16, the moving signal, so the 1 stored there is out of
  // reach and no flag is raised.
  EXPECT_EQ(emote_interruption_flags(std::span(moving).first(kSignalValuesStart + 16), strict, 0),
            0u);
}

// The weight of a clip played from row time 0 and seen at `age`.
struct WeightCase {
  float age;
  float weight;
  bool finished;
};

// One run serves all the cases, so the ages must rise: an age that falls back by more than a
// millisecond would count as a restart.
void expect_weights(std::uint64_t clip, std::initializer_list<WeightCase> cases) {
  EmoteRun run;
  for (const WeightCase& c : cases) {
    const EmoteState& state = run.play(clips(), clip, c.age);
    EXPECT_EQ(state.present, 1) << "age " << c.age;
    EXPECT_NEAR(state.weight, c.weight, kFadeTolerance) << "age " << c.age;
    // The fade follows the fade in alone. At age 1.07 the one-second clip has weight 0.5 because
    // it has ended, yet its fade is still 1.
    EXPECT_NEAR(state.fade, std::fmin(c.age / kEmoteFadeSeconds, 1.0f), kFadeTolerance)
        << "age " << c.age;
    EXPECT_EQ((state.flags & kEmoteFinished) != 0, c.finished) << "age " << c.age;
    // Visibility follows the weight, so the very first frame at age 0 is present but not visible.
    EXPECT_EQ((state.flags & kEmoteVisible) != 0, c.weight > 0.0f) << "age " << c.age;
    EXPECT_EQ(state.flags & kEmoteNotFaded, 0u) << "age " << c.age;
    EXPECT_EQ(run.entry[kEmoteEntryWeight], state.weight) << "age " << c.age;
  }
}

TEST(EmoteMachine, AClipFadesInAndFallsToZeroWithinTheFadeAfterItsEnd) {
  // The fade lasts 0.14 s, so age 0.07 gives 0.07 / 0.14 = 0.5. After the end at 1.0 the weight
  // falls at the same rate: age 1.07 gives 1 - 0.07 / 0.14 = 0.5 and age 1.14 gives 0. The
  // finished flag is set from exactly 1.0 and stays set after the weight has reached 0.
  expect_weights(kOnce, {{0.0f, 0.0f, false},
                         {0.07f, 0.5f, false},
                         {0.5f, 1.0f, false},
                         {1.0f, 1.0f, true},
                         {1.07f, 0.5f, true},
                         {1.14f, 0.0f, true},
                         {2.0f, 0.0f, true}});
}

TEST(EmoteMachine, ALoopingClipNeverReportsFinished) {
  // Age 1.14 is where a clip that plays once would have reached weight 0; the loop keeps full
  // weight there and long after.
  expect_weights(kLoop, {{0.07f, 0.5f, false},
                         {0.99f, 1.0f, false},
                         {1.0f, 1.0f, false},
                         {1.14f, 1.0f, false},
                         {7.5f, 1.0f, false}});
}

TEST(EmoteMachine, ARestartFadesInAgain) {
  EmoteRun run;
  EXPECT_EQ(run.play(clips(), kOnce, 0.5f).weight, 1.0f);
  // The age fell back by more than a millisecond: the clip started over.
  EXPECT_NEAR(run.play(clips(), kOnce, 0.035f).weight, 0.25f, kFadeTolerance);
  EXPECT_EQ(run.entry[kEmoteEntryAge], 0.035f);
  // The weight keeps following the new age: 0.105 / 0.14 = 0.75.
  EXPECT_NEAR(run.play(clips(), kOnce, 0.105f).weight, 0.75f, kFadeTolerance);
  EXPECT_EQ(run.play(clips(), kOnce, 0.14f).weight, 1.0f);
  // A millisecond back is the same play.
  EXPECT_NEAR(run.play(clips(), kOnce, 0.1395f).weight, 1.0f - 0.0005f / kEmoteFadeSeconds,
              kFadeTolerance);
  EXPECT_EQ(run.input.kind, EmoteInputKind::playing);
}

TEST(EmoteMachine, AStoppedPlayFadesOutFromItsLastWeight) {
  struct Case {
    const char* what;
    float last_age;  // when the play was last seen
    float last_weight;
  };
  const Case cases[] = {{"fully in", 0.5f, 1.0f}, {"half faded in", 0.07f, 0.5f}};
  for (const Case& c : cases) {
    EmoteRun run;
    run.play(clips(), kOnce, c.last_age);
    // The play is missed only 0.05 s after it was last seen, and the fade-out is measured from
    // that first frame without it, not from the last frame with it.
    const float stop = c.last_age + 0.05f;
    for (const float after : {0.0f, 0.07f, 0.105f}) {
      const EmoteState& state = run.stopped(clips(), stop + after);
      EXPECT_EQ(run.input.kind, EmoteInputKind::fading_out) << c.what << " +" << after;
      EXPECT_EQ(run.input.animation, kOnce) << c.what;
      // The fade-out scales the last weight instead of starting from 1, so a clip stopped half way
      // in does not jump up. Stopped at 0.5 and seen 0.07 s later, it has 0.5 * (1 - 0.07 / 0.14)
      // = 0.25.
      EXPECT_NEAR(state.weight, c.last_weight * (1.0f - after / kEmoteFadeSeconds), kFadeTolerance)
          << c.what << " +" << after;
      EXPECT_EQ(state.flags, kEmoteFadingOut | kEmoteVisible) << c.what << " +" << after;
      EXPECT_EQ(state.fade, 1.0f) << c.what;
    }
    // The later stopped frames must not move the start of the fade-out, or it would never come to
    // an end.
    EXPECT_EQ(run.fade_out, stop) << c.what;
    // Faded out (a millisecond spares the float rounding of the time since the stop): nothing
    // is shown and the entry forgets the clip.
    const EmoteState& gone = run.stopped(clips(), stop + kEmoteFadeSeconds + 0.001f);
    EXPECT_EQ(gone.present, 0) << c.what;
    EXPECT_EQ(run.input.kind, EmoteInputKind::nothing) << c.what;
    EXPECT_EQ(run.entry[kEmoteEntryClip], 0.0f) << c.what;
    EXPECT_EQ(run.entry[kEmoteEntryWeight], 0.0f) << c.what;
  }
}

TEST(EmoteMachine, APlayThatComesBackDuringItsFadeOutStartsAnew) {
  EmoteRun run;
  run.play(clips(), kOnce, 0.5f);
  run.stopped(clips(), 0.6f);
  EXPECT_EQ(run.input.kind, EmoteInputKind::fading_out);
  // The same clip at a later age: not restarted, but the pending fade-out makes it a new start.
  const EmoteState& state = run.play(clips(), kOnce, 0.62f);
  EXPECT_EQ(run.input.kind, EmoteInputKind::playing);
  EXPECT_EQ(state.weight, 1.0f);
  // Minus infinity means that no fade-out is pending. Full weight returns at once because age 0.62
  // lies well past the fade in.
  EXPECT_EQ(run.fade_out, -std::numeric_limits<float>::infinity());
}

TEST(EmoteMachine, AHeldEmoteShowsUnfadedFreezesAndFadesOutWhenReleased) {
  EmoteRun run;
  // Age 0.02 would give a weight of about 0.14 in a fade in, but a held emote skips the fade and
  // shows at full weight.
  const EmoteState& first = run.play(clips(), kOnce, 0.02f, true);
  EXPECT_EQ(run.input.mode, kEmoteModeHeldFirst);
  EXPECT_EQ(first.weight, 1.0f);
  EXPECT_EQ(first.fade, 1.0f);
  EXPECT_EQ(first.flags, kEmoteVisible | kEmoteNotFaded);
  EXPECT_EQ(run.entry[kEmoteEntryHoldLevel], kEmoteHeldLevel);

  // Until the pose is stored every held frame shows the clip's end again.
  run.play(clips(), kOnce, 0.04f, true);
  EXPECT_EQ(run.input.mode, 0);
  // Storing the time marks the pose as kept; the next held frame then switches to the frozen mode
  // and raises the hold level.
  freeze_held_emote(run.entry, 0.04f);
  EXPECT_EQ(run.entry[kEmoteEntryFrozenTime], 0.04f);
  run.play(clips(), kOnce, 0.06f, true);
  EXPECT_EQ(run.input.mode, kEmoteModeFrozen);
  EXPECT_EQ(run.entry[kEmoteEntryHoldLevel], kEmoteFrozenLevel);

  // Released while the play goes on: the frozen pose fades out.
  const EmoteState& released = run.play(clips(), kOnce, 0.08f, false);
  EXPECT_EQ(run.input.kind, EmoteInputKind::fading_out);
  EXPECT_EQ(run.input.mode, kEmoteModeFrozen);
  EXPECT_EQ(released.weight, 1.0f);
  EXPECT_EQ(released.flags, kEmoteVisible | kEmoteFadingOut);
  EXPECT_NEAR(run.play(clips(), kOnce, 0.15f, false).weight, 0.5f, kFadeTolerance);
  EXPECT_EQ(run.play(clips(), kOnce, 0.22f, false).present, 0);
}

TEST(EmoteMachine, AHeldPlayThatRestartsIsNotAFirstHeldFrame) {
  EmoteRun run;
  run.play(clips(), kOnce, 0.5f);
  // The age drops from 0.5 to 0.1 in the same frame in which the hold begins. The hold level still
  // rises, but the mode stays 0 instead of kEmoteModeHeldFirst.
  run.play(clips(), kOnce, 0.1f, true);
  EXPECT_EQ(run.input.mode, 0);
  EXPECT_EQ(run.entry[kEmoteEntryHoldLevel], kEmoteHeldLevel);
}

TEST(EmoteMachine, InterruptionsAndPlacementGoWithThePlayNotWithTheFadeOut) {
  EmoteRun run;
  const EmotePlacement place{1, 2.0f, 3.0f, -4.0f, 90.0f};
  EmoteFrame frame;
  frame.play = EmotePlay{kOnce, 0.5f, true};
  frame.placement = place;
  frame.missing_variable = true;
  frame.interruptions = kEmoteInterrupted | kEmoteStopMoving;
  frame.now = 0.5f;
  const EmoteState& playing = run.frame(clips(), frame);
  EXPECT_EQ(playing.flags, kEmoteVisible | kEmoteInterrupted | kEmoteStopMoving);
  EXPECT_EQ(playing.placement, place);
  // The entry keeps the placement in floats 4 to 8 as valid, x, y, z and yaw, and the missing
  // variable mark in float 9.
  EXPECT_EQ((std::array<float, 6>{run.entry[4], run.entry[5], run.entry[6], run.entry[7],
                                  run.entry[8], run.entry[9]}),
            (std::array<float, 6>{1, 2, 3, -4, 90, 1}));

  // Only the play is removed. The frame still carries the interruption flags, so their absence
  // below shows that a fade-out ignores them, while the placement is still reported.
  frame.play.reset();
  frame.now = 0.6f;
  const EmoteState& fading = run.frame(clips(), frame);
  EXPECT_EQ(fading.flags, kEmoteVisible | kEmoteFadingOut);
  EXPECT_EQ(fading.placement, place);
}

TEST(EmoteMachine, WithoutAFullEntryOrAFadeOutFloatThereIsNoEmote) {
  // One float short is enough for refusal: the state needs the full entry, and nothing may be
  // written to a part of it.
  std::array<float, kEmoteEntryFloats - 1> short_entry{};
  std::array<float, kEmoteEntryFloats> entry{};
  float fade_out = -std::numeric_limits<float>::infinity();
  EmoteFrame frame;
  frame.play = EmotePlay{kOnce, 0.5f, true};
  frame.now = 0.5f;
  EXPECT_EQ(emote_state_input(frame, short_entry, &fade_out).kind, EmoteInputKind::nothing);
  EXPECT_EQ(emote_state_input(frame, entry, nullptr).kind, EmoteInputKind::nothing);
  EXPECT_EQ(short_entry, (std::array<float, kEmoteEntryFloats - 1>{}));
  EXPECT_EQ(entry, (std::array<float, kEmoteEntryFloats>{}));
  freeze_held_emote(short_entry, 1.0f);
  EXPECT_EQ(short_entry, (std::array<float, kEmoteEntryFloats - 1>{}));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
