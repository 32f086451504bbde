/*
 * Builds pet animation controllers from plain lists of animation names and checks which states
 * appear, what they play and when they change. Most tests go through build(), which makes a name
 * resolver and an idle list from the same names and hands both to build_pet_controller. The
 * resulting tree is checked in two ways: single members are compared as compact JSON text, or the
 * whole document is written out and run through the controller reader. Expected texts are exact,
 * so the order of states, transitions and keys matters as much as their content. The last tests
 * check the name matching and idle collection that build() relies on.
 */
#include "asset/legacy/pet_controller.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controller/controller_reader.hpp"
#include "issues/issue_report.hpp"
#include "json/json_reader.hpp"
#include "molang/names.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// The move condition of walking and flying pets; shoulder pets have a different one. It joins an
// || group with &&, so the way back out of move has to wrap the whole text in "!(...)" to negate
// all of it.
const std::string kGatedMove =
    "(variable.pet_mode == 1 || variable.pet_mode == 2 || variable.pet_mode == 6 || "
    "variable.pet_mode == 7) && variable.pet_speed > 0.25";

// Returns a reference into the object, which must outlive it. A missing key marks the test as
// failed but does not stop it, so nested lookups still get a valid node to work on.
const JsonNode& member(const JsonNode& object, std::string_view key) {
  for (const JsonNodeMember& m : object.members()) {
    if (m.key == key) return m.value;
  }
  ADD_FAILURE() << "no member " << key;
  // Static because the function returns a reference: a local null node would be gone by the time
  // the caller reads it.
  static const JsonNode kNull;
  return kNull;
}

// Unlike member(), this records no failure for a missing key, so tests can use it to assert that a
// key is absent.
bool has_member(const JsonNode& object, std::string_view key) {
  for (const JsonNodeMember& m : object.members()) {
    if (m.key == key) return true;
  }
  return false;
}

std::string compact(const JsonNode& node) {
  return json_node_text(node, JsonLayout::compact);
}

// Steps through "animation_controllers", the archetype's controller name and "states". The result
// points into the document, so keep the document in a variable while using it.
const JsonNode& states_of(const JsonNode& document, PetArchetype archetype) {
  return member(member(member(document, "animation_controllers"), pet_controller_name(archetype)),
                "states");
}

// The compact text of one member of one state.
std::string state_member(const JsonNode& document, PetArchetype archetype, std::string_view state,
                         std::string_view key) {
  return compact(member(member(states_of(document, archetype), state), key));
}

// Keeps document order, which lets a comparison with a list check the priority of the states as
// well as their presence.
std::vector<std::string> state_names(const JsonNode& states) {
  std::vector<std::string> names;
  for (const JsonNodeMember& m : states.members()) names.push_back(m.key);
  return names;
}

// The resolver captures its own copy of the names, so it does not depend on the caller's list. By
// default a state may fall back to a placeholder and the jump state is not asked for.
JsonNode build(PetArchetype archetype, std::vector<std::string> animations,
               bool placeholders = true, bool jump_state = false) {
  const PetAnimationResolver resolver = [animations](std::string_view wanted) {
    return resolve_animation_name(animations, wanted);
  };
  return build_pet_controller(archetype, resolver, collect_idle_animations(animations),
                              placeholders, jump_state);
}

// Holds the parsed controllers together with the issues reported while reading, so a test can
// check that a document is both understood and accepted.
struct ReadBack {
  std::vector<ControllerDef> controllers;
  std::vector<Issue> issues;
};

// The controller reader takes the text like any controller file of a bundle, under the strict
// Molang profile of manifest bundles.
ReadBack read_back(const std::string& text) {
  MolangNames names;
  IssueReport report(/*keep_all=*/true);
  const ControllerText file{"animation_controllers/pet.animation_controllers.json", text};
  ReadBack read;
  read.controllers = read_controllers_document({&file, 1}, names, /*strict=*/true, report);
  read.issues = report.take_issues().kept;
  return read;
}

