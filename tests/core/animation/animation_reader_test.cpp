// The animation document reader: the four errors, defaults, loop modes, Molang values, event
// maps and their order, the computed length and the script lists.
#include "animation/animation_reader.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "animation/molang_value.hpp"
#include "animation_test_support.hpp"
#include "json/json_value_text.hpp"
#include "support/program_match.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::ParsedJson;
using testing::read_error;
using testing::read_ok;
using testing::read_one;
using testing::value_of;

// Feeds JSON documents to the animation reader and checks the animations, events and programs it
// builds, or the error it returns. A failing document yields one error and no animations, while
// wrongly typed optional members mostly fall back to defaults or are skipped. Molang texts go
// through the compiler, which also records names and serials in a MolangNames, so tests that look
// at those choose carefully whether to share one. Later tests check parts of the reader directly:
// single values, time maps and the appending of a document to an existing list.
TEST(AnimationReader, DocumentErrorsFailTheWholeDocument) {
  // Two objects and 127 arrays make 129 levels. The text before the first bracket is 21 characters
  // long, so the bracket that goes too deep is at column 21 + 127 = 148.
  const std::string deep =
      R"({"animations": {"a": )" + std::string(127, '[') + std::string(127, ']') + "}}";
  const struct {
    std::string text;
    AnimationReadErrorKind kind;
    std::string message;
  } cases[] = {
      {"{", AnimationReadErrorKind::kJson, "invalid JSON at line 1 column 1"},
      {"{\"animations\": {}}\n x", AnimationReadErrorKind::kJson,
       "invalid JSON at line 2 column 2"},
      {"{\"animations\":\n  {\"a\": tru}}", AnimationReadErrorKind::kJson,
       "invalid JSON at line 2 column 12"},
      {deep, AnimationReadErrorKind::kJson, "invalid JSON at line 1 column 148"},
      {"{}", AnimationReadErrorKind::kNoAnimations, "no `animations` object"},
      {"[]", AnimationReadErrorKind::kNoAnimations, "no `animations` object"},
      {R"({"animations": 3})", AnimationReadErrorKind::kNoAnimations, "no `animations` object"},
      {R"({"Animations": {}})", AnimationReadErrorKind::kNoAnimations, "no `animations` object"},
      {R"({"animations": {"a": {"start_delay": [1]}}})", AnimationReadErrorKind::kBadValue,
       "cannot read [1] as an animation value"},
      {R"({"animations": {"a": {"blend_weight": {"x": "q.a"}}}})",
       AnimationReadErrorKind::kBadValue, R"(cannot read {"x":"q.a"} as an animation value)"},
      {R"({"animations": {"a": {"loop_delay": "1 +"}}})", AnimationReadErrorKind::kMolang,
       "molang: "},
      {R"({"animations": {"a": {"timeline": {"0": "v.x = ;"}}}})", AnimationReadErrorKind::kMolang,
       "molang: "},
      {R"({"animations": {"a": {"anim_time_update": [0]}}})", AnimationReadErrorKind::kBadValue,
       "cannot read [0] as an animation value"},
  };
  for (const auto& c : cases) {
    const AnimationReadError error = read_error(c.text);
    EXPECT_EQ(error.kind, c.kind) << c.text;
    const std::string text = animation_read_error_text(error);
    // Only the prefix and the presence of further text are checked, so a reworded compiler message
    // does not break the test.
    if (c.kind == AnimationReadErrorKind::kMolang) {
      // The compiler's own message follows the prefix.
      EXPECT_TRUE(text.starts_with(c.message) && text.size() > c.message.size()) << text;
    } else {
      EXPECT_EQ(text, c.message) << c.text;
    }
  }
}

TEST(AnimationReader, TheDeepestNestingTheJsonReaderAcceptsStillReads) {
  // 126 array levels inside the two objects: 128 in all.
  MolangNames names;
  // The outer object, the animations object and the animation itself enclose 125 arrays, which
  // gives 128 levels, one fewer than the document rejected above. The member x means nothing to
  // the reader and is passed over.
  const std::string text =
      R"({"animations": {"a": {"x": )" + std::string(125, '[') + std::string(125, ']') + "}}}";
  EXPECT_EQ(read_ok(text, names).size(), 1u);
}

