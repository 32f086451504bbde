#include "controller/controller_tick.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/controller/controller_tick_support.hpp"

namespace brisklume {
namespace {

using testing::animations_json;
using testing::controllers_json;
using testing::TickCall;
using testing::TickHarness;

// "a" (initial) goes to "b" while v.go is set; both record the delta_time they see in v.dt.
const std::string kTwoStates = controllers_json(R"("ctl": {"initial_state": "a", "states": {
    "b": {"variables": {"dt": {"input": "q.delta_time"}}, "transitions": [{"a": "!v.go"}]},
    "a": {"variables": {"dt": {"input": "q.delta_time"}}, "transitions": [{"b": "v.go"}],
          "on_entry": ["v.entries = v.entries + 1;"]}}})");

TEST(ControllerTick, ElapsedTimeComesFromTheLastCallUnlessStartingOver) {
  TickHarness h(animations_json(""), kTwoStates);
  // A new record holds zeros: state 0 ("b", the first in the document) entered at time 0.
  h.set_variable("go", 1.0f);
  h.tick(1.0f);
  EXPECT_EQ(h.current_name(), "b");
  EXPECT_EQ(h.variable("dt"), 0.0) << "the first call has no elapsed time";
  EXPECT_EQ(h.last_tick_time, 1.0f);
  h.tick(1.5f);
  EXPECT_EQ(h.variable("dt"), 0.5);
  h.tick(1.25f);
  EXPECT_EQ(h.variable("dt"), 0.0) << "a clock that went back";

  struct Case {
    std::string what;
    TickCall call;
    float go;
    std::string state;
    float entry_time;
    double entries;
  };
  const std::vector<Case> cases = {
      {"resync keeps the state", {.resync = true}, 1.0f, "b", 0.0f, 0.0},
      {"restart enters the initial state now", {.restart = true}, 0.0f, "a", 3.0f, 1.0},
  };
  for (const Case& c : cases) {
    h.words = {0 | (1 << 8), 0};
    h.times = {0.0f, 0.0f};
    h.last_tick_time = 2.0f;
    h.set_variable("go", c.go);
    h.set_variable("entries", 0.0f);
    h.tick(3.0f, c.call);
    EXPECT_EQ(h.current_name(), c.state) << c.what;
    EXPECT_EQ(h.entry_time(), c.entry_time) << c.what;
    EXPECT_EQ(h.previous_plus_one(), 0u) << c.what;
    EXPECT_EQ(h.held_states(), 0u) << c.what;
    EXPECT_EQ(h.variable("dt"), 0.0) << c.what;
    EXPECT_EQ(h.variable("entries"), c.entries) << c.what;
    EXPECT_EQ(h.last_tick_time, 3.0f) << c.what;
  }
}

TEST(ControllerTick, AStoredStateTheControllerLacksStartsOver) {
  TickHarness h(animations_json(""), kTwoStates);
  h.words = {7 | (3 << 8), 0xFF};
  h.times = {5.0f, 4.0f};
  h.tick(6.0f);
  EXPECT_EQ(h.current_name(), "a");
  EXPECT_EQ(h.entry_time(), 6.0f);
  EXPECT_EQ(h.previous_plus_one(), 0u);
  EXPECT_EQ(h.held_states(), 0u);
}

TEST(ControllerTick, ControllersBeyondTheRecordAreNotTicked) {
  const std::string three = controllers_json(R"(
      "first": {"states": {"default": {"on_entry": ["v.first = 1;"]}}},
      "second": {"states": {"default": {"on_entry": ["v.second = 1;"]}}},
      "third": {"states": {"default": {"on_entry": ["v.third = 1;"]}}})");
  TickHarness h(animations_json(""), three);
  ASSERT_EQ(h.asset.set.controllers.size(), 3u);
  h.resize(2);
  h.times.push_back(0.0f);  // a time without a word does not make room for a third
  h.tick(1.0f, {.restart = true});
  EXPECT_EQ(h.variable("first"), 1.0);
  EXPECT_EQ(h.variable("second"), 1.0);
  EXPECT_EQ(h.variable("third"), 0.0);
}

TEST(ControllerTick, LaterControllersSeeTheVariablesOfEarlierOnes) {
  const std::string two = controllers_json(R"(
      "writer": {"states": {"default": {"variables": {"shared": {"input": "v.shared + 1"}}}}},
      "reader": {"states": {"default": {"variables": {"seen": {"input": "v.shared"}}}}})");
  TickHarness h(animations_json(""), two);
  h.tick(1.0f);
  h.tick(2.0f);
  EXPECT_EQ(h.variable("shared"), 2.0);
  EXPECT_EQ(h.variable("seen"), 2.0);
}

// Animations for the settle summary: played once for 3 s, looping, holding.
const std::string kSettleAnimations = animations_json(R"(
    "once": {"animation_length": 3, "start_delay": 0.5},
    "loop": {"loop": true, "animation_length": 3},
    "hold": {"loop": "hold_on_last_frame", "animation_length": 3})");

TEST(ControllerTick, SettleSummarySaysWhetherAnythingCanStillChange) {
  struct Case {
    std::string what;
    std::string state;
    float now;
    std::uint32_t settled;
    float remaining;
  };
  const float kNoneLeft = -std::numeric_limits<float>::infinity();
  const std::vector<Case> cases = {
      {"played once, a second in", R"({"animations": ["once"]})", 1.0f, 1, 2.5f},
      {"played once, long over", R"({"animations": ["once"]})", 10.0f, 1, -6.5f},
      {"looping", R"({"animations": ["once", "loop"]})", 1.0f, 0, 2.5f},
      {"holding", R"({"animations": ["hold"]})", 1.0f, 0, -1.0f},
      {"no animations", R"({})", 2.0f, 1, -2.0f},
      {"with transitions", R"({"animations": ["once"], "transitions": [{"s": "v.never"}]})", 1.0f,
       0, 1.0f},
  };
  for (const Case& c : cases) {
    TickHarness h(kSettleAnimations, controllers_json(R"("ctl": {"initial_state": "s",
        "states": {"s": )" + c.state + "}}"));
    h.tick(0.0f, {.restart = true});
    h.tick(c.now);
    EXPECT_EQ(h.buffers.settled, c.settled) << c.what;
    EXPECT_FLOAT_EQ(h.buffers.remaining, c.remaining) << c.what;
  }
  TickHarness none(kSettleAnimations, controllers_json(""));
  none.tick(1.0f);
  EXPECT_EQ(none.buffers.settled, 1u);
  EXPECT_EQ(none.buffers.remaining, kNoneLeft);
}

TEST(ControllerTick, SettleSummaryTakesTheLongestOfAllControllers) {
  const std::string two = controllers_json(R"(
      "short": {"states": {"default": {"animations": ["short"]}}},
      "long": {"states": {"default": {"animations": ["long"]}}})");
  TickHarness h(animations_json(R"("short": {"animation_length": 1},
                                   "long": {"animation_length": 4})"),
                two);
  h.tick(0.0f, {.restart = true});
  h.tick(0.5f);
  EXPECT_EQ(h.buffers.settled, 1u);
  EXPECT_FLOAT_EQ(h.buffers.remaining, 3.5f);
}

}  // namespace
}  // namespace brisklume