// Idle and move are the two states that exist without any matching animation. Asking for the jump
// state does not add it here, since no name resolves for it.
TEST(PetController, WalkingPetWithNothingToPlayHasOnlyIdleAndMove) {
  const JsonNode document =
      build(PetArchetype::walking, {}, /*placeholders=*/false, /*jump_state=*/true);
  // The raw string is split twice to insert kGatedMove: once as it stands for idle to move, and
  // once inside "!(...)" for move to idle.
  const std::string text = json_node_text(document, JsonLayout::pretty);
  EXPECT_EQ(text, R"j({
  "format_version": "1.10.0",
  "animation_controllers": {
    "controller.animation.pet.walking": {
      "initial_state": "idle",
      "states": {
        "idle": {
          "animations": [],
          "transitions": [
            {
              "move": ")j" +
                      kGatedMove + R"j("
            }
          ],
          "blend_transition": 0.3
        },
        "move": {
          "animations": [],
          "transitions": [
            {
              "idle": "!()j" +
                      kGatedMove + R"j()"
            }
          ],
          "blend_transition": 0.3,
          "anim_time_update": "query.anim_time + query.delta_time * math.clamp(variable.pet_speed / 3, 0, 2.5)"
        }
      }
    }
  }
})j");

  const ReadBack read = read_back(text);
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(read.issues.empty()) << read.issues.front().path;
  ASSERT_EQ(read.controllers.size(), 1u);
  const ControllerDef& controller = read.controllers[0];
  EXPECT_EQ(controller.identifier, "controller.animation.pet.walking");
  // The reader replaces state names with indexes into the state list: 0 is idle and 1 is move, so
  // the targets below show each state leading to the other.
  EXPECT_EQ(controller.initial_state, 0u);
  ASSERT_EQ(controller.states.size(), 2u);
  EXPECT_EQ(controller.states[0].name, "idle");
  EXPECT_EQ(controller.states[1].name, "move");
  ASSERT_EQ(controller.states[0].transitions.size(), 1u);
  EXPECT_EQ(controller.states[0].transitions[0].target, 1u);
  ASSERT_EQ(controller.states[1].transitions.size(), 1u);
  EXPECT_EQ(controller.states[1].transitions[0].target, 0u);
  EXPECT_EQ(controller.states[1].blend.kind, BlendKind::kSeconds);
  EXPECT_FLOAT_EQ(controller.states[1].blend.seconds, 0.3f);
  EXPECT_TRUE(controller.states[1].anim_time_update.has_value());
  EXPECT_FALSE(controller.states[0].anim_time_update.has_value());
}

