/*
 * Checks the controller reader from JSON text to finished definitions: which issues it reports and
 * at which paths, which controllers survive, and what each field of a state becomes. Small
 * builders wrap a fragment in a whole document, a read runs with a fresh MolangNames, and the
 * tests compare the issues and the kept identifiers. That name table belongs to the result,
 * because variables in the definitions are ids that only it can turn back into text. The later
 * tests read fixture files, compare two ways of handing over a state's animations, and probe the
 * query filter directly.
 */
#include "controller/controller_reader.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/controller/controller_test_support.hpp"
#include "json/json_reader.hpp"
#include "json/json_writer.hpp"
#include "molang/compile.hpp"
#include "support/program_match.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::ControllerRead;
using testing::expect_issue;
using testing::expect_issues;
using testing::expect_same_program;
using testing::ExpectedIssue;
using testing::identifiers;
using testing::read_controller_text;

constexpr Severity kError = Severity::error;
// Issue paths are the file name, "#", then the keys down to the faulty value joined by dots. An
// entry of an animation or effect array adds its index, so a bad first weight ends in
// ".states.default.animations.0.walk".
const std::string kP = "c.json#animation_controllers.ctl";
const std::string kT = kP + ".states.default";

// A document holding controller "ctl" with `ctl` as its value, then a clean controller "ok".
std::string with_controller(std::string_view ctl) {
  // The fragment is pasted in unescaped, so it must be complete JSON by itself. "ok" comes after
  // "ctl" on purpose: it is only kept if reading goes on past a controller that was refused.
  return R"({"format_version":"1.10.0","animation_controllers":{"ctl":)" + std::string(ctl) +
         R"(,"ok":{"states":{"default":{"animations":["idle"]}}}}})";
}

// The same with a one-state controller "ctl" whose state "default" is `state`.
std::string with_state(std::string_view state) {
  return with_controller(R"({"states":{"default":)" + std::string(state) + "}}");
}

// The message the compiler gives for `text`.
std::string compile_message(std::string_view text, bool strict) {
  // Asking the compiler for its own message keeps its wording out of the expectations. The table
  // is fresh, so names from earlier texts cannot change the result.
  MolangNames names;
  std::vector<MolangWarning> warnings;
  // No query filter is set here, so this gives plain compile errors only; a refused query is
  // expected under a different issue code.
  const MolangCompileResult result =
      compile_molang(text, names, MolangOptions{.query_filter = {}, .strict = strict}, warnings);
  // The expectation does not stop the function, hence the second check below: a text that compiles
  // after all yields an empty message instead of reading an error that does not exist.
  EXPECT_FALSE(result.ok()) << text;
  return result.ok() ? std::string() : result.error().message;
}

// One row of the problem table: a document, the issues it must give and the identifiers of the
// controllers that must remain, in document order. Rows are read leniently unless they set the
// last member.
struct ProblemCase {
  std::string what;
  std::string json;
  std::vector<ExpectedIssue> issues;
  std::vector<std::string> kept;
  bool strict = false;
};

