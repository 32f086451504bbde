/*
 * Exercises the step from JSON text to a bound set: which controllers are selected, how the
 * animation names in their states are resolved, and which flags and ids are derived from the
 * compiled expressions. Small builders wrap JSON fragments into whole documents, and
 * load_controller_asset reads, selects and binds them. The tests then compare the resulting set,
 * and mostly the issues too, with expected values, usually from a table of cases. Order matters
 * throughout: animation indexes follow the document, and kept controllers are compared by
 * position.
 */
#include "controller/controller_set.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/controller/controller_test_support.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::ControllerAsset;
using testing::expect_issues;
using testing::ExpectedIssue;
using testing::identifiers;
using testing::load_controller_asset;

// A controller with one state "default" whose body is `state`.
std::string controller(const std::string& identifier, const std::string& state) {
  // The raw strings use the delimiter j because fragments such as "math.random(0, 1)" contain a
  // parenthesis followed by a quote, which would end a plain raw string. With "c0" and "{}" the
  // result is "c0":{"states":{"default":{}}}, a member without a trailing comma. The identifier is
  // inserted unescaped.
  return "\"" + identifier + R"j(":{"states":{"default":)j" + state + "}}";
}

// Builds a whole document from members made by controller(). An empty list still gives a valid
// document with an empty object.
std::string controllers(const std::vector<std::string>& members) {
  std::string json = R"j({"animation_controllers":{)j";
  // The parentheses are needed: + binds tighter than ?:, so without them each member after the
  // first would be replaced by a lone comma.
  for (std::size_t i = 0; i < members.size(); ++i) json += (i ? "," : "") + members[i];
  return json + "}}";
}

// Takes its members as one string, so the caller writes the commas between them, unlike
// controllers().
std::string animations(const std::string& members) {
  return R"j({"animations":{)j" + members + "}}";
}

// Still a well-formed document, because load_controller_asset expects the animations to read
// without error even when a case is only about controllers.
const std::string kNoAnimations = animations("");

