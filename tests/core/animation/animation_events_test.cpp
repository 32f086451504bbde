/*
 * Runs timeline scripts over windows of animation time and reads back Molang variables to learn
 * which scripts ran and in what order. The first tests build windows by hand over a shared set of
 * animations and pass them to step_animation_events; a separate test checks how a window's bounds
 * are worked out. The last one lets a controller tick produce the windows and then steps them, as
 * a frame would. Variables live in the harness, so they carry over between steps within a case,
 * while a new harness starts them afresh.
 */
#include "animation/animation_events.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/allocation_count.hpp"
#include "core/controller/controller_tick_support.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::animations_json;
using testing::controllers_json;
using testing::TickCall;
using testing::TickHarness;

// Most scripts append their digit to v.log, so the value spells the order in which they ran;
// the ones of several windows record where they came in the order.
// Animations named by what their timelines hold.
const std::string kTimelines = animations_json(R"(
    "looping": {"loop": true, "animation_length": 1,
                "timeline": {"0.0": "v.log = v.log * 10 + 1;", "0.5": "v.log = v.log * 10 + 2;"}},
    "once": {"animation_length": 1, "timeline": {"1.0": "v.log = v.log * 10 + 3;",
                                                 "1.5": "v.log = v.log * 10 + 4;"}},
    "instant": {"loop": true, "animation_length": 0, "timeline": {"0": "v.log = v.log * 10 + 5;"}},
    "counted": {"loop": true, "animation_length": 1, "timeline": {"0.5": "v.count = v.count + 1;"}},
    "at_30": {"animation_length": 1, "timeline": {"0.3": "v.n = v.n + 1; v.at_30 = v.n;"}},
    "at_20": {"animation_length": 1, "timeline": {"0.2": "v.n = v.n + 1; v.at_20 = v.n;"}},
    "also_20": {"animation_length": 1, "timeline": {"0.2": "v.n = v.n + 1; v.also_20 = v.n;"}},
    "at_90": {"animation_length": 1, "timeline": {"0.9": "v.n = v.n + 1;"}})");

// Windows refer to animations by position in the asset, so names are resolved here. A missing name
// records a test failure and yields 0, which lets the caller go on with the first animation
// instead of indexing out of range.
std::size_t animation_index(const TickHarness& h, const std::string& name) {
  for (std::size_t i = 0; i < h.asset.animations.size(); ++i) {
    if (h.asset.animations[i].name == name) return i;
  }
  ADD_FAILURE() << "no animation " << name;
  return 0;
}

// A window with its start given: (start, end] of animation time.
AnimationEventWindow given_window(std::size_t animation, float start, float end,
                                  float start_delay = 0.0f) {
  // Mode 1 makes the start field count as given; without it the start would be derived from the
  // frame times.
  AnimationEventWindow window;
  window.mode = 1;
  window.start = start;
  window.time = end;
  window.animation = animation;
  window.delays.start_delay = start_delay;
  return window;
}

// The expected log is read digit by digit: 121 means script 1, then 2, then 1 again. A case in
// which nothing runs expects 0, which is also what the unset variable reads as.
TEST(StepAnimationEvents, RunsTheScriptsOfOneWindowInTimelineOrderAcrossLoops) {
  struct Case {
    std::string what;
    std::string animation;
    float start;
    float end;
    float start_delay;
    double log;
  };
  // In the first case the window (0.75, 2.25] of a one-second loop meets the scripts at 1.0, 1.5
  // and 2.0, giving 1, 2, 1. For the animation played once, the script at 1.5 lies past its length
  // of 1 and does not run even when the window reaches 50. With a start delay of 0.5, a window
  // ending at 0.5 just reaches animation time 0 and runs script 1.
  const std::vector<Case> cases = {
      {"two loops touched", "looping", 0.75f, 2.25f, 0.0f, 121.0},
      {"an event at the start is not run again", "looping", 0.5f, 1.0f, 0.0f, 1.0},
      {"played once, the window that reaches its end", "once", 0.5f, 1.0f, 0.0f, 3.0},
      {"played once, never again after its end", "once", 1.0f, 50.0f, 0.0f, 0.0},
      {"played once, a window far beyond its end", "once", 0.5f, 50.0f, 0.0f, 3.0},
      {"not started within its start delay", "looping", -1.0f, 0.4f, 0.5f, 0.0},
      {"started at the end of its start delay", "looping", -1.0f, 0.5f, 0.5f, 1.0},
      {"a loop without length fires once, when it starts", "instant", -1.0f, 5.0f, 0.0f, 5.0},
      {"and not after", "instant", 0.0f, 5.0f, 0.0f, 0.0},
  };
  for (const Case& c : cases) {
    // A fresh harness per case keeps digits logged by one case out of the next.
    TickHarness h(kTimelines, controllers_json(""));
    MolangEvalState eval = h.eval_state();
    const AnimationEventWindow window =
        given_window(animation_index(h, c.animation), c.start, c.end, c.start_delay);
    step_animation_events({.animations = h.asset.animations, .windows = {&window, 1}}, eval,
                          h.scratch.collected_scripts);
    EXPECT_EQ(h.variable("log"), c.log) << c.what;
  }
}