// Each row is read on its own and judged twice, by its issues and by what is kept. A fault inside
// "ctl" must leave exactly "ok", while a document whose root or "animation_controllers" has the
// wrong shape keeps nothing. An unknown key at the root is reported too, yet costs no controller.
TEST(ControllerReader, ReportsEachProblemAtItsPathAndDropsOnlyItsController) {
  const std::vector<std::string> only_ok = {"ok"};
  const std::vector<std::string> both = {"ctl", "ok"};
  const auto invalid = [](std::string path) {
    return ExpectedIssue{IssueCode::controller_invalid, kError, std::move(path)};
  };
  // The refused key appears twice in such an issue, as the end of the path and as the named value
  // "key".
  const auto unsupported = [](std::string path, std::string key) {
    return ExpectedIssue{
        IssueCode::controller_unsupported, kError, std::move(path), {{"key", std::move(key)}}};
  };
  // The named value tells the two causes apart: "source" carries the whole statement when it is an
  // event or a command, white space in front included, and "query" carries just the query's name
  // without its prefix.
  const auto server_side = [](std::string path, std::string key, std::string text) {
    return ExpectedIssue{IssueCode::controller_server_side,
                         kError,
                         std::move(path),
                         {{std::move(key), std::move(text)}}};
  };
  // Also covers a controller without "initial_state": the reader then looks for a state called
  // "default", and if there is none it reports the path of "initial_state" although the document
  // has no such key.
  const auto unknown_state = [](std::string path, std::string state) {
    return ExpectedIssue{IssueCode::controller_unknown_state,
                         kError,
                         std::move(path),
                         {{"state", std::move(state)}}};
  };
  // The strictness has to match that of the row, since "math.nope(1)" fails to compile only in
  // strict mode and compile_message would otherwise find no error to quote.
  const auto molang_invalid = [](std::string path, std::string text, bool strict) {
    return ExpectedIssue{IssueCode::controller_molang_invalid,
                         kError,
                         std::move(path),
                         {{"error", compile_message(text, strict)}}};
  };
  // Becomes "s0":{},"s1":{} and so on up to "s32":{}, with a comma before every entry but the
  // first. That is 33 states, one more than the limit of 32 named in the expected issue.
  std::string states33;
  for (int i = 0; i < 33; ++i) states33 += (i ? ",\"s" : "\"s") + std::to_string(i) + "\":{}";

  // Rows with several faults show that reading goes on after the first one: of four animation
  // entries, 0, 2 and 3 are reported and the valid "walk" at 1 is not. Faulty transitions are
  // reported at the list itself, without an index, so two bad entries give the same path twice.
  // Keys enter the path untouched, which is why " 0.5 " keeps its blanks and an empty variable
  // name leaves a trailing dot. Texts containing )" need the raw string delimiter j, or the
  // literal would end too early.
  const std::vector<ProblemCase> cases = {
      // The document.
      {"root not an object", "[]", {invalid("c.json")}, {}},
      {"only a format version",
       R"({"format_version":"1.10.0"})",
       {invalid("c.json#animation_controllers")},
       {}},
      {"controllers not an object",
       R"({"animation_controllers":[]})",
       {invalid("c.json#animation_controllers")},
       {}},
      {"no controllers", R"({"animation_controllers":{}})", {}, {}},
      {"extra root key keeps the controllers",
       R"({"extra":1,"animation_controllers":{"ok":{"states":{"default":{}}}}})",
       {unsupported("c.json#extra", "extra")},
       only_ok},
      // The controller.
      {"controller not an object", with_controller("3"), {invalid(kP)}, only_ok},
      {"unknown controller key",
       with_controller(R"({"loop":true,"states":{"default":{}}})"),
       {unsupported(kP + ".loop", "loop")},
       only_ok},
      {"no states", with_controller("{}"), {invalid(kP + ".states")}, only_ok},
      {"empty states", with_controller(R"({"states":{}})"), {invalid(kP + ".states")}, only_ok},
      {"states an array",
       with_controller(R"({"states":[{}]})"),
       {invalid(kP + ".states")},
       only_ok},
      {"33 states",
       with_controller(R"({"initial_state":"s0","states":{)" + states33 + "}}"),
       {{IssueCode::controller_too_many_states,
         kError,
         kP + ".states",
         {},
         {{"states", 33}, {"limit", 32}}}},
       only_ok},
      {"no default state",
       with_controller(R"({"states":{"idle":{}}})"),
       {unknown_state(kP + ".initial_state", "default")},
       only_ok},
      {"unknown initial state",
       with_controller(R"({"initial_state":"walk","states":{"idle":{}}})"),
       {unknown_state(kP + ".initial_state", "walk")},
       only_ok},
      {"initial state not text",
       with_controller(R"({"initial_state":0,"states":{"idle":{}}})"),
       {invalid(kP + ".initial_state")},
       only_ok},
      // The state.
      {"state not an object", with_state("[]"), {invalid(kT)}, only_ok},
      {"unknown state key",
       with_state(R"({"blend_out":0.2,"animations":["a"]})"),
       {unsupported(kT + ".blend_out", "blend_out")},
       only_ok},
      {"animations not an array",
       with_state(R"({"animations":"walk"})"),
       {invalid(kT + ".animations")},
       only_ok},
      {"animation entries of the wrong shape",
       with_state(R"({"animations":[null,"walk",{"a":1,"b":1},{}]})"),
       {invalid(kT + ".animations.0"), invalid(kT + ".animations.2"),
        invalid(kT + ".animations.3")},
       only_ok},
      {"animation weight null",
       with_state(R"({"animations":[{"walk":null}]})"),
       {invalid(kT + ".animations.0.walk")},
       only_ok},
      {"transitions not an array",
       with_state(R"({"transitions":{"default":"1"}})"),
       {invalid(kT + ".transitions")},
       only_ok},
      {"transition entries of the wrong shape",
       with_state(R"({"transitions":[["default"],{"default":"1","x":"1"},{"default":true}]})"),
       {invalid(kT + ".transitions"), invalid(kT + ".transitions")},
       only_ok},
      {"transition to an unknown state",
       with_state(R"({"transitions":[{"nowhere":"1"}]})"),
       {unknown_state(kT + ".transitions", "nowhere")},
       only_ok},
      {"transition condition an object",
       with_state(R"({"transitions":[{"default":{}}]})"),
       {invalid(kT + ".transitions")},
       only_ok},
      {"negative blend seconds",
       with_state(R"({"blend_transition":-1})"),
       {invalid(kT + ".blend_transition")},
       only_ok},
      {"blend seconds as text",
       with_state(R"({"blend_transition":"0.2"})"),
       {invalid(kT + ".blend_transition")},
       only_ok},
      {"blend curve with a negative time",
       with_state(R"({"blend_transition":{"0":1,"-0.5":0.5}})"),
       {invalid(kT + ".blend_transition")},
       only_ok},
      {"blend curve key not a number",
       with_state(R"({"blend_transition":{"0":1,"abc":0}})"),
       {invalid(kT + ".blend_transition.abc")},
       only_ok},
      {"blend curve key inf",
       with_state(R"({"blend_transition":{"inf":0,"x":0}})"),
       {invalid(kT + ".blend_transition.inf")},
       only_ok},
      {"blend curve key beyond a float",
       with_state(R"({"blend_transition":{"1e39":0}})"),
       {invalid(kT + ".blend_transition.1e39")},
       only_ok},
      {"blend curve value not a number",
       with_state(R"({"blend_transition":{" 0.5 ":"1"}})"),
       {invalid(kT + ".blend_transition. 0.5 ")},
       only_ok},
      {"blend curve value beyond a float",
       with_state(R"({"blend_transition":{"0":1e39}})"),
       {invalid(kT + ".blend_transition.0")},
       only_ok},
      {"shortest path not a boolean",
       with_state(R"({"blend_via_shortest_path":1})"),
       {invalid(kT + ".blend_via_shortest_path")},
       only_ok},
      // Molang fields.
      {"event on entry",
       with_state(R"({"on_entry":["v.a = 1;","@s minecraft:grow"]})"),
       {server_side(kT + ".on_entry", "source", "@s minecraft:grow")},
       only_ok},
      {"command after white space on exit",
       with_state(R"({"on_exit":" /say hi"})"),
       {server_side(kT + ".on_exit", "source", " /say hi")},
       only_ok},
      {"command after a line separator",
       with_state(R"({"anim_time_update":"\u2028\u3000/kill @e"})"),
       {server_side(kT + ".anim_time_update", "source", "\u2028\u3000/kill @e")},
       only_ok},
      {"property query in a transition",
       with_state(R"j({"transitions":[{"default":"query.has_property('a:b')"}]})j"),
       {server_side(kT + ".transitions", "query", "has_property")},
       only_ok},
      {"property query, strict",
       with_state(R"j({"transitions":[{"default":"query.has_property('a:b')"}]})j"),
       {server_side(kT + ".transitions", "query", "has_property")},
       only_ok,
       true},
      {"the first component query is named",
       with_state(R"({"animations":[{"a":"q.is_component_x + q.property + q.component"}]})"),
       {server_side(kT + ".animations.0.a", "query", "is_component_x")},
       only_ok},
      {"statement that is not text",
       with_state(R"({"on_entry":["v.a = 1;",1,true]})"),
       {invalid(kT + ".on_entry"), invalid(kT + ".on_entry")},
       only_ok},
      {"compile error",
       with_state(R"({"on_entry":"v.a = (1 +"})"),
       {molang_invalid(kT + ".on_entry", "v.a = (1 +", false)},
       only_ok},
      {"unknown function is an error only when strict",
       with_state(R"j({"animations":[{"a":"math.nope(1)"}]})j"),
       {molang_invalid(kT + ".animations.0.a", "math.nope(1)", true)},
       only_ok,
       true},
      {"unknown function is a dropped warning when lenient",
       with_state(R"j({"animations":[{"a":"math.nope(1)"}]})j"),
       {},
       both},
      {"anim time update null",
       with_state(R"({"anim_time_update":null})"),
       {invalid(kT + ".anim_time_update")},
       only_ok},
      // Effects.
      {"effects not an array",
       with_state(R"({"particle_effects":{"effect":"a"}})"),
       {invalid(kT + ".particle_effects")},
       only_ok},
      {"effect entries of the wrong shape",
       with_state(R"({"particle_effects":[3,{"effect":""},{"locator":"head"},)"
                  R"({"effect":"a","locator":3}],"sound_effects":[{"effect":"b",)"
                  R"("bind_to_actor":"no"},{"effect":"c","offset":[0,1,0]}]})"),
       {invalid(kT + ".particle_effects.0"), invalid(kT + ".particle_effects.1"),
        invalid(kT + ".particle_effects.2"), invalid(kT + ".particle_effects.3"),
        invalid(kT + ".sound_effects.0"), unsupported(kT + ".sound_effects.1.offset", "offset")},
       only_ok},
      // Variables.
      {"variables not an object",
       with_state(R"({"variables":[]})"),
       {invalid(kT + ".variables")},
       only_ok},
      {"bad variable names",
       with_state(R"({"variables":{"1abc":{"input":1},"v\u00e9":{"input":1},"":{"input":1},)"
                  R"("a-b":{"input":1}}})"),
       {invalid(kT + ".variables.1abc"), invalid(kT + ".variables.v\u00e9"),
        invalid(kT + ".variables."), invalid(kT + ".variables.a-b")},
       only_ok},
      {"variable of the wrong shape",
       with_state(R"({"variables":{"a":3,"b":{},"c":{"input":[]},"d":{"input":1,"output":2}}})"),
       {invalid(kT + ".variables.a"), invalid(kT + ".variables.b.input"),
        invalid(kT + ".variables.c.input"), unsupported(kT + ".variables.d.output", "output")},
       only_ok},
      {"remap curves of the wrong shape",
       with_state(R"({"variables":{"a":{"input":1,"remap_curve":[0,1]},)"
                  R"("b":{"input":1,"remap_curve":{"0":1,"z":2}}}})"),
       {invalid(kT + ".variables.a.remap_curve"), invalid(kT + ".variables.b.remap_curve.z")},
       only_ok},
  };
  // A lenient read of an unknown function expects no issue and both controllers, so this loop also
  // proves that a mere warning does not drop anything.
  for (const ProblemCase& c : cases) {
    // A new table per row, so names interned by one document cannot influence the next.
    MolangNames names;
    const ControllerRead read = read_controller_text("c.json", c.json, names, c.strict);
    expect_issues(read.issues, c.issues, c.what);
    EXPECT_EQ(identifiers(read.controllers), c.kept) << c.what;
  }
}

// The unknown key has error severity, so it must be reported and must drop "ctl" whichever way the
// report is set. The animation beside it is valid and adds no issue of its own.
TEST(ControllerReader, UnknownKeysAreErrorsWithAndWithoutTheFullReport) {
  for (const bool keep_all : {false, true}) {
    MolangNames names;
    const ControllerRead read = read_controller_text(
        "c.json", with_state(R"({"animations":["a"],"loop":true})"), names, false, keep_all);
    expect_issues(read.issues,
                  {{IssueCode::controller_unsupported, kError, kT + ".loop", {{"key", "loop"}}}},
                  keep_all ? "keep_all" : "errors only");
    EXPECT_EQ(identifiers(read.controllers), std::vector<std::string>{"ok"});
  }
}

// The accepted side of the state limit: 32 states pass where the problem table has 33 refused.
TEST(ControllerReader, ReadsThirtyTwoStatesAndFindsTheInitialState) {
  std::string states;
  for (int i = 0; i < 32; ++i) {
    // Each state leads to "s0", so the target of the last one checks that a name is resolved to a
    // position, here 0, and not to the state's own index.
    states += (i ? ",\"s" : "\"s") + std::to_string(i) + R"(":{"transitions":[{"s0":"1"}]})";
  }
  MolangNames names;
  const ControllerRead read = read_controller_text(
      "c.json", with_controller(R"({"initial_state":"s31","states":{)" + states + "}}"), names);
  EXPECT_TRUE(read.issues.empty());
  // "ctl" and the "ok" that with_controller appends. Stopping here on a mismatch keeps the
  // indexing below in range.
  ASSERT_EQ(read.controllers.size(), 2u);
  const ControllerDef& controller = read.controllers[0];
  EXPECT_EQ(controller.states.size(), 32u);
  // States are numbered in document order from 0, so "s31" is 31.
  EXPECT_EQ(controller.initial_state, 31u);
  EXPECT_EQ(controller.states[31].name, "s31");
  EXPECT_EQ(controller.states[31].transitions.at(0).target, 0u);
}