// Nine controllers, c0 to c8, are one more than a set may hold. An empty selection takes them in
// document order, while a list of names decides the order itself.
TEST(SelectControllers, TakesNamedControllersInOrderUpToEight) {
  std::vector<std::string> nine;
  for (int i = 0; i < 9; ++i) nine.push_back(controller("c" + std::to_string(i), "{}"));
  const std::string nine_json = controllers(nine);
  // The same issue is expected whether the nine come from the document or from the list of names,
  // and the first eight are kept either way.
  const ExpectedIssue too_many{IssueCode::controller_too_many_controllers,
                               Severity::error,
                               "controllers",
                               {},
                               {{"controllers", 9}, {"limit", 8}}};
  // The issue carries the requested name unchanged, so the trailing space of "c1 " must survive
  // into it.
  const auto missing = [](std::string name) {
    return ExpectedIssue{
        IssueCode::controller_missing, Severity::error, "controllers", {{"controller", name}}};
  };
  struct Case {
    std::string what;
    std::vector<std::string> select;
    std::vector<ExpectedIssue> issues;
    // Identifiers in the order of the set, with duplicates listed as often as they are kept.
    std::vector<std::string> kept;
  };
  // A missing name uses no slot and doesn't stop the ones after it: c1, nope, c0 keeps c1 and c0.
  // In the case of nine names the cut follows the request, so c0 is dropped although it comes
  // first in the document.
  const std::vector<Case> cases = {
      {"all of nine", {}, {too_many}, {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7"}},
      {"named", {"c3", "c1"}, {}, {"c3", "c1"}},
      {"a repeated name takes two slots", {"c2", "c2", "c0"}, {}, {"c2", "c2", "c0"}},
      {"a missing name", {"c1", "nope", "c0"}, {missing("nope")}, {"c1", "c0"}},
      {"nine by name",
       {"c8", "c7", "c6", "c5", "c4", "c3", "c2", "c1", "c0"},
       {too_many},
       {"c8", "c7", "c6", "c5", "c4", "c3", "c2", "c1"}},
      {"names are matched byte for byte", {"C1", "c1 "}, {missing("C1"), missing("c1 ")}, {}},
  };
  for (const Case& c : cases) {
    const ControllerAsset asset = load_controller_asset(kNoAnimations, nine_json, c.select);
    expect_issues(asset.issues, c.issues, c.what);
    EXPECT_EQ(identifiers(asset.set.controllers), c.kept) << c.what;
    // The flags run parallel to the kept controllers, not to the document. Selecting c2, c2, c0
    // must give three flags, one for each slot.
    EXPECT_EQ(asset.set.randomness_free.size(), c.kept.size()) << c.what;
  }
}

// Calls the reader and the selection directly, because load_controller_asset accepts only one
// controller file.
TEST(SelectControllers, TakesTheFirstControllerReadOfAnIdentifier) {
  MolangNames names;
  // Keeping everything lets the empty check at the end cover warnings as well as errors.
  IssueReport report(true);
  const std::string first = controllers({controller("pet.look", R"j({"animations":["a"]})j")});
  const std::string second = controllers({controller("pet.look", R"j({"animations":["b"]})j")});
  // The array order makes one.json the first read. Both files define pet.look, with different
  // bodies.
  const ControllerText files[] = {{"one.json", first}, {"two.json", second}};
  const std::vector<std::string> select = {"pet.look"};
  const ControllerSet set =
      select_controllers(read_controllers_document(files, names, false, report), select, report);
  ASSERT_EQ(set.controllers.size(), 1u);
  // The identifier is the same in both files, so the source file is what shows which definition
  // was taken.
  EXPECT_EQ(set.controllers[0].source_file, "one.json");
  EXPECT_TRUE(report.issues().empty());
}

TEST(BindControllerQueries, ResolvesAnimationNamesWholeOrByTheirLastParts) {
  // Indexes count from 0 in document order: walk 0, flying 1, walk2 2, a.run 3, b.run 4, run 5,
  // x.swim 6, y.swim 7 and sit.long 8.
  const std::string pet = animations(
      R"j("animation.pet.walk":{},"animation.pet.flying":{},"walk2":{},)j"
      R"j("a.run":{},"b.run":{},"run":{},"x.swim":{},"y.swim":{},"animation.pet.sit.long":{})j");
  struct Case {
    std::string name;
    // Empty when the name must stay unresolved, which also means that a warning is expected for
    // it.
    std::optional<std::uint32_t> index;
  };
  const std::vector<Case> cases = {
      {"walk", 0},                  // the only one ending in ".walk"
      {"pet.walk", 0},              // any dotted tail will do
      {"animation.pet.flying", 1},  // whole
      {"run", 5},                   // a whole name wins over two tails
      {"swim", std::nullopt},       // two tails: ambiguous
      {"alk", std::nullopt},        // a tail starts after a dot
      {"sit", std::nullopt},        // and runs to the end
      {"sit.long", 8},
      {"animation.pet.walk.", std::nullopt},
  };
  // All names go into one state, so a single load covers the table and played[i] belongs to
  // cases[i].
  std::string state = R"j({"animations":[)j";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    state += (i ? ",\"" : "\"") + cases[i].name + "\"";
  }
  state += "]}";
  const ControllerAsset asset =
      load_controller_asset(pet, controllers({controller("ctl", state)}), {}, true);
  ASSERT_EQ(asset.set.controllers.size(), 1u);
  const std::vector<StateAnimation>& played = asset.set.controllers[0].states[0].animations;
  // Unresolved names keep their entry, with an empty index. Dropping them would shift the later
  // entries away from their cases.
  ASSERT_EQ(played.size(), cases.size());
  std::vector<ExpectedIssue> warnings;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(played[i].animation_index, cases[i].index) << cases[i].name;
    if (!cases[i].index) {
      warnings.push_back({IssueCode::controller_unknown_animation,
                          Severity::warning,
                          "c.json#animation_controllers.ctl.states.default.animations",
                          {{"animation", cases[i].name}}});
    }
  }
  expect_issues(asset.issues, warnings, "keep_all");

  // Warnings are kept only for the full report; the controller stays either way.
  const ControllerAsset quiet = load_controller_asset(pet, controllers({controller("ctl", state)}));
  EXPECT_TRUE(quiet.issues.empty());
  EXPECT_EQ(quiet.set.controllers.size(), 1u);
}