// Names are recorded as each text compiles and are not rolled back, so an error in the third
// animation still leaves those of the first two in the table.
TEST(AnimationReader, AFailureInALaterAnimationDropsTheEarlierOnesButKeepsTheirNames) {
  MolangNames names;
  AnimationReadResult<std::vector<Animation>> read = read_animations_document(
      R"({"animations": {
        "first": {"start_delay": "v.first_delay"},
        "second": {"loop_delay": "v.second_delay"},
        "third": {"blend_weight": "v.third * (1"}}})",
      names, false);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, AnimationReadErrorKind::kMolang);
  EXPECT_TRUE(names.find(MolangNameTable::kVariables, "first_delay"));
  EXPECT_TRUE(names.find(MolangNameTable::kVariables, "second_delay"));
}

// In the first two failing cases b is valid and c is not, so b must be taken off the list again.
// The true result only says that reading worked: an empty animations object also succeeds and adds
// nothing.
TEST(AnimationReader, AppendingADocumentKeepsTheListAsItWasOnAnError) {
  const struct {
    const char* text;
    bool reads;
    std::vector<std::string> names;  // of the list afterwards
  } cases[] = {
      {R"({"animations": {"b": {}, "c": {"loop": true}}})", true, {"kept", "b", "c"}},
      {R"({"animations": {}})", true, {"kept"}},
      {R"({"animations": {"b": {}, "c": {"blend_weight": "1 +"}}})", false, {"kept"}},
      {R"({"animations": {"b": {}, "c": {"start_delay": [1]}}})", false, {"kept"}},
      {R"({"animations": 3})", false, {"kept"}},
  };
  for (const auto& c : cases) {
    const JsonDocument document = testing::parse_or_fail(c.text);
    MolangNames names;
    // The list starts with one animation so that a failed append which cleared it, rather than
    // restoring it, would be noticed.
    std::vector<Animation> list(1);
    list[0].name = "kept";
    const AnimationReadResult<bool> read =
        append_animations_document(document.root(), names, false, list);
    EXPECT_EQ(static_cast<bool>(read), c.reads) << c.text;
    std::vector<std::string> got;
    for (const Animation& animation : list) got.push_back(animation.name);
    EXPECT_EQ(got, c.names) << c.text;
  }
}

// Names are taken as written, including an empty one, and z stays before a because nothing is
// sorted. A value of 5 still produces an animation, with its name kept.
TEST(AnimationReader, AnimationsKeepDocumentOrderAndNames) {
  MolangNames names;
  const std::vector<Animation> animations = read_ok(R"({"format_version": "1.8.0", "animations": {
        "animation.z": {}, "animation.a": 5, "": {"loop": true}}})",
                                                    names);
  ASSERT_EQ(animations.size(), 3u);
  EXPECT_EQ(animations[0].name, "animation.z");
  EXPECT_EQ(animations[1].name, "animation.a");
  EXPECT_EQ(animations[2].name, "");
  EXPECT_EQ(animations[2].loop, LoopMode::kLoop);
  EXPECT_TRUE(read_ok(R"({"animations": {}})", names).empty());
}

// The name comes from the key, so it is set even when the body is useless. An empty object gives
// the same result as a number, null, text or array.
TEST(AnimationReader, AnAnimationThatIsNotAnObjectGetsAllDefaults) {
  for (const char* body : {"5", "null", "\"text\"", "[1, 2]", "{}"}) {
    MolangNames names;
    const Animation animation = read_one(body, names);
    EXPECT_EQ(animation.name, "a");
    EXPECT_EQ(animation.loop, LoopMode::kOnce) << body;
    EXPECT_TRUE(animation.bones.empty()) << body;
    EXPECT_TRUE(animation.events.empty()) << body;
    EXPECT_TRUE(animation.initialize.empty()) << body;
    EXPECT_TRUE(animation.pre_animation.empty()) << body;
    EXPECT_FALSE(animation.anim_time_update) << body;
    EXPECT_EQ(animation.animation_length, 0.0f) << body;
    EXPECT_EQ(value_of(animation.start_delay), 0.0) << body;
    EXPECT_EQ(value_of(animation.loop_delay), 0.0) << body;
    // The weight defaults to 1 and the delays to 0, so an animation that says nothing plays at
    // once and at full weight.
    EXPECT_EQ(value_of(animation.blend_weight), 1.0) << body;
    // No nodes means the default is stored as a plain constant and not as compiled text.
    EXPECT_EQ(animation.blend_weight.node_count(), 0u) << body;
  }
}