// One document sets every field of state "b" and leaves "a" empty, so the same read shows both the
// parsed values and the defaults. Several entries are written out of order or in mixed case to
// show what the reader normalizes.
TEST(ControllerReader, ReadsEveryFieldOfAState) {
  MolangNames names;
  const ControllerRead read = read_controller_text("c.json", R"({
    "animation_controllers": {"ctl": {"initial_state": "b", "states": {
      "a": {},
      "b": {
        "animations": ["walk", {"run": "q.speed * 2"}, {"fly": 0.1}, {"swim": false}],
        "transitions": [{"a": "q.speed < 1"}, {"b": true}],
        "blend_transition": {"1": 0, "0": 1, "-0": 0.5, "0.0": 0.25},
        "blend_via_shortest_path": true,
        "on_entry": ["v.x = 1;", "v.y = 2;"],
        "on_exit": "v.x = 0;",
        "sound_effects": [{"effect": "step"}],
        "particle_effects": [{"effect": "dust", "locator": "feet", "bind_to_actor": false}],
        "variables": {"Speed_Curve": {"input": "q.speed", "remap_curve": {"2": 1, "-1": 0}},
                      "plain": {"input": 3}},
        "anim_time_update": "q.anim_time + q.delta_time"
      }}}}})",
                                                   names);
  ASSERT_TRUE(read.issues.empty());
  ASSERT_EQ(read.controllers.size(), 1u);
  const ControllerDef& controller = read.controllers[0];
  EXPECT_EQ(controller.source_file, "c.json");
  EXPECT_EQ(controller.identifier, "ctl");
  // "b" is the second state, hence index 1; the initial state need not come first.
  EXPECT_EQ(controller.initial_state, 1u);
  ASSERT_EQ(controller.states.size(), 2u);
  EXPECT_EQ(controller.states[0].name, "a");
  // An empty state is valid: it has no blend at all, which is a kind of its own and not zero
  // seconds, and no time update.
  EXPECT_EQ(controller.states[0].blend.kind, BlendKind::kNone);
  EXPECT_FALSE(controller.states[0].anim_time_update.has_value());

  const ControllerState& state = controller.states[1];
  ASSERT_EQ(state.animations.size(), 4u);
  // Reads the value of a program that was folded to a constant. Zero nodes means nothing is left
  // to evaluate, and the value sits directly in the expression of the first statement. The program
  // must have at least one statement.
  const auto constant = [](const MolangProgram& program) {
    EXPECT_EQ(program.node_count(), 0u);
    return program.node(program.statement(program.statements()[0]).expr).value();
  };
  EXPECT_EQ(state.animations[0].name, "walk");
  // A bare name carries no weight of its own and gets 1.
  EXPECT_EQ(constant(state.animations[0].weight), 1.0);
  EXPECT_EQ(state.animations[1].name, "run");
  // This weight depends on a query, so it cannot be folded and keeps nodes to evaluate.
  EXPECT_GT(state.animations[1].weight.node_count(), 0u);
  EXPECT_EQ(state.animations[2].name, "fly");
  // Numbers written in JSON are rounded to float before they become a constant. The double nearest
  // to 0.1 differs from 0.1f widened to double, so comparing with plain 0.1 would fail.
  EXPECT_EQ(constant(state.animations[2].weight), static_cast<double>(0.1f));
  // Booleans are accepted as numbers: false gives 0 here, and the transition condition true gives
  // 1 below.
  EXPECT_EQ(constant(state.animations[3].weight), 0.0);
  for (const StateAnimation& animation : state.animations) {
    // The reader records only the name of an animation; the index stays empty at this stage.
    EXPECT_FALSE(animation.animation_index.has_value());
  }

  ASSERT_EQ(state.transitions.size(), 2u);
  EXPECT_EQ(state.transitions[0].target, 0u);
  EXPECT_EQ(state.transitions[1].target, 1u);
  EXPECT_EQ(constant(state.transitions[1].condition), 1.0);

  // Sorted by total order, equal times in document order.
  EXPECT_EQ(state.blend.kind, BlendKind::kCurve);
  // The keys "0", "-0" and "0.0" are different JSON keys for equal times, and none of them is
  // merged or dropped: all four points remain.
  ASSERT_EQ(state.blend.curve.size(), 4u);
  // Minus zero compares equal to zero, so only the sign bit can show that "-0" was sorted in front
  // of "0", although it comes later in the document.
  EXPECT_TRUE(std::signbit(state.blend.curve[0].time));
  EXPECT_EQ(state.blend.curve[0].value, 0.5f);
  // "0" precedes "0.0" in the document, so the value 1 comes before 0.25 at the same time.
  EXPECT_EQ(state.blend.curve[1], (CurvePoint{0.0f, 1.0f}));
  EXPECT_EQ(state.blend.curve[2], (CurvePoint{0.0f, 0.25f}));
  EXPECT_EQ(state.blend.curve[3], (CurvePoint{1.0f, 0.0f}));
  EXPECT_TRUE(state.blend_via_shortest_path);

  // A list gives one entry per text here, and a single text, as in "on_exit", counts as a list of
  // one.
  EXPECT_EQ(state.on_entry.size(), 2u);
  EXPECT_EQ(state.on_exit.size(), 1u);

  // Both effect lists end up in one vector, particles before sounds, although the document writes
  // "sound_effects" first. The kind is what tells them apart afterwards.
  ASSERT_EQ(state.effects.size(), 2u);
  EXPECT_EQ(state.effects[0].effect, "dust");
  EXPECT_EQ(state.effects[0].kind, StateEffectKind::kParticle);
  EXPECT_EQ(state.effects[0].locator, "feet");
  EXPECT_FALSE(state.effects[0].bind_to_actor);
  EXPECT_EQ(state.effects[1].effect, "step");
  EXPECT_EQ(state.effects[1].kind, StateEffectKind::kSound);
  // What an effect leaves out: no locator, and bound to the actor unless the document says false.
  EXPECT_FALSE(state.effects[1].locator.has_value());
  EXPECT_TRUE(state.effects[1].bind_to_actor);

  ASSERT_EQ(state.variables.size(), 2u);
  // Variable names are interned in lower case, so "Speed_Curve" is found as "speed_curve".
  EXPECT_EQ(names.text(MolangNameTable::kVariables, state.variables[0].variable), "speed_curve");
  // Remap curves are sorted by their key like blend curves: "2" is written first but ends up after
  // "-1".
  EXPECT_EQ(state.variables[0].remap_curve, (std::vector<CurvePoint>{{-1.0f, 0.0f}, {2.0f, 1.0f}}));
  EXPECT_EQ(names.text(MolangNameTable::kVariables, state.variables[1].variable), "plain");
  // Without a "remap_curve" the list is empty, which is not an error.
  EXPECT_TRUE(state.variables[1].remap_curve.empty());
  EXPECT_EQ(constant(state.variables[1].input), 3.0);

  ASSERT_TRUE(state.anim_time_update.has_value());
  // One id for each of the two queries used, "anim_time" and "delta_time". They are interned
  // without the "q." prefix, as the lookup below shows.
  EXPECT_EQ(state.anim_time_update->query_ids().size(), 2u);
  EXPECT_TRUE(names.find(MolangNameTable::kQueries, "delta_time").has_value());
}

