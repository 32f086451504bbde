// Bone channels: the channel forms, key order, keyframe objects, lerp modes, bezier handles and
// the values of the wrong shape.
#include "animation/keyframe_reader.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animation_test_support.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::channel_ok;
using testing::ParsedJson;
using testing::read_error;
using testing::values_of;

// A channel that is not a map of times becomes one keyframe at time 0 with an empty key_text. The
// shapes record what was written for each side, while missing values are filled in from the other
// side: with {"post": [1, 2, 3]} the pre values are 1, 2, 3 too, but pre_shape is kNull. Likewise
// {"0": 1, "pre": 2} gives post the value 2, and its "0" entry has no effect.
TEST(KeyframeReader, ChannelForms) {
  const struct {
    const char* json;
    std::vector<double> pre;
    std::vector<double> post;
    // kPlain means the value was written directly, with no keyframe object around it; post_shape
    // then tells its form.
    ValueShape pre_shape;
    // kNull stands both for a side left out and for one written as null.
    ValueShape post_shape;
  } cases[] = {
      {R"([1, "2 * 3", null])", {1, 6, 0}, {1, 6, 0}, ValueShape::kPlain, ValueShape::kVector},
      {"5", {5, 5, 5}, {5, 5, 5}, ValueShape::kPlain, ValueShape::kScalar},
      {"\"1 + 1\"", {2, 2, 2}, {2, 2, 2}, ValueShape::kPlain, ValueShape::kScalar},
      {"null", {0, 0, 0}, {0, 0, 0}, ValueShape::kPlain, ValueShape::kNull},
      {"[true, false, 0.5]", {1, 0, 0.5}, {1, 0, 0.5}, ValueShape::kPlain, ValueShape::kVector},
      // Not every key is a time: the object is one keyframe at time 0.
      {R"({"0": 1, "pre": 2})", {2, 2, 2}, {2, 2, 2}, ValueShape::kScalar, ValueShape::kNull},
      {R"({"post": [1, 2, 3]})", {1, 2, 3}, {1, 2, 3}, ValueShape::kNull, ValueShape::kVector},
      {R"({"pre": 4, "post": [1, 2, 3]})",
       {4, 4, 4},
       {1, 2, 3},
       ValueShape::kScalar,
       ValueShape::kVector},
      {R"({"lerp_mode": "step"})", {0, 0, 0}, {0, 0, 0}, ValueShape::kNull, ValueShape::kNull},
      {R"({"pre": null, "post": null})",
       {0, 0, 0},
       {0, 0, 0},
       ValueShape::kNull,
       ValueShape::kNull},
  };
  for (const auto& c : cases) {
    MolangNames names;
    const std::vector<Keyframe> keyframes = channel_ok(c.json, names);
    ASSERT_EQ(keyframes.size(), 1u) << c.json;
    const Keyframe& k = keyframes[0];
    EXPECT_EQ(k.time, 0.0f) << c.json;
    EXPECT_EQ(k.key_text, "") << c.json;
    EXPECT_EQ(values_of(k.pre), c.pre) << c.json;
    EXPECT_EQ(values_of(k.post), c.post) << c.json;
    EXPECT_EQ(k.pre_shape, c.pre_shape) << c.json;
    EXPECT_EQ(k.post_shape, c.post_shape) << c.json;
  }
}

// Keys with equal times are all kept, here in the order they were written: "1" before "1.0", and
// "INF" before "+Infinity". Negative zero sorts before zero, and the not-a-number keys go to the
// two ends by their sign.
TEST(KeyframeReader, TimeMapKeysSortInTotalOrderAndKeepTheirText) {
  MolangNames names;
  const std::vector<Keyframe> keyframes = channel_ok(
      R"({"1.5": 1, "0": 2, "0.750": 3, "1": 4, "1.0": 5, "INF": 6, "-inf": 7, "nan": 8,
          "-NaN": 9, "-0": 10, "+Infinity": 11})",
      names);
  const struct {
    const char* key;
    // A different number per key, so it shows which entry landed at this place.
    double value;
  } expected[] = {{"-NaN", 9}, {"-inf", 7}, {"-0", 10}, {"0", 2},          {"0.750", 3}, {"1", 4},
                  {"1.0", 5},  {"1.5", 1},  {"INF", 6}, {"+Infinity", 11}, {"nan", 8}};
  ASSERT_EQ(keyframes.size(), std::size(expected));
  for (std::size_t i = 0; i < keyframes.size(); ++i) {
    EXPECT_EQ(keyframes[i].key_text, expected[i].key) << i;
    EXPECT_EQ(values_of(keyframes[i].post)[0], expected[i].value) << i;
    EXPECT_EQ(keyframes[i].pre_shape, ValueShape::kPlain) << i;
  }
  // Not-a-number compares unequal even to itself, so the check uses its class and sign bit.
  EXPECT_TRUE(std::isnan(keyframes.front().time) && std::signbit(keyframes.front().time));
  EXPECT_TRUE(std::isnan(keyframes.back().time) && !std::signbit(keyframes.back().time));
  // -0.0f == 0.0f holds, so the bits are compared to tell the two zeros apart.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(keyframes[2].time), std::bit_cast<std::uint32_t>(-0.0f));
  EXPECT_EQ(keyframes[4].time, 0.75f);
}

