/*
 * Builds small controllers as JSON text, ticks them through TickHarness and reads back the current
 * state's name, the variables and the queued effect requests. The scripts leave traces in
 * variables, so a test can tell what ran and in which order, not just where the controller ended.
 * A tick with `restart` enters the initial state and runs its transitions in the same call, which
 * is why many cases need a single tick.
 */
#include "controller/state_changes.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/controller/controller_tick_support.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::animations_json;
using testing::controllers_json;
using testing::TickHarness;

const std::string kNoAnimations = animations_json("");

// A program that runs out of its 2000 steps before it reaches `tail`.
std::string out_of_steps(const std::string& tail) {
  std::string text;
  // Each assignment has to cost nearly two steps for this to work: 1100 of them at two steps make
  // 2200, past the 2000, while at one step each `tail` would still run.
  for (int i = 0; i < 1100; ++i) text += "v.n = 1;";
  return text + tail;
}

// One controller whose initial state "s" has `transitions`; every other state is final.
std::string from_s(const std::string& transitions) {
  // `transitions` is pasted in as it stands and must be a complete JSON array. States a, b and c
  // have no transitions of their own, so the state reached from s is also the one the tick ends
  // in.
  return controllers_json(R"("ctl": {"initial_state": "s", "states": {
      "s": {"transitions": )" +
                          transitions + R"(},
      "a": {}, "b": {}, "c": {}}})");
}

TEST(StepTransitions, TakesTheFirstConditionThatHolds) {
  struct Case {
    std::string what;
    std::string transitions;
    std::string state;
  };
  // The NaN row uses the raw string delimiter j because its text holds a closing parenthesis
  // followed by a quote, which would end a plain raw string early.
  const std::vector<Case> cases = {
      {"the first true one, later ones unevaluated",
       R"([{"a": "0"}, {"b": "1"}, {"c": "v.c_seen = 1; return 1;"}])", "b"},
      {"a true statement program", R"([{"a": "v.x = 2; return v.x > 1;"}, {"b": "1"}])", "a"},
      {"statements without a return give 0", R"([{"a": "v.x = 2; v.x;"}, {"b": "1"}])", "b"},
      {"NaN counts as true", R"j([{"a": "math.sqrt(-1)"}, {"b": "1"}])j", "a"},
      {"a variable never set reads 0", R"([{"a": "v.never_set"}, {"b": "1"}])", "b"},
      {"a condition that runs out of steps is false",
       R"([{"a": ")" + out_of_steps("return 1;") + R"("}, {"b": "1"}])", "b"},
      {"none holds", R"([{"a": "0"}, {"b": "false"}])", "s"},
  };
  for (const Case& c : cases) {
    TickHarness h(kNoAnimations, from_s(c.transitions));
    h.tick(0.0f, {.restart = true});
    EXPECT_EQ(h.current_name(), c.state) << c.what;
    // This picks out the first row. Its third condition would set c_seen to 1 if it were
    // evaluated, so 0 shows that the search stopped at b.
    if (c.state == "b" && c.what.starts_with("the first")) {
      EXPECT_EQ(h.variable("c_seen"), 0.0) << c.what;
    }
  }
}

TEST(StepTransitions, ChangesAtMostFourTimesPerCallAndBlendsFromTheStartState) {
  // s0 -> s1 -> ... -> s5, each always; s0 blends out over a second, the others cut.
  const std::string chain = controllers_json(R"("ctl": {"initial_state": "s0", "states": {
      "s0": {"transitions": [{"s1": "1"}], "blend_transition": 1},
      "s1": {"transitions": [{"s2": "1"}]}, "s2": {"transitions": [{"s3": "1"}]},
      "s3": {"transitions": [{"s4": "1"}]}, "s4": {"transitions": [{"s5": "1"}]},
      "s5": {}}})");
  TickHarness h(kNoAnimations, chain);
  h.tick(1.0f);  // a new record starts in state 0
  // Four changes lead from s0 to s4; the fifth, to s5, has to wait for the next tick.
  EXPECT_EQ(h.current_name(), "s4");
  EXPECT_EQ(h.entry_time(), 1.0f);
  // The value is a state index plus one, so s0 gives 1 and 0 is left to mean that nothing blends
  // out.
  EXPECT_EQ(h.previous_plus_one(), 1u) << "the blend runs from s0";
  h.tick(1.1f);
  EXPECT_EQ(h.current_name(), "s5");
  EXPECT_EQ(h.previous_plus_one(), 0u) << "s4 cuts without a blend";
}