TEST(ControllerReader, BlendSecondsAreRoundedToFloat) {
  struct Case {
    std::string json;
    float seconds;
  };
  // The last row overflows a float and is kept as infinity without an issue. Curves are stricter:
  // there 1e39 is refused, both as a time and as a value.
  const Case cases[] = {
      {"0.25", 0.25f},
      {"0", 0.0f},
      {"0.1", 0.1f},
      {"7", 7.0f},
      {"1e300", std::numeric_limits<float>::infinity()},
  };
  for (const Case& c : cases) {
    MolangNames names;
    const ControllerRead read =
        read_controller_text("c.json", with_state(R"({"blend_transition":)" + c.json + "}"), names);
    ASSERT_TRUE(read.issues.empty()) << c.json;
    const BlendTransition& blend = read.controllers.at(0).states.at(0).blend;
    EXPECT_EQ(blend.kind, BlendKind::kSeconds) << c.json;
    EXPECT_EQ(blend.seconds, c.seconds) << c.json;
  }
  // Minus zero is not below zero, so it is accepted as seconds, while the problem table has -1
  // refused.
  MolangNames names;
  const ControllerRead negative_zero =
      read_controller_text("c.json", with_state(R"({"blend_transition":-0.0})"), names);
  EXPECT_TRUE(negative_zero.issues.empty());
  EXPECT_EQ(negative_zero.controllers.at(0).states.at(0).blend.kind, BlendKind::kSeconds);
}