// Only the boolean true and the exact text hold_on_last_frame change the mode. The match is
// case-sensitive and does not trim, and numbers are not read as booleans, so near misses end up as
// played once.
TEST(AnimationReader, LoopModes) {
  const struct {
    const char* loop;
    LoopMode mode;
  } cases[] = {
      {"true", LoopMode::kLoop},
      {"false", LoopMode::kOnce},
      {"\"hold_on_last_frame\"", LoopMode::kHoldOnLastFrame},
      {"\"true\"", LoopMode::kOnce},
      {"\"Hold_On_Last_Frame\"", LoopMode::kOnce},
      {"\"hold_on_last_frame \"", LoopMode::kOnce},
      {"1", LoopMode::kOnce},
      {"2", LoopMode::kOnce},
      {"null", LoopMode::kOnce},
  };
  for (const auto& c : cases) {
    MolangNames names;
    EXPECT_EQ(read_one(std::string(R"({"loop": )") + c.loop + "}", names).loop, c.mode) << c.loop;
  }
}

// Absent and null take the fallback of 7, while an empty text is compiled and gives 0. Numbers
// pass through 32-bit floats first, so 0.1 comes back slightly off and 1e300 becomes infinity.
TEST(AnimationReader, MolangValuesAreConstantsOrCompiledText) {
  const struct {
    const char* json;  // nullptr: absent
    double value;
    bool compiled;
  } cases[] = {
      {nullptr, 7.0, false},
      {"null", 7.0, false},
      {"true", 1.0, false},
      {"false", 0.0, false},
      {"0.1", static_cast<double>(0.1f), false},
      {"-3", -3.0, false},
      {"18446744073709551615", static_cast<double>(18446744073709551615.0f), false},
      {"1e300", std::numeric_limits<double>::infinity(), false},
      {"\"1 + 1\"", 2.0, true},
      {"\"0.1\"", 0.1, true},  // text keeps the compiler's 64-bit constant
      {"\"\"", 0.0, true},
  };
  for (const auto& c : cases) {
    MolangNames names;
    // Kept outside the call so that the parsed document stays alive while its root value is being
    // read.
    std::optional<ParsedJson> json;
    if (c.json) json.emplace(c.json);
    AnimationReadResult<MolangProgram> program = compile_molang_value(
        json ? std::optional<JsonValue>(json->root()) : std::nullopt, 7.0f, names, true);
    ASSERT_TRUE(program) << (c.json ? c.json : "absent");
    EXPECT_EQ(value_of(program.value()), c.value) << (c.json ? c.json : "absent");
    // A constant must not touch the compiler at all: it has no nodes and serial 0, and the program
    // count stays at 0.
    if (!c.compiled) {
      EXPECT_EQ(program.value().node_count(), 0u) << c.json;
      EXPECT_EQ(program.value().serial(), 0u) << c.json;
      EXPECT_TRUE(program.value().single_expression()) << c.json;
      EXPECT_EQ(names.program_count(), 0u) << c.json;  // no serial was drawn
    }
  }
  MolangNames names;
  // Shows that the two readings of 0.1 really differ; if they were equal, the next check could not
  // tell a float constant from a 64-bit one.
  EXPECT_NE(static_cast<double>(0.1f), 0.1);
  const Animation animation = read_one(R"({"start_delay": 0.1})", names);
  EXPECT_EQ(value_of(animation.start_delay), static_cast<double>(0.1f));
}

