/*
 * Checks how the animations of a controller's states become bone poses: the time each is sampled
 * at, its weight, how an old state's pose fades or is held after a change, and what is reported
 * for events and finish queries. Most tests rotate a single bone about X with simple rates, so the
 * expected angle can be worked out from the clock. The usual path is a restart at a known time to
 * fix the state's entry, then a tick at the time of interest, then a look at the pose and output.
 */
#include "controller/state_animations.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/controller/controller_tick_support.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::animations_json;
using testing::controllers_json;
using testing::TickHarness;

// Degrees of slack for rotations that went through quaternions or float clocks.
constexpr float kDegrees = 1e-3f;

// "rot10" turns the body 10 degrees about X; "ramp" turns it 10 degrees per second for 10 s.
const std::string kAnimations = animations_json(R"(
    "rot10": {"loop": true, "animation_length": 1, "bones": {"body": {"rotation": [10, 0, 0]}}},
    "ramp": {"animation_length": 10,
             "bones": {"body": {"rotation": {"0": [0, 0, 0], "10": [100, 0, 0]}}}},
    "pulse": {"loop": true, "animation_length": 1, "loop_delay": 0.5,
              "bones": {"body": {"rotation": {"0": [0, 0, 0], "1": [100, 0, 0]}}}},
    "late": {"animation_length": 2, "start_delay": 1, "timeline": {"0.5": "v.t = 1;"},
             "bones": {"body": {"rotation": [30, 0, 0]}}},
    "hold": {"loop": "hold_on_last_frame", "animation_length": 1,
             "bones": {"body": {"rotation": {"0": [0, 0, 0], "1": [90, 0, 0]}}}})");

// One controller "ctl" whose states are `states`, starting in "a".
std::string controller(const std::string& states) {
  // The caller's states land inside an object that must define "a". The order in which they are
  // written gives their indices, which the checks on previous states and held bits rely on.
  return controllers_json(R"("ctl": {"initial_state": "a", "states": {)" + states + "}}");
}

// Pose 0 belongs to the body, the bone that the shared animations turn.
float rotation_x(const TickHarness& h) {
  return h.poses.at(0).rotation[0];
}

// "b" has no animations, so after the change the angle is just the fading share of the 10 degrees
// from "a". With 0.5 seconds, 0.1 after the change leaves 0.8 * 10 = 8. The previous state reads
// 1, index 0 plus one, while the blend runs and returns to 0 once it has ended; with no blend it
// is never kept.
TEST(ApplyControllerStates, BlendsThePreviousPoseOutOverItsBlend) {
  struct Frame {
    float now;
    float rotation;
    std::uint32_t previous_plus_one;
  };
  struct Case {
    std::string what;
    std::string blend;
    std::vector<Frame> frames;
  };
  const std::vector<Case> cases = {
      {"half a second",
       "0.5",
       {{1.0f, 10.0f, 1}, {1.1f, 8.0f, 1}, {1.4f, 2.0f, 1}, {1.5f, 0.0f, 0}, {1.6f, 0.0f, 0}}},
      {"a curve", R"({"0": 1, "1": 0})", {{1.25f, 7.5f, 1}, {1.75f, 2.5f, 1}, {2.5f, 0.0f, 0}}},
      {"no blend", "0", {{1.0f, 0.0f, 0}}},
  };
  for (const Case& c : cases) {
    TickHarness h(kAnimations, controller(R"(
        "a": {"animations": ["rot10"], "transitions": [{"b": "v.go"}],
              "blend_transition": )" + c.blend +
                                          R"(},
        "b": {})"));
    h.tick(0.0f, {.restart = true});
    EXPECT_NEAR(rotation_x(h), 10.0f, kDegrees) << c.what;
    h.set_variable("go", 1.0f);
    // This tick makes the change and sets the entry time to 1.0. A frame at 1.0 in the table ticks
    // again with no time passed and must give the same pose.
    h.tick(1.0f);
    for (const Frame& frame : c.frames) {
      h.tick(frame.now);
      EXPECT_NEAR(rotation_x(h), frame.rotation, kDegrees) << c.what << " at " << frame.now;
      EXPECT_EQ(h.previous_plus_one(), frame.previous_plus_one) << c.what << " at " << frame.now;
    }
  }
}

// "pulse" repeats every 1 + 0.5 seconds: at 1.2 it is in the delay and holds its end of 100, and
// at 1.7 it is 0.2 into the next round, giving 20. "late" is not sampled before its delay of 1 is
// over. A window is reported only for it, as it alone has timeline events.
TEST(ApplyStateAnimations, SamplesAtTheClockAfterTheDelays) {
  struct Case {
    std::string what;
    std::string animation;
    float now;
    float rotation;
    std::size_t windows;
  };
  const std::vector<Case> cases = {
      {"inside a ramp", "ramp", 2.5f, 25.0f, 0},
      {"past its end", "ramp", 20.0f, 100.0f, 0},
      {"before a start delay", "late", 0.5f, 0.0f, 0},
      {"after a start delay, with a window for its events", "late", 1.5f, 30.0f, 1},
      {"a loop held through its loop delay", "pulse", 1.2f, 100.0f, 0},
      {"the next loop", "pulse", 1.7f, 20.0f, 0},
  };
  for (const Case& c : cases) {
    TickHarness h(kAnimations, controller(R"("a": {"animations": [")" + c.animation + "\"]}"));
    h.tick(0.0f, {.restart = true});
    h.tick(c.now);
    EXPECT_NEAR(rotation_x(h), c.rotation, kDegrees) << c.what;
    EXPECT_EQ(h.output.event_windows.size(), c.windows) << c.what;
    // The one case expecting 0 degrees is the one before the start delay, where nothing is
    // sampled, so the angle also tells the number of samples.
    EXPECT_EQ(h.output.sampled_animations.size(), c.rotation != 0.0f ? 1u : 0u) << c.what;
  }
}