// The two names idle_a and idle_b are what bring in the idle_action state; the remaining states
// come from names matching their own.
TEST(PetController, EveryArchetypeWithEveryAnimationReadsBackWithoutIssues) {
  const std::vector<std::string> all = {
      "animation.pet.idle",   "animation.pet.sleep",  "animation.pet.ride",
      "animation.pet.flinch", "animation.pet.swim",   "animation.pet.jump",
      "animation.pet.glide",  "animation.pet.run",    "animation.pet.shake",
      "animation.pet.move",   "animation.pet.sit",    "animation.pet.celebrate",
      "animation.pet.alert",  "animation.pet.perch",  "animation.pet.lie",
      "animation.pet.groom",  "animation.pet.yawn",   "animation.pet.sniff",
      "animation.pet.rain",   "animation.pet.idle_a", "animation.pet.idle_b"};
  // States are listed in priority order, which differs by archetype. Swim belongs to walking pets
  // alone and perch to flying ones, shoulder pets have no run, and alert comes before move only
  // for flying pets. The jump flag matters only for walking pets: the flying and shoulder rows set
  // it and still get no jump state.
  const struct {
    PetArchetype archetype;
    bool jump_state;
    std::vector<std::string> states;
  } cases[] = {
      {PetArchetype::walking,
       true,
       {"idle", "sleep", "ride", "flinch", "swim", "jump", "run", "shake", "move", "sit",
        "celebrate", "alert", "lie", "groom", "yawn", "sniff", "idle_action", "rain"}},
      {PetArchetype::walking,
       false,
       {"idle", "sleep", "ride", "flinch", "swim", "run", "shake", "move", "sit", "celebrate",
        "alert", "lie", "groom", "yawn", "sniff", "idle_action", "rain"}},
      {PetArchetype::flying,
       true,
       {"idle", "sleep", "ride", "flinch", "glide", "run", "shake", "alert", "move", "sit",
        "celebrate", "perch", "lie", "groom", "yawn", "sniff", "idle_action", "rain"}},
      {PetArchetype::shoulder,
       true,
       {"idle", "sleep", "ride", "flinch", "glide", "shake", "move", "sit", "celebrate", "alert",
        "lie", "groom", "yawn", "sniff", "idle_action", "rain"}},
  };
  for (const auto& c : cases) {
    const std::string what(pet_controller_name(c.archetype));
    const JsonNode document = build(c.archetype, all, true, c.jump_state);
    EXPECT_EQ(state_names(states_of(document, c.archetype)), c.states) << what;

    // Matching state names say nothing about the conditions inside them, so the written text also
    // goes through the reader, where a bad expression or transition target would show up as an
    // issue.
    const ReadBack read = read_back(json_node_text(document, JsonLayout::pretty));
    EXPECT_TRUE(read.issues.empty()) << what << ": " << read.issues.front().path;
    ASSERT_EQ(read.controllers.size(), 1u) << what;
    EXPECT_EQ(read.controllers[0].states.size(), c.states.size()) << what;
  }
}

// Move tries its own name first and then idle. When nothing resolves, the list holds the state's
// own short name if placeholders are on and is empty if they are off. An ambiguous name counts as
// unresolved: "a.move" and "b.move" both end in ".move", so move gets its placeholder.
TEST(PetController, StatesPlayTheFirstResolvedCandidateOrTheirPlaceholder) {
  const struct {
    const char* what;
    std::vector<std::string> animations;
    bool placeholders;
    const char* idle;
    const char* move;
  } cases[] = {
      {"placeholders on", {}, true, R"j(["idle"])j", R"j(["move"])j"},
      {"placeholders off", {}, false, "[]", "[]"},
      {"move falls back to idle",
       {"animation.pet.idle"},
       false,
       R"j(["animation.pet.idle"])j",
       R"j(["animation.pet.idle"])j"},
      {"exact name first", {"walk.move", "move", "idle"}, true, R"j(["idle"])j", R"j(["move"])j"},
      {"two suffix matches resolve nothing",
       {"a.move", "b.move"},
       true,
       R"j(["idle"])j",
       R"j(["move"])j"},
  };
  for (const auto& c : cases) {
    const JsonNode document = build(PetArchetype::walking, c.animations, c.placeholders);
    EXPECT_EQ(state_member(document, PetArchetype::walking, "idle", "animations"), c.idle)
        << c.what;
    EXPECT_EQ(state_member(document, PetArchetype::walking, "move", "animations"), c.move)
        << c.what;
  }
  // Wanted names are tried in order: "sleep" takes "lie" before "sit".
  const JsonNode document = build(PetArchetype::walking, {"x.sit", "x.lie"});
  EXPECT_EQ(state_member(document, PetArchetype::walking, "sleep", "animations"), R"j(["x.lie"])j");
}

TEST(PetController, IdleActionTakesTurnsBetweenSeveralIdleAnimations) {
  // Of these four names only "a.idle_sit" and "idle_x" count as idle actions, because the others
  // have nothing after "idle" or "idle_". The remainder of pet_action picks the entry: with 5, 5
  // mod 2 is 1 and idle_x plays.
  const JsonNode two = build(PetArchetype::walking, {"a.idle_sit", "a.idle", "idle_", "idle_x"});
  EXPECT_EQ(state_member(two, PetArchetype::walking, "idle_action", "animations"),
            R"j([{"a.idle_sit":"math.mod(variable.pet_action, 2) == 0"},)j"
            R"j({"idle_x":"math.mod(variable.pet_action, 2) == 1"}])j");
  // A single animation needs no turn taking, so it is written as a plain name without a condition.
  const JsonNode one = build(PetArchetype::walking, {"a.idle_sit"});
  EXPECT_EQ(state_member(one, PetArchetype::walking, "idle_action", "animations"),
            R"j(["a.idle_sit"])j");
  // With no idle action the state is dropped altogether, even though placeholders are on.
  const JsonNode none = build(PetArchetype::walking, {"a.idle"});
  EXPECT_FALSE(has_member(states_of(none, PetArchetype::walking), "idle_action"));
}

