/*
 * Turns the JSON of a bone's channels into keyframes, from the outside in: read_bone_channels
 * finds the channels, read_channel tells a lone value from an object of times, read_keyframe
 * separates the two sides and read_keyframe_value gets the programs. One MolangNames runs through
 * all of it, so the order of the calls is the order in which texts are compiled. An error is
 * handed up unchanged through each level, and the keyframes read before it are dropped.
 */
#include "animation/keyframe_reader.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "animation/channel_keys.hpp"
#include "animation/molang_value.hpp"
#include "animation/time_key.hpp"
#include "json/json_value_text.hpp"
#include "util/float_math.hpp"

namespace brisklume {

namespace {

constexpr std::size_t kVectorComponents = 3;

ShapedKeyframeValue null_keyframe_value() {
  // A default program is the literal +0, and as the one program for all three axes it makes null a
  // zero vector; the shape still records that null was written.
  return ShapedKeyframeValue{make_keyframe_value(MolangProgram()), ValueShape::kNull};
}

// Absent counts as null.
AnimationReadResult<ShapedKeyframeValue> read_optional_keyframe_value(
    std::optional<JsonValue> value, MolangNames& names, bool strict) {
  // Only an object with neither side gets here without a value: {"lerp_mode": "step"} holds zeros
  // before and after its time.
  if (!value) return null_keyframe_value();
  return read_keyframe_value(*value, names, strict);
}

bool is_keyframe_object(JsonValue value) {
  // Presence decides, not content, so {"pre": null} is a keyframe object. An object with none of
  // the three keys is taken for a plain value and ends as kBadValue.
  return value.is_object() && (value.find("pre") || value.find("post") || value.find("lerp_mode"));
}

LerpMode lerp_mode_of(std::optional<JsonValue> value) {
  // An empty optional equals none of the texts below, so a missing mode or one that isn't text
  // falls through to linear. The match is exact: "Step" is linear too.
  const std::optional<std::string_view> text = value ? value->string_value() : std::nullopt;
  if (text == "step") return LerpMode::kStep;
  if (text == "catmullrom") return LerpMode::kCatmullRom;
  if (text == "bezier") return LerpMode::kBezier;
  return LerpMode::kLinear;
}

std::array<float, 3> read_handle(JsonValue object, std::string_view key) {
  std::array<float, 3> axes{};
  const std::optional<JsonValue> value = object.find(key);
  if (!value || !value->is_array()) return axes;
  // Bounded by both lengths: [0.5] gives 0.5, 0, 0 and a fourth element is ignored. An element
  // that is no number leaves its axis at 0 without shifting the others.
  for (std::size_t i = 0; i < axes.size() && i < value->size(); ++i) {
    if (std::optional<double> number = value->at(i).number_value()) {
      axes[i] = narrow_to_float(*number);
    }
  }
  return axes;
}

}  // namespace

AnimationReadResult<ShapedKeyframeValue> read_keyframe_value(JsonValue value, MolangNames& names,
                                                             bool strict) {
  if (value.is_null()) return null_keyframe_value();
  // Booleans are left out here, so a bare true is kBadValue, although true as an array element is
  // accepted below.
  if (value.is_number() || value.is_string()) {
    AnimationReadResult<MolangProgram> program = compile_molang_value(value, 0.0f, names, strict);
    if (!program) return program.take_error();
    return ShapedKeyframeValue{make_keyframe_value(program.value()), ValueShape::kScalar};
  }
  if (value.is_array() && value.size() == kVectorComponents) {
    std::array<MolangProgram, kVectorComponents> components;
    for (std::size_t axis = 0; axis < kVectorComponents; ++axis) {
      // Elements follow the looser rules of compile_molang_value, where null takes the default:
      // [2, null, true] becomes 2, 0, 1.
      AnimationReadResult<MolangProgram> program =
          compile_molang_value(value.at(axis), 0.0f, names, strict);
      if (!program) return program.take_error();
      components[axis] = program.take_value();
    }
    return ShapedKeyframeValue{
        make_keyframe_value(std::move(components[0]), std::move(components[1]),
                            std::move(components[2])),
        ValueShape::kVector};
  }
  // Left over are booleans, objects and arrays of any length but three.
  return AnimationReadError{AnimationReadErrorKind::kBadValue, compact_json_text(value)};
}

BezierHandles read_bezier_keys(JsonValue object) {
  return BezierHandles{
      .left_time = read_handle(object, "bezier_left_time"),
      .left_value = read_handle(object, "bezier_left_value"),
      .right_time = read_handle(object, "bezier_right_time"),
      .right_value = read_handle(object, "bezier_right_value"),
  };
}

AnimationReadResult<Keyframe> read_keyframe(float time, JsonValue value, MolangNames& names,
                                            bool strict) {
  Keyframe keyframe;
  keyframe.time = time;
  if (!is_keyframe_object(value)) {
    AnimationReadResult<ShapedKeyframeValue> plain = read_keyframe_value(value, names, strict);
    if (!plain) return plain.take_error();
    keyframe.post = plain.value().value;
    // Copying lets one compile serve both sides; kPlain marks that the keyframe was written
    // without sides.
    keyframe.pre = keyframe.post;
    keyframe.pre_shape = ValueShape::kPlain;
    keyframe.post_shape = plain.value().shape;
    return keyframe;
  }
  const std::optional<JsonValue> pre = value.find("pre");
  const std::optional<JsonValue> post = value.find("post");
  // A missing pre value is read from "post" on its own: the two sides never share a compile.
  AnimationReadResult<ShapedKeyframeValue> pre_value =
      read_optional_keyframe_value(pre ? pre : post, names, strict);
  if (!pre_value) return pre_value.take_error();
  keyframe.pre = pre_value.value().value;
  // The shape tells what was written, not where the value came from: {"post": 5} has a pre value
  // of 5 but the pre shape kNull.
  keyframe.pre_shape = pre ? pre_value.value().shape : ValueShape::kNull;
  if (post) {
    AnimationReadResult<ShapedKeyframeValue> post_value = read_keyframe_value(*post, names, strict);
    if (!post_value) return post_value.take_error();
    keyframe.post = post_value.value().value;
    keyframe.post_shape = post_value.value().shape;
  } else {
    // Here the value is copied, not compiled again, so {"pre": 5} takes one read where {"post": 5}
    // takes two.
    keyframe.post = keyframe.pre;
    keyframe.post_shape = ValueShape::kNull;
  }
  keyframe.lerp_mode = lerp_mode_of(value.find("lerp_mode"));
  // Handles are read for this mode alone; under any other, bezier stays empty and the bezier_*
  // arrays are ignored.
  if (keyframe.lerp_mode == LerpMode::kBezier) keyframe.bezier = read_bezier_keys(value);
  return keyframe;
}

AnimationReadResult<std::vector<Keyframe>> read_channel(JsonValue value, MolangNames& names,
                                                        bool strict) {
  std::vector<Keyframe> keyframes;
  std::vector<float> times;
  // All keys are parsed before any value is read, so the form of the channel is settled before a
  // text is compiled.
  if (value.is_object() && value.size() > 0) {
    times.reserve(value.size());
    for (const JsonMember member : value.members()) {
      const std::optional<float> time = parse_time_key(member.key);
      if (!time) break;
      times.push_back(*time);
    }
  }
  // A key that is no time stopped the loop early and left the counts unequal. {"0": 1, "pre": 2}
  // has one time for two members, so the whole object is read as a single keyframe at 0, and its
  // "0" member goes unused. An empty object also takes that path and fails as kBadValue.
  if (!times.empty() && times.size() == value.size()) {
    keyframes.reserve(times.size());
    std::size_t index = 0;
    for (const JsonMember member : value.members()) {
      // This second walk meets the members in the same order as the first, which is what pairs
      // each value with its time.
      AnimationReadResult<Keyframe> keyframe =
          read_keyframe(times[index++], member.value, names, strict);
      if (!keyframe) return keyframe.take_error();
      keyframes.push_back(keyframe.take_value());
      keyframes.back().key_text = std::string(member.key);
    }
  } else {
    AnimationReadResult<Keyframe> keyframe = read_keyframe(0.0f, value, names, strict);
    if (!keyframe) return keyframe.take_error();
    keyframes.push_back(keyframe.take_value());
  }
  // The total order also places NaN times, which a plain < could not sort consistently;
  // lay_out_channel_keys relies on them lying at the two ends.
  std::stable_sort(keyframes.begin(), keyframes.end(), [](const Keyframe& a, const Keyframe& b) {
    return total_order_less(a.time, b.time);
  });
  return keyframes;
}

AnimationReadResult<BoneChannels> read_bone_channels(std::string_view name, JsonValue value,
                                                     MolangNames& names, bool strict) {
  BoneChannels bone;
  bone.name = std::string(name);
  // The pointers lead into the local bone, so the table must not outlive it. Its order is also the
  // order of compiling: rotation, position, scale.
  const struct {
    std::string_view key;
    std::vector<Keyframe>* keyframes;
    BoneChannel channel;
  } channels[] = {{"rotation", &bone.rotation, BoneChannel::kRotation},
                  {"position", &bone.position, BoneChannel::kPosition},
                  {"scale", &bone.scale, BoneChannel::kScale}};
  for (const auto& channel : channels) {
    const std::optional<JsonValue> found = value.find(channel.key);
    if (!found) continue;
    AnimationReadResult<std::vector<Keyframe>> read = read_channel(*found, names, strict);
    if (!read) return read.take_error();
    *channel.keyframes = read.take_value();
    // The layout copies times and constants out of the sorted list, so it has to follow the
    // assignment, and a later change to the keyframes would need a new layout.
    bone.keys[static_cast<std::size_t>(channel.channel)] = lay_out_channel_keys(*channel.keyframes);
  }
  return bone;
}

}  // namespace brisklume