// The state is entered at 2.0 and looked at 1.5 seconds later. The window's time is the full 1.5,
// with the start delay of 1 passed beside it and not subtracted. Animation 3 is the place of
// "late" in the list. The sampled entry has the same time but differs in its frame_based and
// marker values.
TEST(ApplyStateAnimations, ATimeWindowFollowsTheFrameFromTheStateEntry) {
  TickHarness h(kAnimations, controller(R"("a": {"animations": ["late"]})"));
  h.tick(2.0f, {.restart = true});
  h.tick(3.5f);
  ASSERT_EQ(h.output.event_windows.size(), 1u);
  const AnimationEventWindow& w = h.output.event_windows[0];
  EXPECT_EQ(w.mode, 0u);
  EXPECT_EQ(w.frame_based, 1u);
  EXPECT_EQ(w.use_alternative, 0u);
  EXPECT_EQ(w.entry_time, 2.0f);
  EXPECT_EQ(w.entry_time_again, 2.0f);
  EXPECT_EQ(w.animation, 3u);
  EXPECT_EQ(w.delays.start_delay, 1.0f);
  EXPECT_EQ(w.time, 1.5f);
  EXPECT_EQ(w.state_time, 1.5f);
  EXPECT_EQ(w.marker, 0u);
  EXPECT_EQ(w.fresh, 0u);
  const AnimationEventWindow& s = h.output.sampled_animations.at(0);
  EXPECT_EQ(s.mode, 0u);
  EXPECT_EQ(s.frame_based, 0u);
  EXPECT_EQ(s.time, 1.5f);
  EXPECT_EQ(s.marker, 1u);
}

// The angle is 10 times the state weight, held to at most 1, times the blend weight, which has no
// upper limit: 2 and 0.5 give 1 * 0.5 * 10 = 5, while 0.5 and 3 give 15. If either factor is zero
// or negative, the animation adds nothing and does not turn the bone backwards.
TEST(ApplyStateAnimations, WeighsByTheClampedStateWeightTimesTheBlendWeight) {
  struct Case {
    std::string what;
    std::string weight;
    std::string blend_weight;
    float rotation;
  };
  const std::vector<Case> cases = {
      {"plain", "1", "1", 10.0f},
      {"a state weight above 1 counts as 1", "2", "0.5", 5.0f},
      {"a negative weight is inactive", "-1", "1", 0.0f},
      {"a weight of 0 is inactive", "0", "1", 0.0f},
      {"a negative blend weight is inactive", "1", "-2", 0.0f},
      {"a blend weight above 1 is kept", "0.5", "3", 15.0f},
  };
  for (const Case& c : cases) {
    TickHarness h(animations_json(R"("w": {"blend_weight": )" + c.blend_weight +
                                  R"(, "bones": {"body": {"rotation": [10, 0, 0]}}})"),
                  controller(R"("a": {"animations": [{"w": ")" + c.weight + "\"}]}"));
    h.tick(0.0f, {.restart = true});
    EXPECT_NEAR(rotation_x(h), c.rotation, kDegrees) << c.what;
  }
}

