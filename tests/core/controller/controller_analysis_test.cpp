/*
 * Checks what can be worked out about animation controllers without running them: which states can
 * be reached, entered again or left, how each animation's time advances and which animations play
 * at a constant positive weight. Most checks wrap a fragment of JSON into a whole document, load
 * it as a ControllerAsset and pass its set and animations to analyse_controller_states. The result
 * has one list per controller, with one StateFacts for each reachable state. The last test goes
 * one level lower and calls linear_form on compiled Molang.
 */
#include "controller/controller_analysis.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/controller/controller_test_support.hpp"
#include "molang/compile.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::ControllerAsset;
using testing::load_controller_asset;

// Wraps one controller as "ctl". The opening text leaves two objects open, which the final "}}"
// closes, so the argument must be a complete JSON object. The raw strings use the delimiter j
// because JSON with a call such as math.sin(30) can contain a parenthesis followed by a quote,
// which would end a plain raw string.
std::string controller_document(const std::string& controller) {
  return R"j({"animation_controllers":{"ctl":)j" + controller + "}}";
}

// States are numbered in document order, and unreachable ones get no entry. In the first case a,
// b, c and d are 0 to 3 and the start is b, so the facts cover just 1 and 2; a and d lead to b,
// but nothing leads to them. A state is re-enterable if its transitions can lead back to it, and
// final if it has none. Conditions are not weighed: the way back guarded by "0" still closes a
// cycle.
TEST(AnalyseControllerStates, ReachabilityCyclesAndFinalStates) {
  struct Fact {
    std::uint32_t state;
    bool re_enterable;
    bool final_state;
  };
  struct Case {
    std::string what;
    std::string controller;
    std::vector<Fact> facts;
  };
  const std::vector<Case> cases = {
      {"a chain that never leads back",
       R"j({"initial_state":"b","states":{"a":{"transitions":[{"b":"1"}]},)j"
       R"j("b":{"transitions":[{"c":"1"}]},"c":{},"d":{"transitions":[{"b":"1"}]}}})j",
       {{1, false, false}, {2, false, true}}},
      {"a state to itself",
       R"j({"states":{"default":{"transitions":[{"default":"q.x"},{"end":"q.y"}]},"end":{}}})j",
       {{0, true, false}, {1, false, true}}},
      {"two states back and forth",
       R"j({"states":{"default":{"transitions":[{"b":"1"}]},)j"
       R"j("b":{"transitions":[{"default":"0"}]}}})j",
       {{0, true, false}, {1, true, false}}},
      {"a cycle entered from outside",
       R"j({"states":{"default":{"transitions":[{"x":"1"}]},"x":{"transitions":[{"y":"1"}]},)j"
       R"j("y":{"transitions":[{"x":"1"}]}}})j",
       {{0, false, false}, {1, true, false}, {2, true, false}}},
      {"a lone state", R"j({"states":{"default":{}}})j", {{0, false, true}}},
  };
  for (const Case& c : cases) {
    const ControllerAsset asset =
        load_controller_asset(R"j({"animations":{}})j", controller_document(c.controller));
    // A document that loads with issues might have lost a state or transition, and the facts would
    // then describe something other than the case.
    ASSERT_TRUE(asset.issues.empty()) << c.what;
    const std::vector<std::vector<StateFacts>> facts =
        analyse_controller_states(asset.set, asset.animations);
    ASSERT_EQ(facts.size(), 1u) << c.what;
    // The sizes must match before the loop indexes both lists.
    ASSERT_EQ(facts[0].size(), c.facts.size()) << c.what;
    for (std::size_t i = 0; i < c.facts.size(); ++i) {
      EXPECT_EQ(facts[0][i].state, c.facts[i].state) << c.what << " #" << i;
      EXPECT_EQ(facts[0][i].re_enterable, c.facts[i].re_enterable) << c.what << " #" << i;
      EXPECT_EQ(facts[0][i].final_state, c.facts[i].final_state) << c.what << " #" << i;
    }
  }
}