// The three files share one name table and one report. The middle one is a lone brace and does not
// parse, which must neither stop the third file nor lose the first.
TEST(ControllerReader, FilesAreReadInOrderAndABrokenFileSpoilsNoOther) {
  MolangNames names;
  IssueReport report(false);
  const std::string first = R"({"animation_controllers":{"one":{"states":{"default":{}}}}})";
  const std::string second = R"({"animation_controllers":{"two":{"states":{"default":{}}}}})";
  const ControllerText files[] = {{"a.json", first}, {"b.json", "{"}, {"c.json", second}};
  const std::vector<ControllerDef> read = read_controllers_document(files, names, false, report);
  EXPECT_EQ(identifiers(read), (std::vector<std::string>{"one", "two"}));
  // The second controller kept must name the third file, so the source follows the file it was
  // read from and not the position in the result.
  EXPECT_EQ(read[1].source_file, "c.json");
  ASSERT_EQ(report.issues().size(), 1u);
  EXPECT_EQ(report.issues()[0].code, IssueCode::json_invalid);
  // Text that does not parse has no keys to point at, so the path is the bare file name without a
  // "#" part.
  EXPECT_EQ(report.issues()[0].path, "b.json");
}

// The file name serves both to load the fixture and as the start of the issue paths. There is no
// strictness here, because a row must hold in every mode.
struct FixtureCase {
  std::string file;
  std::vector<ExpectedIssue> issues;
  std::vector<std::string> kept;
};