// Animations of a state add up: at 5 seconds the ramp gives 50 and rot10 gives 10. For a static
// target the ramp is taken at time 0, where it gives 0, so only the 10 remain although the clock
// has moved on to 6.
TEST(ApplyStateAnimations, AStaticTargetSamplesEveryAnimationAtTimeZero) {
  TickHarness h(kAnimations, controller(R"("a": {"animations": ["ramp", "rot10"]})"));
  h.tick(0.0f, {.restart = true});
  h.tick(5.0f);
  EXPECT_NEAR(rotation_x(h), 60.0f, kDegrees);
  h.target.is_static = true;
  h.tick(6.0f);
  EXPECT_NEAR(rotation_x(h), 10.0f, kDegrees);
}

// Each state has a bit, by its index, that records whether its animations had finished when it was
// last left. Entering "a" again with its bit set starts at the last pose; with the bit clear the
// animation plays from its beginning.
TEST(ApplyStateAnimations, AHoldAnimationThatHadFinishedShowsItsLastPoseOnReentry) {
  TickHarness h(kAnimations, controller(R"(
      "a": {"animations": ["hold"], "transitions": [{"b": "v.go"}],
            "variables": {"any": {"input": "q.any_animation_finished"},
                          "all": {"input": "q.all_animations_finished"}}},
      "b": {"transitions": [{"a": "!v.go"}]})"));
  h.tick(0.0f, {.restart = true});
  h.tick(0.5f);
  EXPECT_NEAR(rotation_x(h), 45.0f, kDegrees);
  EXPECT_EQ(h.variable("any"), 0.0);
  // The variable is set before the tick, so the change happens within that tick and the new
  // state's entry time is `now`.
  const auto switch_to = [&](float go, float now) {
    h.set_variable("go", go);
    h.tick(now);
  };
  // Left unfinished: a's bit stays clear.
  switch_to(1.0f, 0.6f);
  // "a" was left after 0.6 of its 1 second. "b" has not been left yet, so its bit is clear as
  // well.
  EXPECT_EQ(h.held_states(), 0u);
  switch_to(0.0f, 0.7f);
  EXPECT_NEAR(rotation_x(h), 0.0f, kDegrees) << "played from the start";
  // "a" was entered again at 0.7, so 1.3 seconds have passed and the animation has reached its
  // end.
  h.tick(2.0f);
  EXPECT_NEAR(rotation_x(h), 90.0f, kDegrees);
  // Left finished: held (b, without animations, counted as finished when it was left).
  switch_to(1.0f, 2.1f);
  // Bit 1 was set when "b" was left at 0.7, and bit 0 now, as "a" is left after finishing.
  EXPECT_EQ(h.held_states(), 0b11u);
  switch_to(0.0f, 2.2f);
  EXPECT_EQ(h.current_name(), "a");
  EXPECT_NEAR(rotation_x(h), 90.0f, kDegrees) << "the last pose from the first frame";
  EXPECT_EQ(h.variable("any"), 1.0) << "finished at once";
  EXPECT_EQ(h.variable("all"), 1.0);
}

// Two bones of one animation that drive one pose sum their values before the pose takes them:
// 1 + (1e8 - 1e8) stays 1, where adding them one after the other would lose the 1 in 1e8.
TEST(ApplyStateAnimations, BonesSharingAPoseAddUpBeforeThePoseTakesThem) {
  TickHarness h(animations_json(R"(
      "one": {"loop": true, "bones": {"body": {"rotation": [1, 0, 0]}}},
      "pair": {"loop": true, "bones": {"left": {"rotation": [100000000, 0, 0]},
                                       "right": {"rotation": [-100000000, 0, 0]}}})"),
                controller(R"("a": {"animations": ["one", "pair"]})"));
  // One entry for each of the two bones of "pair", both pointing at pose 0, the same pose that
  // "one" turns.
  const std::optional<std::uint32_t> onto_body[] = {0, 0};
  for (std::size_t a = 0; a < h.asset.animations.size(); ++a) {
    // Finds "pair" by its number of bones, so the test does not depend on the order of the
    // animations.
    if (h.asset.animations[a].bones.size() == 2) h.bone_maps.at(a) = onto_body;
  }
  h.target.bone_maps = h.bone_maps;
  h.tick(0.0f, {.restart = true});
  // Floats near 1e8 lie 8 apart, so 1 + 1e8 rounds back to 1e8 and taking 1e8 away would leave 0.
  // Only summing the pair first gives 1.
  EXPECT_EQ(rotation_x(h), 1.0f);
}

// There is no blend, so the change at 3.0 is a cut. With holding on, the ramp's angle at that
// moment, 3 * 10 = 30, stays for as long as "b" lasts and does not climb to 40 at 4.0; with it
// off, the empty state shows 0 at once.
TEST(ApplyControllerStates, HoldsThePreviousPoseWhenAskedToAfterACut) {
  const std::string states = R"(
      "a": {"animations": ["ramp"], "transitions": [{"b": "v.go"}]},
      "b": {})";
  for (const bool hold : {false, true}) {
    TickHarness h(kAnimations, controller(states));
    h.asset.set.hold_last_pose = hold;
    h.tick(0.0f, {.restart = true});
    h.tick(2.0f);
    h.set_variable("go", 1.0f);
    for (const float now : {3.0f, 4.0f, 9.0f}) {
      h.tick(now);
      EXPECT_NEAR(rotation_x(h), hold ? 30.0f : 0.0f, kDegrees) << hold << " at " << now;
    }
  }
}