// The counted animation has one script per loop, so the count equals the number of scripts run and
// shows the cap directly.
TEST(StepAnimationEvents, RunsOnlyTheLastScriptsOfAWindowThatSpansManyLoops) {
  TickHarness h(kTimelines, controllers_json(""));
  MolangEvalState eval = h.eval_state();
  const std::size_t counted = animation_index(h, "counted");
  // The first window covers the script times 0.5 to 1000.5, which is 1001 candidates; the second
  // covers 2.5, 3.5 and 4.5, which is three.
  const std::vector<AnimationEventWindow> windows = {given_window(counted, 0.0f, 1000.6f),
                                                     given_window(counted, 2.0f, 4.6f)};
  // The span has length 1, so only the long window is stepped here.
  step_animation_events({.animations = h.asset.animations, .windows = {windows.data(), 1}}, eval,
                        h.scratch.collected_scripts);
  EXPECT_EQ(h.variable("count"), static_cast<double>(kMaxScriptsPerWindow));
  h.set_variable("count", 0.0f);
  step_animation_events({.animations = h.asset.animations, .windows = windows}, eval,
                        h.scratch.collected_scripts);
  // The cap holds for each window separately: the long one is cut to the limit and the short one
  // still adds its three.
  EXPECT_EQ(h.variable("count"), static_cast<double>(kMaxScriptsPerWindow + 3));
}