// The fixtures mix good and bad controllers in one file. "ranged" has faults in two of its states
// and both are reported, while its neighbour "attack" is kept.
TEST(ControllerReader, ReadsFilesInThePublishedFormat) {
  const std::string attack = "pet_attack.controller.json#animation_controllers.";
  const std::string effects = "pet_effects.controller.json#animation_controllers.";
  const std::vector<FixtureCase> cases = {
      {"pet_move.controller.json",
       {},
       {"controller.animation.fox_pet.move", "controller.animation.fox_pet.tail"}},
      {"pet_attack.controller.json",
       {{IssueCode::controller_server_side,
         kError,
         attack + "controller.animation.fox_pet.ranged.states.default.on_entry",
         {{"source", "@s minecraft:start_ranged_attack"}}},
        {IssueCode::controller_server_side,
         kError,
         attack + "controller.animation.fox_pet.ranged.states.cooldown.on_exit",
         {{"source", "  /particle minecraft:heart_particle ~ ~1 ~"}}},
        {IssueCode::controller_server_side,
         kError,
         attack + "controller.animation.fox_pet.alert.states.default.on_entry",
         {{"query", "property"}}}},
       {"controller.animation.fox_pet.attack"}},
      {"pet_effects.controller.json",
       {{IssueCode::controller_unsupported,
         kError,
         effects + "controller.animation.fox_pet.glow.states.default.blend_out",
         {{"key", "blend_out"}}},
        {IssueCode::controller_invalid, kError,
         effects + "controller.animation.fox_pet.timeline.states.sleeping.blend_transition"}},
       {"controller.animation.fox_pet.sparkle"}},
  };
  // Four combinations of strictness and report setting for three files make twelve reads, each
  // with the same expectation. The fixtures may therefore hold nothing that only strict mode
  // refuses, nor anything that only the full report would list.
  for (const bool strict : {false, true}) {
    for (const bool keep_all : {false, true}) {
      for (const FixtureCase& c : cases) {
        MolangNames names;
        const ControllerRead read =
            read_controller_text(c.file, testing::anim_fixture(c.file), names, strict, keep_all);
        expect_issues(read.issues, c.issues, c.file);
        EXPECT_EQ(identifiers(read.controllers), c.kept) << c.file;
      }
    }
  }
}