// Whatever the reader does with a text it has seen before, the programs must match those from
// compiling each text by itself in the same order.
TEST(AnimationReader, TextsRepeatedAcrossClipsCompileAsEachClipAloneWould) {
  // Clip fields, in the order the reader compiles them, over texts that repeat from clip to
  // clip, alternate, pause for a number or a missing field, and return.
  struct Clip {
    std::vector<std::pair<std::string, std::string>> fields;  // key, Molang text
    std::string extra;                                        // members that take no serial
  };
  // The cases include the same formula without spaces, one text used by two fields of a clip, and
  // math.random, where two uses must not be mixed up. The fields of a clip must be listed in
  // reader order, or the serials of the two sides would drift apart.
  const Clip clips[] = {
      {{{"blend_weight", "v.w * 0.5"}}, ""},
      {{{"blend_weight", "v.w * 0.5"}}, ""},
      {{{"start_delay", "v.s"}, {"blend_weight", "v.w * 0.5"}}, ""},
      {{{"blend_weight", "v.w*0.5"}}, ""},
      {{}, R"("blend_weight": 0.5,)"},
      {{{"start_delay", "v.s"}, {"loop_delay", "v.s"}, {"blend_weight", "v.w * 0.5"}}, ""},
      {{{"blend_weight", "math.random(0, 1)"}, {"anim_time_update", "q.anim_time + 1"}}, ""},
      {{{"blend_weight", "math.random(0, 1)"}, {"anim_time_update", "q.anim_time + 1"}}, ""},
      {{{"blend_weight", "v.w * 0.5"}, {"anim_time_update", "q.anim_time + 1"}}, ""},
  };
  // Each field and the extra member end in a comma, so the closing loop member keeps the JSON
  // valid even for a clip without fields.
  std::string document = R"({"animations": {)";
  for (std::size_t c = 0; c < std::size(clips); ++c) {
    document += (c > 0 ? ",\"c" : "\"c") + std::to_string(c) + "\": {" + clips[c].extra;
    for (const auto& [key, text] : clips[c].fields)
      document += "\"" + key + "\": \"" + text + "\",";
    document += "\"loop\": true}";
  }
  document += "}}";
  MolangNames names;
  const std::vector<Animation> read = read_ok(document, names);
  ASSERT_EQ(read.size(), std::size(clips));
  // Shared by all the single compilations, so its serials advance over the clips as the reader's
  // do. A table per clip would start them again.
  MolangNames alone;
  for (std::size_t c = 0; c < std::size(clips); ++c) {
    for (const auto& [key, text] : clips[c].fields) {
      const std::string what = "clip " + std::to_string(c) + " " + key;
      AnimationReadResult<MolangProgram> compiled = compile_molang_string(text, alone, false);
      ASSERT_TRUE(compiled) << what;
      const Animation& animation = read[c];
      // A key that is none of the first three is taken to be anim_time_update, so a new kind of
      // field in the clips needs its own branch here.
      const MolangProgram& got = key == "start_delay"    ? animation.start_delay
                                 : key == "loop_delay"   ? animation.loop_delay
                                 : key == "blend_weight" ? animation.blend_weight
                                                         : *animation.anim_time_update;
      testing::expect_same_program(got, compiled.value(), what);
    }
  }
  // Both sides must have counted the same number of programs over the 14 texts, including the
  // repeated ones.
  EXPECT_EQ(names.program_count(), alone.program_count());
}

// The unknown word nope is an error in strict mode. Otherwise it counts as 0, and the expression
// gives 0 + 1 = 1.
TEST(AnimationReader, TheStrictFlagReachesTheCompiler) {
  const char* document = R"({"animations": {"a": {"start_delay": "nope + 1"}}})";
  EXPECT_EQ(read_error(document, /*strict=*/true).kind, AnimationReadErrorKind::kMolang);
  MolangNames names;
  const std::vector<Animation> lenient = read_ok(document, names, /*strict=*/false);
  ASSERT_EQ(lenient.size(), 1u);
  EXPECT_EQ(value_of(lenient[0].start_delay), 1.0);
}