TEST(AnalyseControllerStates, GivesOneListPerControllerAndNothingForAnEmptySet) {
  EXPECT_TRUE(analyse_controller_states(ControllerSet{}, {}).empty());
  const ControllerAsset asset =
      load_controller_asset(R"j({"animations":{}})j",
                            R"j({"animation_controllers":{"a":{"states":{"default":{}}},)j"
                            R"j("b":{"states":{"default":{"transitions":[{"x":"1"}]},"x":{}}}}})j");
  const auto facts = analyse_controller_states(asset.set, asset.animations);
  ASSERT_EQ(facts.size(), 2u);
  EXPECT_EQ(facts[0].size(), 1u);
  EXPECT_EQ(facts[1].size(), 2u);
}

TEST(ReachableStates, IgnoresStartsThatAreNotStates) {
  const ControllerAsset asset = load_controller_asset(
      R"j({"animations":{}})j",
      controller_document(R"j({"states":{"default":{},"b":{"transitions":[{"default":"1"}]}}})j"));
  const std::vector<ControllerState>& states = asset.set.controllers.at(0).states;
  // Two states have the indices 0 and 1, so 7 is out of range and must be skipped. State 1 is "b",
  // whose transition leads to state 0, so both are marked.
  const std::uint32_t starts[] = {7, 1};
  EXPECT_EQ(reachable_states(states, starts), (std::vector<std::uint8_t>{1, 1}));
  // Without starts nothing is marked: the function does not add the controller's initial state by
  // itself.
  EXPECT_EQ(reachable_states(states, {}), (std::vector<std::uint8_t>{0, 0}));
}

// An update is linear when it reduces to anim_time plus a rate, not negative, times delta_time.
// For "(q.anim_time * 2 + q.delta_time * 4) / 2" the factors become 1 and 2, so the rate is 2. A
// factor of 2 on anim_time, a rate of -1 or a leftover constant of 0.1 makes it kOther. A single
// return statement counts, but the same sum ended by a semicolon without return does not.
TEST(AnalyseControllerStates, RecognisesLinearTimeUpdates) {
  struct Case {
    std::string update;
    AnimationTimeKind kind;
    double rate = 0.0;
  };
  const std::vector<Case> cases = {
      {"q.anim_time + q.delta_time", AnimationTimeKind::kLinear, 1.0},
      {"query.anim_time + query.delta_time * 0.5", AnimationTimeKind::kLinear, 0.5},
      {"q.delta_time * 0.25 + q.anim_time", AnimationTimeKind::kLinear, 0.25},
      {"q.anim_time", AnimationTimeKind::kLinear, 0.0},
      {"(q.anim_time * 2 + q.delta_time * 4) / 2", AnimationTimeKind::kLinear, 2.0},
      {"-(-q.anim_time) + 3 * q.delta_time - 1 + 1", AnimationTimeKind::kLinear, 3.0},
      {"return q.anim_time + q.delta_time;", AnimationTimeKind::kLinear, 1.0},
      {"q.anim_time + q.delta_time;", AnimationTimeKind::kOther},
      {"2 * q.anim_time + q.delta_time", AnimationTimeKind::kOther},
      {"q.anim_time - q.delta_time", AnimationTimeKind::kOther},
      {"q.anim_time + q.delta_time * math.sin(30)", AnimationTimeKind::kOther},
      {"q.anim_time + q.delta_time * q.delta_time", AnimationTimeKind::kOther},
      {"q.anim_time + q.delta_time / 0", AnimationTimeKind::kOther},
      {"q.anim_time + 0.1", AnimationTimeKind::kOther},
      {"q.anim_time + q.life_time", AnimationTimeKind::kOther},
      {"v.t", AnimationTimeKind::kOther},
      {"q.anim_time + q.delta_time; return 1;", AnimationTimeKind::kOther},
  };
  for (const Case& c : cases) {
    // The transition mentions both queries in each case, so both names are known to the asset even
    // when the update uses one of them. Without it, "q.anim_time" alone would be kOther, as the
    // next test shows.
    const ControllerAsset asset = load_controller_asset(
        R"j({"animations":{"a":{}}})j",
        controller_document(R"j({"states":{"default":{"animations":["a"],)j"
                            R"j("transitions":[{"default":"q.anim_time > q.delta_time"}],)j"
                            R"j("anim_time_update":")j" +
                            c.update + R"j("}}})j"));
    ASSERT_TRUE(asset.issues.empty()) << c.update;
    const auto facts = analyse_controller_states(asset.set, asset.animations);
    const std::vector<AnimationTimeFact>& times = facts.at(0).at(0).animation_times;
    ASSERT_EQ(times.size(), 1u) << c.update;
    EXPECT_EQ(times[0].animation, 0u) << c.update;
    EXPECT_EQ(times[0].time_kind, c.kind) << c.update;
    // The rate has meaning for linear updates only, so the other rows leave it at its default and
    // it is not compared.
    if (c.kind == AnimationTimeKind::kLinear) {
      EXPECT_EQ(times[0].rate, c.rate) << c.update;
    }
  }
}

