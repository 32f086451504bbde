/*
 * Drives controllers through a harness one tick at a time and checks what each tick leaves behind
 * in the stored record, the variables, the poses and the output. JSON text is turned into a
 * harness; a test then sets variables or overwrites the stored words and times, ticks at a chosen
 * time and reads the results back. The harness carries its state from one tick to the next, so the
 * order and the times of the calls matter. The job tests go a level lower: one builds the job by
 * hand to see bad input refused, the other compares shared with private scratch memory frame by
 * frame.
 */
#include "controller/controller_tick.hpp"

#include <cmath>
#include <functional>
#include <limits>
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

// "a" (initial) goes to "b" while v.go is set; both record the delta_time they see in v.dt.
const std::string kTwoStates = controllers_json(R"("ctl": {"initial_state": "a", "states": {
    "b": {"variables": {"dt": {"input": "q.delta_time"}}, "transitions": [{"a": "!v.go"}]},
    "a": {"variables": {"dt": {"input": "q.delta_time"}}, "transitions": [{"b": "v.go"}],
          "on_entry": ["v.entries = v.entries + 1;"]}}})");

// Elapsed time is now minus the last tick time: 1.0 then 1.5 gives 0.5. It is 0 on the first call,
// when the clock goes back, and on a resync or restart, so a new start never sees a jump in time.
TEST(ControllerTick, ElapsedTimeComesFromTheLastCallUnlessStartingOver) {
  TickHarness h(animations_json(""), kTwoStates);
  // A new record holds zeros: state 0 ("b", the first in the document) entered at time 0.
  h.set_variable("go", 1.0f);
  // State 0 is "b", not the initial state "a", and with v.go set its transition "!v.go" does not
  // fire, so the record's zeros are used as they are.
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
  // Resync keeps the stored state and its entry time and runs no entry script, so v.entries stays
  // 0. Restart goes to "a", stamps the entry time with 3.0 and runs on_entry once. For restart
  // v.go must be 0, or the transition of "a" to "b" could fire.
  const std::vector<Case> cases = {
      {"resync keeps the state", {.resync = true}, 1.0f, "b", 0.0f, 0.0},
      {"restart enters the initial state now", {.restart = true}, 0.0f, "a", 3.0f, 1.0},
  };
  for (const Case& c : cases) {
    // The low byte of the first word is the current state, here 0 for "b", and the next byte is
    // the previous state plus one, so that 0 can mean none. The 1 stored there must be gone after
    // either call. The second word holds the held-state bits.
    h.words = {0 | (1 << 8), 0};
    h.times = {0.0f, 0.0f};
    // An ordinary tick at 3.0 would see 1 second elapsed from here. The expected dt of 0 therefore
    // shows that the stored time was ignored, while the later check on 3.0 shows that it was still
    // updated.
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

// A record can outlive the controller it was written for. State 7 does not exist among two states,
// so the tick acts like a restart: the initial state, entered at the current time 6.0, with the
// previous state and all held bits dropped instead of being read as indices.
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

// The record's room, not the size of the set, bounds how many controllers run. Each entry script
// sets a variable of its own, so a controller that was skipped shows as a 0.
TEST(ControllerTick, ControllersBeyondTheRecordAreNotTicked) {
  const std::string three = controllers_json(R"(
      "first": {"states": {"default": {"on_entry": ["v.first = 1;"]}}},
      "second": {"states": {"default": {"on_entry": ["v.second = 1;"]}}},
      "third": {"states": {"default": {"on_entry": ["v.third = 1;"]}}})");
  TickHarness h(animations_json(""), three);
  // Without this the test could pass for the wrong reason, with a third controller that was never
  // read from the JSON.
  ASSERT_EQ(h.asset.set.controllers.size(), 3u);
  h.resize(2);
  h.times.push_back(0.0f);  // a time without a word does not make room for a third
  h.tick(1.0f, {.restart = true});
  EXPECT_EQ(h.variable("first"), 1.0);
  EXPECT_EQ(h.variable("second"), 1.0);
  EXPECT_EQ(h.variable("third"), 0.0);
}

// Controllers run in document order on one set of variables. The first tick makes v.shared 1 and
// the second makes it 2; "seen" is 2 only if "reader" runs after "writer" within the same tick,
// since a value from the frame before would be 1.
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

// The remaining time of an animation played once is its start delay plus its length minus the time
// in the state: 0.5 + 3 - 1 = 2.5, and it goes on below zero once over, 3.5 - 10 = -6.5. A holding
// animation or an empty state adds no length, which leaves minus the time in the state. Looping,
// holding or having transitions each keep the summary from being settled.
TEST(ControllerTick, SettleSummarySaysWhetherAnythingCanStillChange) {
  struct Case {
    std::string what;
    std::string state;
    float now;
    std::uint32_t settled;
    float remaining;
  };
  // The value for no controllers at all: minus infinity is below every finite time, so it never
  // wins when the longest time is taken.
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
    // The restart at 0 puts the state's entry at 0, so the time of the next tick is also the time
    // spent in the state.
    h.tick(0.0f, {.restart = true});
    h.tick(c.now);
    EXPECT_EQ(h.output.settled, c.settled) << c.what;
    EXPECT_FLOAT_EQ(h.output.remaining, c.remaining) << c.what;
  }
  // A set without controllers has nothing left to change, so it counts as settled.
  TickHarness none(kSettleAnimations, controllers_json(""));
  none.tick(1.0f);
  EXPECT_EQ(none.output.settled, 1u);
  EXPECT_EQ(none.output.remaining, kNoneLeft);
}

// At 0.5 the short animation has 1 - 0.5 = 0.5 seconds left and the long one 4 - 0.5 = 3.5. The
// summary covers the whole set, so the larger value is the one reported.
TEST(ControllerTick, SettleSummaryTakesTheLongestOfAllControllers) {
  const std::string two = controllers_json(R"(
      "short": {"states": {"default": {"animations": ["short"]}}},
      "long": {"states": {"default": {"animations": ["long"]}}})");
  TickHarness h(animations_json(R"("short": {"animation_length": 1},
                                   "long": {"animation_length": 4})"),
                two);
  h.tick(0.0f, {.restart = true});
  h.tick(0.5f);
  EXPECT_EQ(h.output.settled, 1u);
  EXPECT_FLOAT_EQ(h.output.remaining, 3.5f);
}

// A controller that changes state every few frames with a blend, fires an effect on entry and
// plays an animation with a script and a particle event.
const std::string kBusyAnimations = animations_json(R"(
    "swing": {"loop": true, "animation_length": 1, "timeline": {"0.5": "v.beats = v.beats + 1;"},
              "particle_effects": {"0.25": {"effect": "spark"}},
              "bones": {"body": {"rotation": {"0": [0, 0, 0], "1": [90, 0, 0]}}}},
    "lift": {"animation_length": 2, "anim_time_update": "q.anim_time + q.delta_time * 3",
             "bones": {"body": {"position": {"0": [0, 0, 0], "2": [0, 4, 0]}},
                       "arm": {"rotation": [0, 0, "q.anim_time * 10"]}}})");
// The transitions depend on q.anim_time alone, so advancing the clock is enough to make the
// controller swing between its states; no test has to set a variable. "lift" brings an animation
// with its own time update into the mix.
const std::string kBusy = controllers_json(R"("ctl": {"initial_state": "a", "states": {
    "a": {"animations": ["swing"], "transitions": [{"b": "q.anim_time > 0.3"}],
          "blend_transition": 0.2, "particle_effects": [{"effect": "spark"}]},
    "b": {"animations": ["swing", "lift"], "transitions": [{"a": "q.anim_time > 0.45"}],
          "blend_transition": 0.1}}})");