// An animation has finished once its start delay and length have passed, 0.5 + 2 = 2.5 for "once",
// with the end itself included; one that holds its last frame counts too. With nothing to play,
// "all" is true and "any" is false, and names that resolve to nothing are treated like an empty
// list.
TEST(AnimationFinishFlags, CountFromTheStartDelayAndTheLength) {
  const std::string animations = animations_json(R"(
      "once": {"animation_length": 2, "start_delay": 0.5},
      "hold": {"loop": "hold_on_last_frame", "animation_length": 1})");
  struct Case {
    std::string what;
    std::string played;
    float now;
    double all;
    double any;
  };
  const std::vector<Case> cases = {
      {"just before", R"(["once"])", 2.4f, 0.0, 0.0},
      {"at its end", R"(["once"])", 2.5f, 1.0, 1.0},
      {"one of two", R"(["once", "hold"])", 1.5f, 0.0, 1.0},
      {"no animations", "[]", 1.0f, 1.0, 0.0},
      {"names that resolve to nothing", R"(["missing"])", 1.0f, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    TickHarness h(animations, controller(R"("a": {"animations": )" + c.played + R"(,
        "variables": {"all": {"input": "q.all_animations_finished"},
                      "any": {"input": "q.any_animation_finished"}}})"));
    h.tick(0.0f, {.restart = true});
    h.tick(c.now);
    EXPECT_EQ(h.variable("all"), c.all) << c.what;
    EXPECT_EQ(h.variable("any"), c.any) << c.what;
  }
}

// An own clock adds to its last value on each tick instead of being derived from the state's
// entry. With the update adding twice the elapsed time, one second gives 2 and so 20 degrees, and
// half a second more gives 3 and so 30.
TEST(AnimationTime, OwnClocksRunAtTheirUpdateOrAtTheWearersSpeed) {
  const std::string update = animations_json(R"(
      "fast": {"animation_length": 10, "anim_time_update": "q.anim_time + q.delta_time * 2",
               "bones": {"body": {"rotation": {"0": [0, 0, 0], "10": [100, 0, 0]}}}})");
  TickHarness fast(update, controller(R"("a": {"animations": ["fast"]})"));
  fast.tick(0.0f, {.restart = true});
  fast.tick(1.0f);
  EXPECT_NEAR(rotation_x(fast), 20.0f, kDegrees);
  fast.tick(1.5f);
  EXPECT_NEAR(rotation_x(fast), 30.0f, kDegrees);
  // The state and its entry time survive a resync, so this shows that own clocks are stored
  // separately and must be cleared too. The elapsed time is 0 as well, so the update adds nothing.
  fast.tick(2.0f, {.resync = true});
  EXPECT_NEAR(rotation_x(fast), 0.0f, kDegrees) << "resync zeroes the clocks";

  // A reaction at full level with weight 1 doubles the speed of own clocks.
  TickHarness sped(kAnimations, controller(R"("a": {"animations": ["ramp"]})"));
  // "ramp" has no time update of its own; this setting gives it an own clock that follows the
  // wearer's speed.
  sped.asset.set.own_clocks = true;
  ReactionEnvelopes envelopes;
  // With no fade time and a switch long past, the envelope is at its full level, so the speed does
  // not change during the test.
  envelopes.envelopes[0] = {
      .weight = 1.0f, .fade_seconds = 0.0f, .seconds_since_switch = 100.0f, .on = 1};
  envelopes.count = 1;
  sped.envelopes = envelopes;
  sped.tick(0.0f, {.restart = true});
  sped.tick(1.0f);
  EXPECT_NEAR(rotation_x(sped), 20.0f, kDegrees);
  // The clock stands at 2 after one second, which leaves 10 - 2 = 8. Time since the state's entry
  // would have given 9.
  EXPECT_FLOAT_EQ(sped.output.remaining, 8.0f) << "the settle summary reads the own clock";
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