// A caller that hands the idle list to the controller reader itself gets the state with an empty
// list, and every other state as the written-out document has it.
TEST(PetController, AnIdleListLeftOutOfTheDocumentLeavesOnlyItsEntries) {
  const std::vector<std::string> animations = {"a.idle_sit", "idle_x", "idle_y", "sit", "move"};
  const PetAnimationResolver resolver = [&](std::string_view wanted) {
    return resolve_animation_name(animations, wanted);
  };
  const std::vector<std::string> idle = collect_idle_animations(animations);
  // The two documents differ only in the last argument, which says whether the idle entries are
  // written out.
  const JsonNode written =
      build_pet_controller(PetArchetype::walking, resolver, idle, true, false, true);
  const JsonNode left_out =
      build_pet_controller(PetArchetype::walking, resolver, idle, true, false, false);
  EXPECT_EQ(state_member(left_out, PetArchetype::walking, "idle_action", "animations"), "[]");
  EXPECT_EQ(state_member(written, PetArchetype::walking, "idle_action", "animations"),
            R"j([{"a.idle_sit":"math.mod(variable.pet_action, 3) == 0"},)j"
            R"j({"idle_x":"math.mod(variable.pet_action, 3) == 1"},)j"
            R"j({"idle_y":"math.mod(variable.pet_action, 3) == 2"}])j");
  // The prefix is the condition up to the index, so a caller adding the entries itself appends 0,
  // 1 or 2 and gets the same text as the written document.
  EXPECT_EQ(pet_idle_weight_prefix(3), "math.mod(variable.pet_action, 3) == ");
  const JsonNode& written_states = states_of(written, PetArchetype::walking);
  const JsonNode& left_states = states_of(left_out, PetArchetype::walking);
  EXPECT_EQ(state_names(left_states), state_names(written_states));
  // Compares each state key by key, skipping only the idle_action list that is meant to differ.
  for (const JsonNodeMember& state : written_states.members()) {
    for (const JsonNodeMember& key : state.value.members()) {
      if (state.key == "idle_action" && key.key == "animations") continue;
      EXPECT_EQ(state_member(left_out, PetArchetype::walking, state.key, key.key),
                compact(key.value))
          << state.key << "." << key.key;
    }
  }
}