// Each script raises v.n and stores the new value under its own name, so a variable holds the rank
// at which its script ran. A 0 means the script was not part of the case.
TEST(StepAnimationEvents, InterleavesSeveralWindowsByProgress) {
  struct Case {
    std::string what;
    std::vector<std::string> animations;
    double at_30;
    double at_20;
    double also_20;
  };
  // These windows alone fill the fixed area, so the two appended after them overflow it. Their
  // scripts sit at 90 %, so a correct sort must still bring the overflowed ones to ranks 1 and 2.
  const std::vector<std::string> padding(kFixedCollectedScripts, "at_90");
  std::vector<std::string> crowded = padding;
  crowded.insert(crowded.end(), {"at_30", "at_20"});
  // In the first case at_30 has the earlier window, yet at_20 gets rank 1 because 0.2 comes before
  // 0.3. On a tie at 0.2, the window that comes first in the list wins.
  const std::vector<Case> cases = {
      {"20 % before 30 %", {"at_30", "at_20"}, 2.0, 1.0, 0.0},
      {"equal progress in window order", {"also_20", "at_20"}, 0.0, 2.0, 1.0},
      {"the other way round", {"at_20", "also_20"}, 0.0, 1.0, 2.0},
      {"more scripts than the fixed area holds", crowded, 2.0, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    TickHarness h(kTimelines, controllers_json(""));
    MolangEvalState eval = h.eval_state();
    std::vector<AnimationEventWindow> windows;
    for (const std::string& name : c.animations) {
      windows.push_back(given_window(animation_index(h, name), 0.0f, 1.0f));
    }
    step_animation_events({.animations = h.asset.animations, .windows = windows}, eval,
                          h.scratch.collected_scripts);
    EXPECT_EQ(h.variable("at_30"), c.at_30) << c.what;
    EXPECT_EQ(h.variable("at_20"), c.at_20) << c.what;
    EXPECT_EQ(h.variable("also_20"), c.also_20) << c.what;
    // Each window holds exactly one script, so the final count proves that none was lost or run
    // twice.
    EXPECT_EQ(h.variable("n"), static_cast<double>(c.animations.size())) << c.what;
  }
}

// Scripts beyond the fixed area go to the caller's scratch list, which keeps its storage.
TEST(StepAnimationEvents, MoreScriptsThanTheFixedAreaHoldsAllocateNothingOnceTheScratchGrew) {
  TickHarness h(kTimelines, controllers_json(""));
  MolangEvalState eval = h.eval_state();
  // One window more than the fixed area holds, before the two whose ranks are checked, makes the
  // run depend on the scratch list.
  std::vector<AnimationEventWindow> windows(kFixedCollectedScripts + 1,
                                            given_window(animation_index(h, "at_90"), 0.0f, 1.0f));
  windows.push_back(given_window(animation_index(h, "at_30"), 0.0f, 1.0f));
  windows.push_back(given_window(animation_index(h, "at_20"), 0.0f, 1.0f));
  const std::uint64_t allocations = bench::steady_allocations([&] {
    // The counter restarts in every run; otherwise the ranks checked below would grow with the
    // number of runs measured.
    h.set_variable("n", 0.0f);
    step_animation_events({.animations = h.asset.animations, .windows = windows}, eval,
                          h.scratch.collected_scripts);
  });
  EXPECT_EQ(allocations, 0u);
  // The second run sorted what it collected over the first run's list.
  EXPECT_EQ(h.variable("at_20"), 1.0);
  EXPECT_EQ(h.variable("at_30"), 2.0);
  EXPECT_EQ(h.variable("n"), static_cast<double>(windows.size()));
}

// Covers how the start and end of a window are chosen from its own fields and from the previous
// and current frame times.
TEST(EventWindowBounds, FollowTheFrameFromTheStateEntryOrStartWhereGiven) {
  AnimationEventWindow window;
  window.time = 1.5f;
  window.frame_based = 1;
  window.entry_time = 2.0f;
  window.entry_time_again = 1.75f;
  window.offset = 0.25f;
  struct Case {
    std::string what;
    std::uint32_t mode;
    std::uint32_t use_alternative;
    float previous;
    float frame;
    float start;
    float end;
  };
  // In the first case the start is 3.0 - 1.75 + 0.25 = 1.5, from the second entry time, while the
  // end is 3.5 - 2.0 + 0.25 = 1.75, from the first. A given or alternative start takes precedence
  // over the frame-based one, and the end is then the window's time, 1.5. An infinite previous
  // frame also falls back to that time.
  const std::vector<Case> cases = {
      {"frame based: start from the second entry time", 0, 0, 3.0f, 3.5f, 1.5f, 1.75f},
      {"given start", 1, 0, 3.0f, 3.5f, -1.0f, 1.5f},
      {"the alternative start", 1, 1, 3.0f, 3.5f, 0.5f, 1.5f},
      {"the alternative start without mode 1", 0, 1, 3.0f, 3.5f, 0.5f, 1.5f},
      {"frame times not finite: the frame's length back from the end", 0, 0,
       -std::numeric_limits<float>::infinity(), 3.5f, -std::numeric_limits<float>::infinity(),
       1.5f},
  };
  for (const Case& c : cases) {
    window.mode = c.mode;
    window.start = -1.0f;
    window.use_alternative = c.use_alternative;
    window.alternative_start = 0.5f;
    const EventWindowBounds bounds = event_window_bounds(window, c.previous, c.frame);
    EXPECT_EQ(bounds.start, c.start) << c.what;
    EXPECT_EQ(bounds.end, c.end) << c.what;
  }
  // The start is now the window's time less the frame's length: 1.5 - (3.5 - 3.0) = 1.0.
  window.frame_based = 0;
  window.mode = 0;
  window.use_alternative = 0;
  EXPECT_EQ(event_window_bounds(window, 3.0f, 3.5f).start, 1.0f) << "not frame based";
}

// A state whose animation has a script at time 0: entered with scripts allowed the script runs
// at once and its window starts at 0; otherwise the window starts before 0 and the scene runs it.
TEST(EnterState, RunsTheScriptsAtTimeZeroOnceWhetherAtEntryOrFromTheWindow) {
  const std::string animations = animations_json(R"(
      "starts": {"animation_length": 2, "timeline": {"0": "v.log = v.log * 10 + 1;"}},
      "later": {"animation_length": 2, "start_delay": 0.5,
                "timeline": {"0": "v.log = v.log * 10 + 2;"}})");
  struct Case {
    std::string what;
    std::string animation;
    bool events;
    double log_after_entry;
    std::size_t windows;
    double log_after_stepping;
  };
  // When entry has already run the script, stepping must leave the log at 1; a second run would
  // make it 11. When it has not, the log goes from 0 to 1 in the first step.
  const std::vector<Case> cases = {
      {"scripts allowed", "starts", true, 1.0, 1, 1.0},
      {"scripts left to the scene", "starts", false, 0.0, 1, 1.0},
      {"a start delay queues no window", "later", true, 0.0, 0, 0.0},
  };
  for (const Case& c : cases) {
    TickHarness h(animations, controllers_json(R"("ctl": {"states": {"default":
        {"animations": [")" + c.animation + R"("]}}})"));
    // Restarting enters the default state at 1.0, which is where a script at time 0 can run.
    h.tick(1.0f, {.restart = true, .events = c.events});
    EXPECT_EQ(h.variable("log"), c.log_after_entry) << c.what;
    ASSERT_EQ(h.output.event_windows.size(), c.windows) << c.what;
    // Stepping with equal frame times leaves no frame length, so a script that runs here comes
    // from the window's given start.
    MolangEvalState eval = h.eval_state();
    step_animation_events({.animations = h.asset.animations,
                           .windows = h.output.event_windows,
                           .previous_frame = 1.0f,
                           .frame = 1.0f},
                          eval, h.scratch.collected_scripts);
    EXPECT_EQ(h.variable("log"), c.log_after_stepping) << c.what;
    // A quarter second later the script at 0 must not repeat, and the delayed animation is still
    // inside its 0.5 second delay.
    h.tick(1.25f, {.events = c.events});
    step_animation_events({.animations = h.asset.animations,
                           .windows = h.output.event_windows,
                           .previous_frame = 1.0f,
                           .frame = 1.25f},
                          eval, h.scratch.collected_scripts);
    EXPECT_EQ(h.variable("log"), c.log_after_stepping) << c.what << ", next frame";
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