// An animation's own update takes precedence, and the state's update is used for animations that
// have none: a gets rate 2 and b gets 1. An own update of another shape gives kOther and does not
// fall back to the state's. The name "missing" matches no animation and gets no entry, so two
// facts remain from three names.
TEST(AnalyseControllerStates, TimeUpdateNeedsBothQueriesAndPrefersTheAnimations) {
  struct Case {
    std::string what;
    std::string animations;
    std::string state;
    std::vector<AnimationTimeKind> kinds;
    std::vector<double> rates;
  };
  const std::vector<Case> cases = {
      {"anim_time alone while delta_time is never used",
       R"j({"a":{}})j",
       R"j({"animations":["a"],"anim_time_update":"q.anim_time"})j",
       {AnimationTimeKind::kOther},
       {0}},
      {"no update at all",
       R"j({"a":{}})j",
       R"j({"animations":["a"]})j",
       {AnimationTimeKind::kNone},
       {0}},
      {"the animation's own update wins",
       R"j({"a":{"anim_time_update":"q.anim_time + q.delta_time * 2"},"b":{}})j",
       R"j({"animations":["a","b","missing"],"anim_time_update":"q.anim_time + q.delta_time"})j",
       {AnimationTimeKind::kLinear, AnimationTimeKind::kLinear},
       {2, 1}},
      {"the animation's own update of another shape",
       R"j({"a":{"anim_time_update":"math.mod(q.anim_time, 2)"},"b":{}})j",
       R"j({"animations":["a","b"],"anim_time_update":"q.anim_time + q.delta_time"})j",
       {AnimationTimeKind::kOther, AnimationTimeKind::kLinear},
       {0, 1}},
  };
  for (const Case& c : cases) {
    const ControllerAsset asset =
        load_controller_asset(R"j({"animations":)j" + c.animations + "}",
                              controller_document(R"j({"states":{"default":)j" + c.state + "}}"));
    const auto facts = analyse_controller_states(asset.set, asset.animations);
    const std::vector<AnimationTimeFact>& times = facts.at(0).at(0).animation_times;
    ASSERT_EQ(times.size(), c.kinds.size()) << c.what;
    for (std::size_t i = 0; i < times.size(); ++i) {
      // The animations are listed in the state in the order in which they are defined, so the
      // position in the list equals the animation's index.
      EXPECT_EQ(times[i].animation, i) << c.what;
      EXPECT_EQ(times[i].time_kind, c.kinds[i]) << c.what << " #" << i;
      if (c.kinds[i] == AnimationTimeKind::kLinear) {
        EXPECT_EQ(times[i].rate, c.rates[i]) << c.what;
      }
    }
  }
}