TEST(PetController, TransitionsFollowTheStatePriority) {
  // Apart from idle and move, a state without a matching animation is left out even with
  // placeholders on, so these six names give exactly the states whose transitions are spelled out
  // below.
  const JsonNode document =
      build(PetArchetype::walking, {"idle", "flinch", "swim", "run", "move", "rain"});
  const auto walking = [&](std::string_view state, std::string_view key) {
    return state_member(document, PetArchetype::walking, state, key);
  };
  const std::string to_flinch = R"j({"flinch":"query.owner.is_hurt && !variable.pet_flinched"})j";
  const std::string to_swim = R"j({"swim":"variable.pet_in_water"})j";
  const std::string to_run = R"j({"run":"(variable.pet_mode == 2) && variable.pet_speed > 0.25"})j";
  const std::string to_move = R"j({"move":")j" + kGatedMove + R"j("})j";
  // From idle to every other present state; a one-shot state only until its flag is set.
  EXPECT_EQ(walking("idle", "transitions"), "[" + to_flinch + "," + to_swim + "," + to_run + "," +
                                                to_move +
                                                R"j(,{"rain":"query.owner.is_in_rain"}])j");
  // Run can be left for the states before it, never for move, which comes later.
  EXPECT_EQ(walking("run", "transitions"),
            "[" + to_flinch + "," + to_swim +
                R"j(,{"idle":"!((variable.pet_mode == 2) && variable.pet_speed > 0.25)"}])j");
  // Playback speed follows the pet's speed relative to a reference, 5.5 for run and 3 for move. At
  // speed 11 run plays at 11 / 5.5 = 2 times normal, and from 13.75 upwards it stays at the limit
  // of 2.5.
  EXPECT_EQ(
      walking("run", "anim_time_update"),
      R"j("query.anim_time + query.delta_time * math.clamp(variable.pet_speed / 5.5, 0, 2.5)")j");
  // Without "shake" the rain state gives way to idle, after the states before it.
  EXPECT_EQ(walking("rain", "transitions"), "[" + to_flinch + "," + to_swim + "," + to_run + "," +
                                                to_move +
                                                R"j(,{"idle":"!(query.owner.is_in_rain)"}])j");
  // A one-shot state leaves for idle once its animations are done.
  EXPECT_EQ(walking("flinch", "transitions"), R"j([{"idle":"query.all_animations_finished"}])j");
  EXPECT_EQ(walking("flinch", "blend_transition"), "0.2");
  // Setting the flag on entry makes the flinch condition false, so one hurt phase plays the
  // animation once. The other states keep the flag while the owner is hurt and put it back to 0
  // afterwards, which arms flinch for the next time.
  EXPECT_EQ(walking("flinch", "on_entry"), R"j(["variable.pet_flinched = 1;"])j");
  EXPECT_FALSE(
      has_member(member(states_of(document, PetArchetype::walking), "flinch"), "variables"));
  // Every other state keeps the flag up to date.
  for (const char* state : {"idle", "swim", "run", "move", "rain"}) {
    EXPECT_EQ(walking(state, "variables"),
              R"j({"pet_flinched":{"input":"query.owner.is_hurt ? variable.pet_flinched : 0"}})j")
        << state;
    EXPECT_EQ(walking(state, "blend_transition"), "0.3") << state;
  }
}

TEST(PetController, RainGivesWayToShakeWhenThePetCanShake) {
  const JsonNode document = build(PetArchetype::flying, {"idle", "shake", "rain"});
  // Shake appears twice. The first entry is its usual one-shot condition, placed by priority; the
  // last takes the place idle has in other states, as the way out once the rain condition no
  // longer holds. Move is present without a name of its own because it always exists.
  EXPECT_EQ(state_member(document, PetArchetype::flying, "rain", "transitions"),
            R"j([{"shake":"!query.owner.is_in_rain && variable.pet_wet && !variable.pet_shook"},)j"
            R"j({"move":")j" +
                kGatedMove + R"j("},{"shake":"!(query.owner.is_in_rain)"}])j");
  // Shake sets its own flag and a second variable; the other states carry both definitions.
  EXPECT_EQ(state_member(document, PetArchetype::flying, "idle", "variables"),
            R"j({"pet_shook":{"input":"!query.owner.is_in_rain && variable.pet_wet ? )j"
            R"j(variable.pet_shook : 0"},)j"
            R"j("pet_wet":{"input":"query.owner.is_in_rain ? 1 : variable.pet_wet"}})j");
  // Flying pets have no speed references: no anim_time_update anywhere.
  for (const JsonNodeMember& state : states_of(document, PetArchetype::flying).members()) {
    EXPECT_FALSE(has_member(state.value, "anim_time_update")) << state.key;
  }
}

// Modes 1 and 2 count as moving at any speed here, while 6 and 7 still need more than 0.25. A
// moving owner is enough by itself, so a pet with speed 0 still plays move; its playback is not
// tied to its own speed either.
TEST(PetController, ShoulderPetsFollowTheOwner) {
  const JsonNode document = build(PetArchetype::shoulder, {"idle", "move", "sleep"});
  EXPECT_EQ(
      state_member(document, PetArchetype::shoulder, "idle", "transitions"),
      R"j([{"sleep":"variable.pet_mode == 5 || query.owner.is_sleeping"},)j"
      R"j({"move":"variable.pet_mode == 1 || variable.pet_mode == 2 || )j"
      R"j(((variable.pet_mode == 6 || variable.pet_mode == 7) && variable.pet_speed > 0.25) )j"
      R"j(|| query.owner.is_moving"}])j");
  EXPECT_FALSE(
      has_member(member(states_of(document, PetArchetype::shoulder), "move"), "anim_time_update"));
}

