#pragma once
// Reading the "bones" members of an animation: per bone the "rotation", "position" and "scale"
// channels, each a list of keyframes sorted by time. Shares the animation reader's Molang values
// (molang_value.hpp) and its error: a value of the wrong shape is kBadValue, a component that does
// not compile kMolang, and either ends the whole document.
//
// A channel is written as one value (one keyframe at time 0) or as an object whose member keys
// are all times ("0", "1.5", "inf"), each member one keyframe. A keyframe is a plain value (a
// number, a Molang text, null, or an array of three of them) or an object with "pre", "post" and
// "lerp_mode" ("step", "catmullrom", "bezier" with its bezier_* handle arrays; anything else is
// linear).
#include <string_view>
#include <vector>

#include "animation/animation.hpp"
#include "animation/animation_read_error.hpp"
#include "json/json_value.hpp"
#include "molang/names.hpp"

namespace brisklume {

// A keyframe value with the shape it was written in.
struct ShapedKeyframeValue {
  KeyframeValue value;
  ValueShape shape = ValueShape::kNull;
};

// One member of "bones": each channel key present (null included) is read; a value that is not an
// object gives three empty channels.
AnimationReadResult<BoneChannels> read_bone_channels(std::string_view name, JsonValue value,
                                                     MolangNames& names, bool strict);

// The keyframes of one channel, sorted by time (IEEE total order, equal times in document order).
AnimationReadResult<std::vector<Keyframe>> read_channel(JsonValue value, MolangNames& names,
                                                        bool strict);

// One keyframe at `time`, without key text.
AnimationReadResult<Keyframe> read_keyframe(float time, JsonValue value, MolangNames& names,
                                            bool strict);

// A number or text for all three components, an array of exactly three, or null (three zeros);
// anything else is kBadValue.
AnimationReadResult<ShapedKeyframeValue> read_keyframe_value(JsonValue value, MolangNames& names,
                                                             bool strict);

// The four bezier_* arrays of a keyframe object: numeric elements 0 to 2 as X, Y and Z, anything
// else 0. Never fails.
BezierHandles read_bezier_keys(JsonValue object);

}  // namespace brisklume