// A weight qualifies if it is a plain expression with the same positive value on every run. Three
// die rolls between 1 and 1 give 3 whatever the random numbers, while math.random(1, 2) stays
// positive but varies. The values 0 and -1 are constant but not positive. Expressions written as
// statements, "1;" and "return 1;", are not recognised.
TEST(AnalyseControllerStates, FindsAnimationsPlayedAtAConstantPositiveWeight) {
  struct Case {
    std::string weight;  // a JSON value
    bool constant;
  };
  const std::vector<Case> cases = {
      {R"j("math.sin(90) * 2")j", true},
      {R"j("math.clamp(5, 0, 1)")j", true},
      {"0.5", true},
      {"true", true},
      {R"j("math.die_roll(3, 1, 1)")j", true},
      {R"j("q.is_moving")j", false},
      {R"j("v.weight")j", false},
      {"0", false},
      {R"j("-1")j", false},
      {R"j("math.random(1, 2)")j", false},
      {R"j("1;")j", false},
      {R"j("return 1;")j", false},
      // Interval evaluation calls this 2000, but every run exhausts its steps and gives 0.
      {R"j("math.die_roll(2000, 1, 1)")j", false},
      {R"j("math.die_roll(1996, 1, 1)")j", true},
  };
  for (const Case& c : cases) {
    const ControllerAsset asset =
        load_controller_asset(R"j({"animations":{"a":{},"b":{}}})j",
                              controller_document(R"j({"states":{"default":{"animations":[{"a":)j" +
                                                  c.weight + R"j(},"b","missing"]}}})j"));
    ASSERT_TRUE(asset.issues.empty()) << c.weight;
    const auto facts = analyse_controller_states(asset.set, asset.animations);
    // Animation b (index 1) has no weight of its own and counts as constant in each case, while
    // "missing" is left out. Only the presence of a (index 0) depends on the case.
    const std::vector<std::uint32_t> expected =
        c.constant ? std::vector<std::uint32_t>{0, 1} : std::vector<std::uint32_t>{1};
    EXPECT_EQ(facts.at(0).at(0).constant_weight_animations, expected) << c.weight;
  }
}

TEST(LinearForm, KeepsTheThreePartsOfAnExpression) {
  MolangNames names;
  // The names are interned before compiling and the same table is passed to the compiler, so these
  // ids are the ones the program uses for the two queries.
  const std::uint16_t anim = *names.intern(MolangNameTable::kQueries, "anim_time");
  const std::uint16_t delta = *names.intern(MolangNameTable::kQueries, "delta_time");
  struct Case {
    std::string source;
    std::optional<LinearForm> form;
  };
  const std::vector<Case> cases = {
      {"3", LinearForm{3, 0, 0}},
      {"q.anim_time * 2 - q.delta_time / 4 + 1", LinearForm{1, 2, -0.25}},
      {"(1 + q.delta_time) * 3", LinearForm{3, 0, 3}},
      {"q.anim_time * q.anim_time", std::nullopt},
      {"q.anim_time / (q.delta_time - q.delta_time)", std::nullopt},
      {"q.anim_time > 1", std::nullopt},
      {"t.x + 1", std::nullopt},
      {"q.anim_time ?? 1", std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<MolangWarning> warnings;
    const MolangCompileResult result = compile_molang(
        c.source, names, MolangOptions{.query_filter = {}, .strict = false}, warnings);
    ASSERT_TRUE(result.ok()) << c.source;
    const MolangProgram& program = result.program();
    const MolangIndex expr = program.statement(program.statements()[0]).expr;
    const std::optional<LinearForm> form = linear_form(anim, delta, program, expr);
    // Stops on a mismatch, so once form has a value, c.form has one as well and can be
    // dereferenced below.
    ASSERT_EQ(form.has_value(), c.form.has_value()) << c.source;
    if (!form) continue;
    // Exact comparison works because the expected values, such as -0.25, have exact binary
    // representations.
    EXPECT_EQ(form->constant, c.form->constant) << c.source;
    EXPECT_EQ(form->anim_time, c.form->anim_time) << c.source;
    EXPECT_EQ(form->delta_time, c.form->delta_time) << c.source;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