TEST(PetController, AnimationNamesAreEscapedAndReadBack) {
  // Holds a quote, a backslash, a line break and JSON punctuation, each of which would break or
  // change the document if written unescaped.
  const std::string hostile = "animation.\"idle\\\n},{";
  // Answers every wanted name with the same text, so each state that asks for an animation carries
  // it.
  const PetAnimationResolver resolver = [&](std::string_view) -> std::optional<std::string> {
    return hostile;
  };
  // Two entries are needed to get weighted objects, where the animation name is a key rather than
  // a value. That way the escaping of keys is tested too.
  const std::vector<std::string> idle = {hostile + "_2", hostile + ".idle_a"};
  const JsonNode document =
      build_pet_controller(PetArchetype::walking, resolver, idle, true, false);
  for (JsonLayout layout : {JsonLayout::compact, JsonLayout::pretty}) {
    const JsonParseResult read = parse_json(json_node_text(document, layout));
    ASSERT_TRUE(read.document);
    const JsonValue states = *read.document->root()
                                  .find("animation_controllers")
                                  ->find("controller.animation.pet.walking")
                                  ->find("states");
    EXPECT_EQ(states.find("idle")->find("animations")->at(0).string_value(), hostile);
    // Entry 1 is the second idle animation, and the only key of its object is the animation name.
    const JsonMember weighted = states.find("idle_action")->find("animations")->at(1).member_at(0);
    EXPECT_EQ(weighted.key, hostile + ".idle_a");
  }
}

// An exact name wins; otherwise exactly one name has to end in a dot followed by the wanted text.
// So "lie" finds "x.y.lie", while "wave" fails because "animation.wave" and "emote.wave" both fit.
// "animation.bigwave" is no match for "wave", as no dot stands before it.
TEST(PetController, ResolvesShortNamesOnlyWhenUnambiguous) {
  const std::vector<std::string> names = {"animation.wave",    "emote.wave", "wave2",
                                          "animation.bigwave", ".sit",       "x.y.lie"};
  const struct {
    const char* wanted;
    std::optional<std::string> found;
  } cases[] = {
      {"wave", std::nullopt},  // ends two names
      {"wave2", "wave2"},     {"bigwave", "animation.bigwave"},
      {"sit", ".sit"},        {"y.lie", "x.y.lie"},
      {"lie", "x.y.lie"},     {"ave", std::nullopt},  // no dot before the ending
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_animation_name(names, c.wanted), c.found) << c.wanted;
  }
  // The exact name is chosen although a name with a matching ending comes before it in the list.
  const std::vector<std::string> exact = {"animation.wave", "wave"};
  EXPECT_EQ(resolve_animation_name(exact, "wave"), "wave");
  EXPECT_EQ(resolve_animation_name({}, "wave"), std::nullopt);
}

TEST(PetController, CollectsIdleAnimationsByTheirLastPart) {
  // Only the part after the last dot counts. It must start with lower-case "idle_" and have
  // something after it, so "animation.idle_sit.pose" is judged by "pose" and "idle_a.b" by "b",
  // and both are left out. The names found keep their full text and their order.
  const std::vector<std::string> names = {"animation.pet.idle_sit",
                                          "animation.pet.idle",
                                          "animation.pet.idle_",
                                          "idle_x",
                                          "animation.idle_sit.pose",
                                          "a.IDLE_x",
                                          "idle_a.b"};
  EXPECT_EQ(collect_idle_animations(names),
            (std::vector<std::string>{"animation.pet.idle_sit", "idle_x"}));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