// Words for infinity and nan, a leading space, an empty key and 1e39, which is too large for a
// float, are all skipped without an error.
TEST(AnimationReader, TimeMapsSkipKeysThatAreNotFiniteTimes) {
  const ParsedJson json(R"({"0.5": 1, "x": 2, "inf": 3, "-Infinity": 4, "nan": 5, "1e39": 6,
      " 1": 7, "": 8, "-0.25": [9, "t", null], "2": [], "1E1": 10})");
  const std::vector<TimeMapEntry> entries = read_time_map(json.root());
  // An array is spread into one entry per element, all at the key's time and with the index added
  // to the path; null elements stay, and an empty array gives nothing. Entries keep document
  // order, so -0.25 follows 0.5, and paths keep the key's spelling, as 1E1 does.
  const struct {
    const char* path;
    float time;
    const char* value;
  } expected[] = {
      {"0.5", 0.5f, "1"},          {"-0.25.0", -0.25f, "9"}, {"-0.25.1", -0.25f, "\"t\""},
      {"-0.25.2", -0.25f, "null"}, {"1E1", 10.0f, "10"},
  };
  // Stops before the loop, which would otherwise read past the end of the expected table if there
  // were more entries.
  ASSERT_EQ(entries.size(), std::size(expected));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].path, expected[i].path) << i;
    EXPECT_EQ(entries[i].time, expected[i].time) << i;
    EXPECT_EQ(compact_json_text(entries[i].value), expected[i].value) << i;
  }
  // A missing map and a root that is not an object both give an empty list instead of an error.
  EXPECT_TRUE(read_time_map(std::nullopt).empty());
  const ParsedJson array("[[1, 2]]");
  EXPECT_TRUE(read_time_map(array.root()).empty());
}

// A compact description of one event, for comparing whole lists.
std::string describe(const AnimationEvent& event) {
  // Times are printed with six decimals, which is why the expected texts say 0.500000.
  std::string text = event.path + "@" + std::to_string(event.time) + ":";
  if (const auto* particle = std::get_if<ParticleEffectEvent>(&event.payload)) {
    text += "particle " + particle->effect + "|" + particle->locator + "|" +
            particle->pre_effect_script;
  } else if (const auto* sound = std::get_if<SoundEffectEvent>(&event.payload)) {
    text += "sound " + sound->effect;
  } else {
    // The script is run and its result printed, so the text "  1 + 1  " appears as 2.000000. The
    // branch relies on a payload that is neither particle nor sound being a script.
    text += "script " + std::to_string(value_of(event.script()->program));
  }
  return text;
}

// Events come from three maps written in a different order than the result, so both the sort by
// time and the order of kinds at equal times are visible.
TEST(AnimationReader, EventsAreSortedByTimeWithParticlesThenSoundsThenScripts) {
  MolangNames names;
  const Animation animation = read_one(R"({
      "timeline": {
        "1.0": "  1 + 1  ",
        "0.5": ["3", 7, "  4", "@s say hi", " /say hi", "   ", ""],
        "0.0": {"not": "text"}
      },
      "sound_effects": {
        "1.0": {"effect": "ding"},
        "0.5": [{"effect": ""}, {"effect": "pop"}, {"effect": 3}, "pop"],
        "0.25": {"effectx": "x"}
      },
      "particle_effects": {
        "1.0": {"effect": "smoke", "locator": "", "pre_effect_script": 4},
        "0.5": {"effect": "spark", "locator": "tail", "pre_effect_script": "v.a = 1;"},
        "-0.5": {"effect": "early"},
        "0.75": [{"effect": "x"}, {"effect": "y"}]
      }})",
                                       names);
  // At 0.5 the particle comes first, then the sound, then the scripts in list order. Of the four
  // sounds only pop survives: an empty effect, a number and a bare text are dropped. The timeline
  // loses its number, its blank texts and those starting with @ or /, even after a space, yet the
  // survivors keep their original indices 0 and 2. The numeric pre_effect_script reads as empty.
  const std::vector<std::string> expected = {
      "-0.5@-0.500000:particle early||", "0.5@0.500000:particle spark|tail|v.a = 1;",
      "0.5.1@0.500000:sound pop",        "0.5.0@0.500000:script 3.000000",
      "0.5.2@0.500000:script 4.000000",  "0.75.0@0.750000:particle x||",
      "0.75.1@0.750000:particle y||",    "1.0@1.000000:particle smoke||",
      "1.0@1.000000:sound ding",         "1.0@1.000000:script 2.000000",
  };
  std::vector<std::string> got;
  for (const AnimationEvent& event : animation.events) got.push_back(describe(event));
  EXPECT_EQ(got, expected);
  // No length is given and there are no bones, so the last event sets it.
  EXPECT_EQ(animation.animation_length, 1.0f);
}