TEST(EnterState, RunsExitAndEntryProgramsAndWritesVariablesInOrder) {
  const std::string logged = controllers_json(R"("ctl": {"initial_state": "a", "states": {
      "a": {"transitions": [{"b": "v.go"}], "on_exit": ["v.log = v.log * 10 + 1;"]},
      "b": {"on_entry": ["v.log = v.log * 10 + 2;", "v.log = v.log * 10 + 3;"],
            "variables": {"doubled": {"input": "v.log * 2"}, "seen": {"input": "v.doubled"}}}}})");
  TickHarness h(kNoAnimations, logged);
  h.tick(0.0f, {.restart = true});
  // `go` still read 0 in the first tick, which kept the controller in a, so the exit program first
  // runs in the tick below.
  h.set_variable("go", 1.0f);
  h.tick(0.5f);
  EXPECT_EQ(h.current_name(), "b");
  // Each program appends a digit: 0 becomes 1 on leaving a, then 12 and 123 on entering b. Entry
  // before exit would give 231. The 246 below shows that the variables are written after the entry
  // programs.
  EXPECT_EQ(h.variable("log"), 123.0);
  EXPECT_EQ(h.variable("doubled"), 246.0);
  EXPECT_EQ(h.variable("seen"), 246.0) << "a later input sees an earlier write";
}

TEST(EnterState, RemapsVariablesThroughTheirCurve) {
  struct Case {
    std::string what;
    std::string variable;
    double value;
  };
  const std::vector<Case> cases = {
      {"inside the curve", R"({"input": 0.5, "remap_curve": {"0": 0, "1": 10}})", 5.0},
      {"beyond its end", R"({"input": 2, "remap_curve": {"0": 0, "1": 10}})", 10.0},
      {"no curve", R"({"input": 0.5})", 0.5},
      {"an input out of steps leaves it alone",
       R"({"input": ")" + out_of_steps("return 2;") + "\"}", -1.0},
  };
  for (const Case& c : cases) {
    TickHarness h(kNoAnimations, controllers_json(R"("ctl": {"states": {"default": {
        "variables": {"x": )" + c.variable + "}}}}"));
    // No curve here yields -1, so finding it after the tick shows that the failed input wrote
    // nothing, not even 0.
    h.set_variable("x", -1.0f);
    h.tick(0.0f, {.restart = true});
    EXPECT_EQ(h.variable("x"), c.value) << c.what;
  }
}

TEST(EnterState, QueuesOneEffectRequestPerEffectEntry) {
  const std::string effects = controllers_json(R"("idle": {"states": {"default": {}}},
      "ctl": {"initial_state": "a", "states": {
      "a": {"transitions": [{"b": "1"}]},
      "b": {"sound_effects": [{"effect": "chime"}],
            "particle_effects": [{"effect": "sparks"}, {"effect": "smoke", "locator": "hat"}]}}})");
  TickHarness h(kNoAnimations, effects);
  h.tick(2.0f, {.restart = true});
  ASSERT_EQ(h.requests.size(), 3u);
  // Effects are numbered with the particle entries first: sparks is 0, smoke 1 and chime 2,
  // although the JSON lists the sound first. The extra controller "idle" takes index 0, so that
  // "ctl" has an index other than zero to check.
  for (std::size_t i = 0; i < 3; ++i) {
    const EffectRequest& r = h.requests[i];
    EXPECT_EQ(r.controller, 1u);
    EXPECT_EQ(r.state, 1u);
    EXPECT_EQ(r.effect, i);
    EXPECT_EQ(r.kind, i < 2 ? EffectRequestKind::kParticle : EffectRequestKind::kSound);
    EXPECT_EQ(r.age, 0.0f);
    EXPECT_EQ(r.split, 0u);
    EXPECT_EQ(r.resolved_id, 0u);
    EXPECT_EQ(r.fresh, 0u);
  }
  h.tick(2.5f);
  EXPECT_EQ(h.requests.size(), 3u) << "a state queues its effects only when entered";
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