// Looks at the content of the one controller that survives in this fixture; its identifiers and
// issues are covered by the test above. Its first state blends by a curve and its second by plain
// seconds, so both forms are read from a file.
TEST(ControllerReader, KeepsWhatThePublishedFormatSays) {
  MolangNames names;
  const ControllerRead read =
      read_controller_text("pet_effects.controller.json",
                           testing::anim_fixture("pet_effects.controller.json"), names, true);
  ASSERT_EQ(read.controllers.size(), 1u);
  const ControllerDef& sparkle = read.controllers[0];
  EXPECT_EQ(sparkle.initial_state, 0u);
  ASSERT_EQ(sparkle.states.size(), 2u);
  EXPECT_EQ(sparkle.states[0].blend.curve, (std::vector<CurvePoint>{{0.0f, 1.0f}, {0.3f, 0.0f}}));
  const ControllerState& shown = sparkle.states[1];
  ASSERT_EQ(shown.effects.size(), 3u);
  EXPECT_EQ(shown.effects[0].effect, "sparkle");
  EXPECT_EQ(shown.effects[0].locator, "tail_tip");
  EXPECT_EQ(shown.effects[1].effect, "trail");
  EXPECT_FALSE(shown.effects[1].bind_to_actor);
  // The sound comes last, after the two other effects, in line with particles being stored before
  // sounds.
  EXPECT_EQ(shown.effects[2].effect, "random.orb");
  EXPECT_EQ(shown.effects[2].kind, StateEffectKind::kSound);
  ASSERT_EQ(shown.variables.size(), 1u);
  EXPECT_EQ(names.text(MolangNameTable::kVariables, shown.variables[0].variable),
            "ground_speed_curve");
  EXPECT_EQ(shown.variables[0].remap_curve,
            (std::vector<CurvePoint>{{0.0f, 0.2f}, {0.5f, 0.5f}, {1.0f, 0.7f}}));
  EXPECT_EQ(shown.blend.seconds, 0.5f);
  EXPECT_EQ(shown.transitions.at(0).target, 0u);
}

// A controller "ctl" of a state "s" whose animations are `animations` (a JSON array), then a
// state "t" with a transition, whose condition compiles after the animations of "s".
std::string listed_document(std::string_view animations) {
  // The condition in "t" uses a variable of its own. If the animations of "s" interned a name or
  // compiled a program too many or too few, that would show in "t" as well.
  return R"({"animation_controllers":{"ctl":{"initial_state":"s","states":{"s":{"animations":)" +
         std::string(animations) + R"(},"t":{"transitions":[{"s":"v.after > 1"}]}}}}})";
}

// The names stay next to the controllers read with them, so the test can compare the state of the
// table too and not just the definitions.
struct ListedRead {
  std::vector<ControllerDef> controllers;
  std::vector<Issue> issues;
  MolangNames names;
};

// Reads `json` into names that `prepare` fills first, with `listed` when given.
template <class Prepare>
ListedRead read_listed(const std::string& json, const ListedStateAnimations* listed, bool strict,
                       Prepare prepare) {
  ListedRead read;
  // Must run before the read: the names put in here take their places first, and the reader has to
  // work with what is left.
  prepare(read.names);
  IssueReport report(false);
  const JsonParseResult parsed = parse_json(json);
  // A fatal assertion cannot be used in a function that returns a value, so a failure is recorded
  // here and the next line leaves before the missing document is used.
  EXPECT_TRUE(parsed.document);
  if (!parsed.document) return read;
  read.controllers =
      read_controllers("c.json", parsed.document->root(), read.names, strict, report, listed);
  read.issues = report.take_issues().kept;
  return read;
}