TEST(AnimationReader, LengthIsGivenOrTheLastKeyOrEvent) {
  const struct {
    const char* body;
    float length;
  } cases[] = {
      {R"({"bones": {"b": {"rotation": {"0": 0, "2.0": 1}}}, "timeline": {"2.5": "1"}})", 2.5f},
      {R"({"bones": {"b": {"rotation": {"0": 0, "2.0": 1}}}, "timeline": {"1.5": "1"}})", 2.0f},
      {R"({"bones": {"b": {"scale": {"-3": 1}}}})", 0.0f},
      {R"({"bones": {"b": {"position": {"1": 0, "inf": 0}}}})",
       std::numeric_limits<float>::infinity()},
      {R"({"bones": {"b": {"position": {"1": 0, "nan": 0}}, "c": {"scale": {"0.5": 1}}}})", 0.5f},
      {R"({"bones": {"b": {"position": {"3": 0}}}, "animation_length": 1.25})", 1.25f},
      {R"({"bones": {"b": {"position": {"3": 0}}}, "animation_length": "1.25"})", 3.0f},
      {R"({"animation_length": 7})", 7.0f},
      {R"({"animation_length": -1})", -1.0f},
      {R"({"animation_length": 0.1})", 0.1f},
      {R"({"animation_length": null})", 0.0f},
      {"{}", 0.0f},
  };
  for (const auto& c : cases) {
    MolangNames names;
    EXPECT_EQ(read_one(c.body, names).animation_length, c.length) << c.body;
  }
}

// Both script members accept a single text or a list, and elements that are not texts are skipped.
TEST(AnimationReader, ScriptListsAndTimeUpdate) {
  MolangNames names;
  const Animation animation = read_one(R"({
      "initialize": ["v.a = 1;", 5, null, "v.b = 2;"],
      "pre_animation": " v.c = 3; ",
      "anim_time_update": "q.anim_time + q.delta_time"})",
                                       names);
  ASSERT_EQ(animation.initialize.size(), 2u);
  EXPECT_EQ(animation.initialize[0].index, 0u);
  // The index is the place in the written list, so the second script has 3 because 5 and null
  // stood between the two.
  EXPECT_EQ(animation.initialize[1].index, 3u);
  ASSERT_EQ(animation.pre_animation.size(), 1u);
  // A script written as a single text has no index, which keeps it distinct from element 0 of a
  // list.
  EXPECT_EQ(animation.pre_animation[0].index, std::nullopt);
  ASSERT_TRUE(animation.anim_time_update);
  EXPECT_GT(animation.anim_time_update->node_count(), 0u);

  // Wrong types for the script lists and null for the time update count as absent and do not fail
  // the document.
  for (const char* body : {R"({"initialize": 3, "pre_animation": {"a": "v.x"}})",
                           R"({"initialize": null, "anim_time_update": null})"}) {
    const Animation empty = read_one(body, names);
    EXPECT_TRUE(empty.initialize.empty()) << body;
    EXPECT_TRUE(empty.pre_animation.empty()) << body;
    EXPECT_FALSE(empty.anim_time_update) << body;
  }
  // False is a value, unlike null, so the update is present and holds the constant 0. Code that
  // asks whether an update exists must not test its value.
  const Animation constant = read_one(R"({"anim_time_update": false})", names);
  ASSERT_TRUE(constant.anim_time_update);
  EXPECT_EQ(value_of(*constant.anim_time_update), 0.0);

  // One script that does not compile fails the whole document, even though the script before it is
  // valid.
  EXPECT_EQ(read_error(R"({"animations": {"a": {"initialize": ["v.a = 1;", "v.b = "]}}})").kind,
            AnimationReadErrorKind::kMolang);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