// Mode names must match exactly: "Step", "catmull_rom" and values that are not strings fall back
// to linear instead of failing. Handles are present only for bezier keys.
TEST(KeyframeReader, LerpModesAndBezierHandles) {
  const struct {
    const char* lerp;
    LerpMode mode;
  } modes[] = {
      {R"("step")", LerpMode::kStep},     {R"("catmullrom")", LerpMode::kCatmullRom},
      {R"("bezier")", LerpMode::kBezier}, {R"("linear")", LerpMode::kLinear},
      {R"("Step")", LerpMode::kLinear},   {R"("catmull_rom")", LerpMode::kLinear},
      {"1", LerpMode::kLinear},           {"null", LerpMode::kLinear},
  };
  for (const auto& c : modes) {
    MolangNames names;
    const std::string json = std::string(R"({"0": {"post": 1, "lerp_mode": )") + c.lerp + "}}";
    const std::vector<Keyframe> keyframes = channel_ok(json.c_str(), names);
    ASSERT_EQ(keyframes.size(), 1u);
    EXPECT_EQ(keyframes[0].lerp_mode, c.mode) << c.lerp;
    EXPECT_EQ(keyframes[0].bezier.has_value(), c.mode == LerpMode::kBezier) << c.lerp;
  }

  // Odd handle parts are read without an error. 3e40 is beyond the float range of about 3.4e38 and
  // becomes infinity, the string "2" and null count as 0, a bare 0.5 in place of an array gives
  // three zeros, and [7] is filled up to 7, 0, 0.
  const ParsedJson handles(R"({"bezier_left_time": [0.1, -2, 3e40],
      "bezier_left_value": [1, "2", null], "bezier_right_time": 0.5,
      "bezier_right_value": [7]})");
  const BezierHandles h = read_bezier_keys(handles.root());
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(h.left_time, (std::array<float, 3>{0.1f, -2.0f, inf}));
  EXPECT_EQ(h.left_value, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(h.right_time, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(h.right_value, (std::array<float, 3>{7.0f, 0.0f, 0.0f}));

  MolangNames names;
  // A bezier key without any handle fields still gets a set of handles, so their presence follows
  // the mode alone.
  const std::vector<Keyframe> bare = channel_ok(R"({"0": {"lerp_mode": "bezier"}})", names);
  ASSERT_TRUE(bare[0].bezier);
  EXPECT_EQ(bare[0].bezier->right_value, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
}

// One bad channel value fails the whole read. The message quotes the part that could not be read,
// as compact JSON: [[1], 0, 0] reports [1], while [1, 2] has the wrong number of components and is
// reported whole. A lone true is refused, although booleans are accepted as components.
TEST(KeyframeReader, ValuesOfTheWrongShapeFailTheDocument) {
  const struct {
    const char* rotation;
    AnimationReadErrorKind kind;
    // Only the start of the message is compared, so the Molang rows leave the rest of the wording
    // open.
    const char* text;
  } cases[] = {
      {"{}", AnimationReadErrorKind::kBadValue, "cannot read {} as an animation value"},
      {"true", AnimationReadErrorKind::kBadValue, "cannot read true as an animation value"},
      {"[1, 2]", AnimationReadErrorKind::kBadValue, "cannot read [1,2] as an animation value"},
      {"[1, 2, 3, 4]", AnimationReadErrorKind::kBadValue,
       "cannot read [1,2,3,4] as an animation value"},
      {"[[1], 0, 0]", AnimationReadErrorKind::kBadValue, "cannot read [1] as an animation value"},
      {R"([0, {"a": 1}, 0])", AnimationReadErrorKind::kBadValue,
       R"(cannot read {"a":1} as an animation value)"},
      {R"({"x": 1})", AnimationReadErrorKind::kBadValue,
       R"(cannot read {"x":1} as an animation value)"},
      // A keyframe object whose keys are all numbers is a plain value, and no value at all.
      {R"({"0": {"1": 2}})", AnimationReadErrorKind::kBadValue,
       R"(cannot read {"1":2} as an animation value)"},
      {R"({"0": {"pre": false}})", AnimationReadErrorKind::kBadValue,
       "cannot read false as an animation value"},
      {R"({"0": {"pre": 1, "post": [1, 2]}})", AnimationReadErrorKind::kBadValue,
       "cannot read [1,2] as an animation value"},
      {R"({"0": {"post": "1 +"}})", AnimationReadErrorKind::kMolang, "molang: "},
      {R"({"0": 1, "0.5": [0, "2 * (1", 0]})", AnimationReadErrorKind::kMolang, "molang: "},
  };
  for (const auto& c : cases) {
    const std::string document =
        std::string(R"({"animations": {"a": {"bones": {"b": {"rotation": )") + c.rotation + "}}}}}";
    const AnimationReadError error = read_error(document);
    EXPECT_EQ(error.kind, c.kind) << c.rotation;
    EXPECT_TRUE(animation_read_error_text(error).starts_with(c.text))
        << c.rotation << " gave " << animation_read_error_text(error);
  }
}

// A bone that is not an object, like 7, is kept by name with no channels, and a field such as
// "relative_to" adds none. A channel that is left out stays empty.
TEST(KeyframeReader, BonesReadOnlyTheirThreeChannels) {
  MolangNames names;
  const Animation animation = testing::read_one(R"({"bones": {
      "body": {"rotation": [0, 90, 0], "scale": null, "relative_to": {"rotation": "entity"}},
      "empty": 7,
      "arm": {"position": {"0": [0, 0, 0], "1": [0, 2, 0]}}}})",
                                                names);
  ASSERT_EQ(animation.bones.size(), 3u);
  const BoneChannels& body = animation.bones[0];
  EXPECT_EQ(body.name, "body");
  ASSERT_EQ(body.rotation.size(), 1u);
  EXPECT_EQ(values_of(body.rotation[0].post), (std::vector<double>{0, 90, 0}));
  EXPECT_TRUE(body.position.empty());
  ASSERT_EQ(body.scale.size(), 1u);  // null scale: one keyframe of zeros
  EXPECT_EQ(values_of(body.scale[0].pre), (std::vector<double>{0, 0, 0}));
  const BoneChannels& empty = animation.bones[1];
  EXPECT_EQ(empty.name, "empty");
  EXPECT_TRUE(empty.rotation.empty() && empty.position.empty() && empty.scale.empty());
  EXPECT_EQ(animation.bones[2].position.size(), 2u);
  // Comparing addresses shows that channel() returns the member itself and not a copy.
  EXPECT_EQ(&animation.bones[2].channel(BoneChannel::kPosition), &animation.bones[2].position);
}

// A scalar shares one program among its components. When pre is filled in from post, the text is
// compiled a second time, so each side has its own program.
TEST(KeyframeReader, AScalarComponentIsCompiledOnceAndAPreFromPostAgain) {
  MolangNames names;
  // The j delimiter is needed because the text itself contains )" which would end a plain raw
  // string.
  const std::vector<Keyframe> scalar = channel_ok(R"j("math.random(0, 1)")j", names);
  EXPECT_EQ(names.program_count(), 1u);
  EXPECT_EQ(scalar[0].post.components[0].serial(), scalar[0].post.components[2].serial());
  const std::vector<Keyframe> post_only =
      channel_ok(R"j({"0": {"post": "math.random(0, 1)"}})j", names);
  // One program from the scalar above plus two from this channel, as both reads share names.
  EXPECT_EQ(names.program_count(), 3u);
  EXPECT_NE(post_only[0].pre.components[0].serial(), post_only[0].post.components[0].serial());
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