// A state's animations handed over as a list read exactly as the document that writes them out:
// the same names and weights (each weight the same program, serial and all), the same issues, and
// the programs compiled after them with the same serials.
TEST(ControllerReader, ListedAnimationsReadAsTheDocumentThatWritesThemOut) {
  // Puts v0 to v63 into the variable table, so that "pet_action" meets a table already holding 64
  // names when the weights are compiled.
  const auto fill_variables = [](MolangNames& names) {
    for (int i = 0; i < 64; ++i)
      (void)names.intern(MolangNameTable::kVariables, "v" + std::to_string(i));
  };
  // 4095 characters: with one digit a weight is just within the strict limit of 4096.
  const std::string long_prefix = "v.a ==" + std::string(4089, ' ');
  struct Case {
    std::string what;
    std::vector<std::string> names;
    std::string prefix;
    bool strict = true;
    bool full_variables = false;
  };
  // The weight at position k is the prefix followed by k. With "math.mod(variable.pet_action, 6)
  // == " only the number compared against changes from weight to weight. With "v.x" the digit
  // becomes part of the name, giving v.x0, v.x1 and so on, so each weight refers to another
  // variable and one cannot be derived from another by swapping a number.
  const std::vector<Case> cases = {
      {"weights bound past the first two",
       {"idle_1", "idle_2", "idle_3", "idle_4", "idle_5", "idle_6"},
       "math.mod(variable.pet_action, 6) == "},
      {"names that need escaping and repeat",
       {"a.b", "say \"hi\"", "a.b", "\u00e9t\u00e9", "tab\tstop"},
       "math.mod(variable.pet_action, 5) == "},
      {"the number joins a name: every weight compiles", {"a", "b", "c", "d"}, "v.x"},
      {"lenient weights", {"a", "b", "c"}, "math.mod(v.pet_action, 3) == ", false},
      {"no room for the variable: every weight fails",
       {"a", "b", "c", "d"},
       "math.mod(variable.pet_action, 4) == ",
       true,
       true},
      // The weights of positions 0 to 9 are just within the length limit, 10 and 11 beyond it.
      {"the longest weights too long", std::vector<std::string>(12, "w"), long_prefix},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Writes the list out as the document would: names a and b with prefix v.x become
    // [{"a":"v.x0"},{"b":"v.x1"}]. Each name gets an object of its own, so the repeated "a.b"
    // stays two entries instead of a duplicate key.
    std::string written = "[";
    for (std::size_t k = 0; k < c.names.size(); ++k) {
      if (k > 0) written += ",";
      written += "{";
      // Names may hold quotes or tabs, so they have to be escaped here; the listed names are
      // passed as they are and must still come out equal.
      write_json_string(written, c.names[k]);
      written += ":";
      write_json_string(written, c.prefix + std::to_string(k));
      written += "}";
    }
    written += "]";
    // Both reads start from an equally filled table; otherwise ids and serials could differ for
    // reasons unrelated to the list.
    const auto prepare = [&](MolangNames& names) {
      if (c.full_variables) fill_variables(names);
    };
    const ListedRead expected = read_listed(listed_document(written), nullptr, c.strict, prepare);
    // Names the state that receives the animations. The document read with it leaves that state's
    // array empty, so whatever is found there came from the list.
    const ListedStateAnimations listed{"s", c.names, c.prefix};
    const ListedRead read = read_listed(listed_document("[]"), &listed, c.strict, prepare);

    ASSERT_EQ(read.issues.size(), expected.issues.size());
    for (std::size_t i = 0; i < read.issues.size(); ++i) {
      const Issue& issue = expected.issues[i];
      // The path is compared as well, so a fault in a listed weight has to be reported where it
      // would stand if the document had written it out.
      expect_issue(read.issues[i], {issue.code, issue.level, issue.path, issue.names, issue.values},
                   "issue " + std::to_string(i));
    }
    // Compares the totals even if a faulty weight has dropped the controller in both reads. The
    // loop over controllers then has nothing to look at, and the issues, this count and the
    // variable names carry the whole check.
    EXPECT_EQ(read.names.program_count(), expected.names.program_count());
    EXPECT_EQ(read.names.texts(MolangNameTable::kVariables),
              expected.names.texts(MolangNameTable::kVariables));
    ASSERT_EQ(read.controllers.size(), expected.controllers.size());
    for (std::size_t n = 0; n < read.controllers.size(); ++n) {
      const std::vector<ControllerState>& states = read.controllers[n].states;
      const std::vector<ControllerState>& expected_states = expected.controllers[n].states;
      ASSERT_EQ(states.size(), 2u);
      ASSERT_EQ(expected_states.size(), 2u);
      const std::vector<StateAnimation>& played = states[0].animations;
      const std::vector<StateAnimation>& expected_played = expected_states[0].animations;
      ASSERT_EQ(played.size(), expected_played.size());
      for (std::size_t k = 0; k < played.size(); ++k) {
        EXPECT_EQ(played[k].name, expected_played[k].name) << k;
        expect_same_program(played[k].weight, expected_played[k].weight,
                            "weight " + std::to_string(k));
      }
      ASSERT_EQ(states[1].transitions.size(), 1u);
      // This program is compiled after the listed weights, so a matching one shows that the list
      // used up as many serials as the written document did.
      expect_same_program(states[1].transitions[0].condition,
                          expected_states[1].transitions[0].condition, "transition");
    }
  }
}

// The return value is that of a filter: false refuses the query and true lets it pass, in spite of
// the function's name. "component" is refused with text before or after it, as in
// "is_component_x", whereas "property" inside "get_property_x" passes.
TEST(ControllerReader, QueryFilterRefusesComponentsAndProperties) {
  for (const std::string_view name :
       {"property", "has_property", "component", "is_component_x", "has_any_component"}) {
    EXPECT_FALSE(reject_component_queries(name)) << name;
  }
  // Near misses that must stay usable: a plural, a longer name around "property", and a word that
  // breaks off before it is complete.
  for (const std::string_view name : {"properties", "get_property_x", "anim_time", "compone"}) {
    EXPECT_TRUE(reject_component_queries(name)) << name;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