// The id of a query is expected as soon as any compiled expression names it, even in an unplayed
// animation. The uses_delta_time flag is stricter: the read must be in the controller or in an
// animation that it plays.
TEST(BindControllerQueries, FindsTheRuntimeQueriesAndWhatReadsDeltaTime) {
  struct Case {
    std::string what;
    std::string animations;
    std::string state;
    bool anim_time, delta_time, all_finished, any_finished, uses_delta_time;
  };
  // Shared by two cases that differ only in the name the state plays: "blink" finds this
  // animation, "walk" finds none.
  const std::string blink_delta =
      animations(R"j("blink":{"bones":{"b":{"rotation":["q.delta_time",0,0]}}})j");
  const std::vector<Case> cases = {
      {"no queries", kNoAnimations, R"j({"transitions":[{"default":"v.x"}]})j", false, false, false,
       false, false},
      {"the four", kNoAnimations,
       R"j({"transitions":[{"default":"q.all_animations_finished && q.any_animation_finished"}],)j"
       R"j("anim_time_update":"q.anim_time + q.delta_time"})j",
       true, true, true, true, true},
      {"delta time in a played animation", blink_delta, R"j({"animations":["blink"]})j", false,
       true, false, false, true},
      {"delta time only in an animation nobody plays", blink_delta, R"j({"animations":["walk"]})j",
       false, true, false, false, false},
      {"delta time in a variable input", kNoAnimations,
       R"j({"variables":{"step":{"input":"q.delta_time * 2"}}})j", false, true, false, false, true},
  };
  for (const Case& c : cases) {
    const ControllerAsset asset =
        load_controller_asset(c.animations, controllers({controller("ctl", c.state)}));
    // Holds even for the state that plays the unknown "walk", because warnings are not kept here.
    ASSERT_TRUE(asset.issues.empty()) << c.what;
    const ControllerSet& set = asset.set;
    // Each asset has its own names table, so ids are looked up per case instead of being written
    // into the cases.
    const auto id = [&](const char* query) {
      return asset.names.find(MolangNameTable::kQueries, query);
    };
    // These four checks pin down presence. The equality checks below would also pass if the set
    // and the table both lacked the query.
    EXPECT_EQ(set.anim_time_query.has_value(), c.anim_time) << c.what;
    EXPECT_EQ(set.delta_time_query.has_value(), c.delta_time) << c.what;
    EXPECT_EQ(set.all_finished_query.has_value(), c.all_finished) << c.what;
    EXPECT_EQ(set.any_finished_query.has_value(), c.any_finished) << c.what;
    EXPECT_EQ(set.anim_time_query, id("anim_time")) << c.what;
    EXPECT_EQ(set.delta_time_query, id("delta_time")) << c.what;
    EXPECT_EQ(set.all_finished_query, id("all_animations_finished")) << c.what;
    EXPECT_EQ(set.any_finished_query, id("any_animation_finished")) << c.what;
    EXPECT_EQ(set.uses_delta_time, c.uses_delta_time) << c.what;
  }
}

// Randomness counts when it can change what happens when: transitions, scripts, variable inputs,
// state weights, time updates and delays. A played animation's own blend weight and keyframes
// affect only the pose, so they leave the flag set.
TEST(BindControllerQueries, RandomnessFreeLooksOnlyAtWhatDecidesTiming) {
  struct Case {
    std::string what;
    std::string animations;
    std::string state;
    bool free;
  };
  // Gives the animation no weight expression, so any randomness in these cases comes from the
  // animation itself.
  const std::string play_a = R"j({"animations":["a"]})j";
  const std::vector<Case> cases = {
      {"constant Molang", kNoAnimations, R"j({"transitions":[{"default":"q.anim_time > 1"}]})j",
       true},
      {"random transition", kNoAnimations,
       R"j({"transitions":[{"default":"math.random(0, 1) > 0.5"}]})j", false},
      {"random entry script", kNoAnimations, R"j({"on_entry":"v.x = math.die_roll(1, 0, 1);"})j",
       false},
      {"random exit script", kNoAnimations, R"j({"on_exit":"v.x = math.random_integer(0, 3);"})j",
       false},
      {"random variable input", kNoAnimations,
       R"j({"variables":{"x":{"input":"math.random(0, 1)"}}})j", false},
      {"random time update", kNoAnimations, R"j({"anim_time_update":"math.random(0, 1)"})j", false},
      {"random state weight", animations(R"j("a":{})j"),
       R"j({"animations":[{"a":"math.random(0, 1)"}]})j", false},
      {"random blend weight of a played animation",
       animations(R"j("a":{"blend_weight":"math.random(0, 1)"})j"), play_a, true},
      {"random keyframe of a played animation",
       animations(R"j("a":{"bones":{"b":{"rotation":["math.random(0, 1)",0,0]}}})j"), play_a, true},
      {"random start delay of a played animation",
       animations(R"j("a":{"start_delay":"math.random(0, 1)"})j"), play_a, false},
      {"random loop delay of a played animation",
       animations(R"j("a":{"loop_delay":"math.random(0, 1)"})j"), play_a, false},
      {"random time update of a played animation",
       animations(R"j("a":{"anim_time_update":"math.random(0, 1)"})j"), play_a, false},
      {"random timeline script of a played animation",
       animations(R"j("a":{"timeline":{"0.5":"v.x = math.random(0, 1);"}})j"), play_a, false},
      {"random start delay of an animation nobody plays",
       animations(R"j("a":{"start_delay":"math.random(0, 1)"})j"), R"j({"animations":["b"]})j",
       true},
  };
  for (const Case& c : cases) {
    // A plain controller goes first to show that the flag is per controller: a random second one
    // must give {1, 0}, not clear both.
    const ControllerAsset asset = load_controller_asset(
        c.animations, controllers({controller("ok", "{}"), controller("ctl", c.state)}));
    ASSERT_TRUE(asset.issues.empty()) << c.what;
    // The outer parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(asset.set.randomness_free,
              (std::vector<std::uint8_t>{1, static_cast<std::uint8_t>(c.free ? 1 : 0)}))
        << c.what;
  }
}