// A refused job must leave no half-written state behind, so everything a tick can write is copied
// first and compared afterwards. Each case starts from a valid job and spoils one thing in it or
// in its set, which ties the refusal to that one change.
TEST(ControllerTickJob, AnInvalidJobIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    std::string what;
    std::function<void(ControllerTickJob&, ControllerSet&)> change;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"as read", [](ControllerTickJob&, ControllerSet&) {}, true},
      {"no set", [](ControllerTickJob& job, ControllerSet&) { job.set = nullptr; }, false},
      {"no eval state", [](ControllerTickJob& job, ControllerSet&) { job.eval = nullptr; }, false},
      {"no request list", [](ControllerTickJob& job, ControllerSet&) { job.requests = nullptr; },
       false},
      {"no output", [](ControllerTickJob& job, ControllerSet&) { job.output = nullptr; }, false},
      {"an initial state beyond the states",
       [](ControllerTickJob&, ControllerSet& set) { set.controllers[0].initial_state = 2; }, false},
      {"a controller without states",
       [](ControllerTickJob&, ControllerSet& set) { set.controllers[0].states.clear(); }, false},
      {"more states than the record can name",
       [](ControllerTickJob&, ControllerSet& set) {
         // One state more than the limit. The count has to be checked because the record stores
         // state numbers in a limited number of bits.
         set.controllers[0].states.resize(kMaxControllerStates + 1);
       },
       false},
      {"a broken controller beyond the record's room is not ticked",
       [](ControllerTickJob&, ControllerSet& set) {
         // The record was made for the single controller of kBusy, so this second one has no room
         // in it. It is never ticked, and its initial state 9 must not make the job invalid.
         set.controllers.push_back(set.controllers[0]);
         set.controllers[1].initial_state = 9;
       },
       true},
  };
  for (const Case& c : cases) {
    TickHarness h(kBusyAnimations, kBusy);
    // Runs a second of frames first, so that the record, clocks, variables and lists hold real
    // values. The two assertions below make sure of it for the lists: comparing empty ones would
    // prove little.
    h.tick_every(0.0f, 1.0f, 0.1f, {.restart = true});
    ASSERT_FALSE(h.output.event_windows.empty()) << c.what;
    ASSERT_FALSE(h.requests.empty()) << c.what;
    // A value no blend is expected to produce by chance. If the refused tick so much as reset the
    // poses, the 7s would be gone.
    const PoseAccumulator marked{{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
    h.poses.assign(1, marked);
    const std::vector<std::uint32_t> words = h.words;
    const std::vector<float> times = h.times;
    const std::vector<float> clocks = h.animation_times;
    const std::vector<float> variables = h.variables;
    const std::size_t requests = h.requests.size();
    const std::size_t windows = h.output.event_windows.size();
    const float last_tick_time = h.last_tick_time;

    MolangEvalState eval = h.eval_state();
    ControllerTickJob job = h.job(1.5f, eval);
    // Applied after the job is built and before it is validated; the job refers to the harness's
    // set, so edits to the set are seen through it.
    c.change(job, h.asset.set);
    EXPECT_EQ(job.validate(), c.valid) << c.what;
    // The tick has to check the job itself and report the same verdict as validate, since callers
    // may not have called validate first.
    EXPECT_EQ(tick_controllers(job, h.scratch), c.valid) << c.what;
    // An accepted job changes most of what was copied, so only the new tick time is checked for
    // it.
    if (c.valid) {
      EXPECT_EQ(h.last_tick_time, 1.5f) << c.what;
      continue;
    }
    EXPECT_EQ(h.words, words) << c.what;
    EXPECT_EQ(h.times, times) << c.what;
    EXPECT_EQ(h.animation_times, clocks) << c.what;
    EXPECT_EQ(h.variables, variables) << c.what;
    EXPECT_EQ(h.last_tick_time, last_tick_time) << c.what;
    EXPECT_EQ(h.poses.at(0), marked) << c.what;
    EXPECT_EQ(h.requests.size(), requests) << c.what;
    EXPECT_EQ(h.output.event_windows.size(), windows) << c.what;
  }
}

TEST(ControllerTickJob, OneScratchServesEveryWearerAndASteadyFrameAllocatesNothing) {
  // Two wearers of one asset, one with a scratch of its own and one sharing its scratch with a
  // wearer of another asset (more bones, no clocks of its own): they must not tell apart.
  TickHarness alone(kBusyAnimations, kBusy, {"body", "arm"});
  TickHarness shared(kBusyAnimations, kBusy, {"body", "arm"});
  TickHarness other(kSettleAnimations, controllers_json(R"("ctl": {"states": {
      "default": {"animations": ["once", "loop"], "transitions": [{"default": "v.never"}]}}})"),
                    {"body", "arm", "leg"});
  ControllerTickScratch& scratch = other.scratch;
  // The order matters: "other" ticks just before "shared" on the same scratch, so "shared" starts
  // from leftovers of a different asset with another number of bones. The call is taken by value,
  // so setting its scratch here does not reach the next frame.
  const auto frame = [&](float now, TickCall call) {
    for (TickHarness* h : {&alone, &shared, &other}) h->requests.clear();
    alone.tick(now, call);
    call.scratch = &scratch;
    other.tick(now, call);
    shared.tick(now, call);
  };
  // The size assertion protects the indexing in the loop after it. It leaves only this lambda when
  // it fails, so the outer frame loop goes on.
  const auto same_frame = [&](float now) {
    EXPECT_EQ(shared.poses, alone.poses) << now;
    EXPECT_EQ(shared.requests.size(), alone.requests.size()) << now;
    ASSERT_EQ(shared.output.event_windows.size(), alone.output.event_windows.size()) << now;
    for (std::size_t i = 0; i < alone.output.event_windows.size(); ++i) {
      EXPECT_EQ(shared.output.event_windows[i].time, alone.output.event_windows[i].time) << now;
    }
    EXPECT_EQ(shared.output.sampled_animations.size(), alone.output.sampled_animations.size());
    EXPECT_EQ(shared.words, alone.words) << now;
    EXPECT_EQ(shared.animation_times, alone.animation_times) << now;
  };
  frame(0.0f, {.restart = true, .events = true});
  std::size_t changes = 0;
  // Two seconds at 60 frames a second. They also serve as the warm-up in which buffers reach their
  // working size before allocations are counted.
  for (int k = 1; k <= 120; ++k) {
    const float now = static_cast<float>(k) / 60.0f;
    frame(now, {.events = true});
    same_frame(now);
    // The entry time is the time of the tick that entered the state, stored unchanged, so exact
    // equality marks a frame with a state change.
    changes += alone.entry_time() == now ? 1 : 0;
  }
  EXPECT_GE(changes, 4u) << "the frames change state and blend";
  // Only ticking is measured, for one more second that carries on from frame 120; the comparisons
  // stay outside because test assertions could allocate.
  const std::uint64_t allocations = bench::steady_allocations([&] {
    for (int k = 121; k <= 180; ++k) frame(static_cast<float>(k) / 60.0f, {.events = true});
  });
  EXPECT_EQ(allocations, 0u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