TEST(BindControllerQueries, CollectsTheVariablesThatAreReadOnce) {
  const std::string anims = animations(
      R"j("a":{"bones":{"b":{"position":[0,"v.bob",0]}}},"unplayed":{"start_delay":"v.never"})j");
  const ControllerAsset asset = load_controller_asset(
      anims, controllers({controller("one", R"j({"transitions":[{"default":"v.shared > 1"}],)j"
                                            R"j("on_entry":"v.assigned = 1;"})j"),
                          controller("two", R"j({"animations":[{"a":"v.shared"}],)j"
                                            R"j("variables":{"out":{"input":"v.input"}}})j")}));
  ASSERT_TRUE(asset.issues.empty());
  std::vector<std::uint16_t> expected;
  for (const char* name : {"shared", "bob", "input"}) {
    expected.push_back(*asset.names.find(MolangNameTable::kVariables, name));
  }
  // Ids depend on the names table, not on the order of the names above, and the set is expected to
  // list them in ascending order.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(asset.set.used_variable_ids, expected);
}

// The time update flag depends on what is played, whereas timeline scripts and particles count in
// any loaded animation: the state "{}" plays nothing and still gets both flags.
TEST(BindControllerQueries, FlagsTimeUpdatesScriptsAndParticles) {
  struct Case {
    std::string what;
    std::string animations;
    std::string state;
    bool time_update, scripts, particles;
  };
  const std::vector<Case> cases = {
      {"nothing", animations(R"j("a":{})j"), R"j({"animations":["a"]})j", false, false, false},
      {"state time update", animations(R"j("a":{})j"), R"j({"anim_time_update":"q.anim_time"})j",
       true, false, false},
      {"played animation's time update", animations(R"j("a":{"anim_time_update":"q.anim_time"})j"),
       R"j({"animations":["a"]})j", true, false, false},
      {"time update of an animation nobody plays",
       animations(R"j("a":{"anim_time_update":"q.anim_time"})j"), "{}", false, false, false},
      {"scripts and particles count in any animation",
       animations(R"j("a":{"timeline":{"0":"v.x = 1;"}},"b":{"particle_effects":{"0":)j"
                  R"j({"effect":"smoke"}}},"c":{"sound_effects":{"0":{"effect":"pop"}}})j"),
       "{}", false, true, true},
      {"sounds are not particles", animations(R"j("c":{"sound_effects":{"0":{"effect":"pop"}}})j"),
       "{}", false, false, false},
  };
  for (const Case& c : cases) {
    const ControllerAsset asset =
        load_controller_asset(c.animations, controllers({controller("ctl", c.state)}));
    ASSERT_TRUE(asset.issues.empty()) << c.what;
    EXPECT_EQ(asset.set.uses_anim_time_update, c.time_update) << c.what;
    EXPECT_EQ(asset.set.has_timeline_scripts, c.scripts) << c.what;
    EXPECT_EQ(asset.set.has_particle_events, c.particles) << c.what;
    // The same in each case: reading, selecting and binding leave these three at false or empty,
    // whatever the animations contain.
    EXPECT_FALSE(asset.set.own_clocks);
    EXPECT_FALSE(asset.set.hold_last_pose);
    EXPECT_TRUE(asset.set.state_effect_measures.empty());
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
