#pragma once
// A compiled Bedrock animation: what read_animations_document (animation_reader.hpp) makes of one
// member of a document's "animations" object. Read-only once built (but for the effect targets of
// its events, which the bundle loader fills once it has read the bundle's effects); every Molang
// value in it is compiled into the asset's MolangNames, so its ids index the asset's per-wearer
// variables.
//
//   Animation                  name, delays, blend weight, scripts, length and loop mode
//    ├ bones[]                 BoneChannels: rotation, position and scale keyframes of one bone
//    │  ├ Keyframe             time, pre and post KeyframeValue (three Molang components), lerp
//    │  └ ChannelKeys          per channel the same keys laid out for sampling
//    └ events[]                particle, sound and timeline-script events, sorted by time
//
// Sampling lives in animation_sampling.hpp, event windows in animation_timeline.hpp.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "animation/effect_target.hpp"
#include "molang/program.hpp"

namespace brisklume {

// Only kLoop repeats; kOnce and kHoldOnLastFrame play once (what holding means for a controller
// state is the controller's business).
enum class LoopMode : std::uint8_t {
  kOnce = 0,
  kLoop = 1,
  kHoldOnLastFrame = 2,
};

// How a keyframe value was written. It steers only the expression listing; sampling treats all
// shapes alike.
enum class ValueShape : std::uint8_t {
  kScalar = 0,   // one number or text for all three components (three copies of one program)
  kVector = 1,   // an array of exactly three elements
  kNull = 2,     // null, or (as a pre or post shape) a value that was not given
  kPlain = 255,  // pre shape of a keyframe written as a plain value rather than an object
};

// How the segment that starts at a keyframe is interpolated.
enum class LerpMode : std::uint8_t {
  kLinear = 0,
  kStep = 1,
  kCatmullRom = 2,
  kBezier = 3,
};

// The X, Y and Z components of one keyframe value. A null component is the constant 0.
// The reader also notes what lets sampling skip work (make_keyframe_value); a value built
// without them is sampled the long way, with the same result.
struct KeyframeValue {
  std::array<MolangProgram, 3> components;
  // All three components are constants: their values, narrowed to 32 bits.
  std::optional<std::array<float, 3>> constants;
  // The components are one program that writes no variable or temp, so one run answers for all
  // three (its steps are still counted three times).
  bool one_pure_program = false;
};

// A KeyframeValue of three components, or of one program for all three, with the notes filled in.
KeyframeValue make_keyframe_value(MolangProgram x, MolangProgram y, MolangProgram z);
KeyframeValue make_keyframe_value(const MolangProgram& all);

// Bezier handles of a keyframe, per axis: time offsets in seconds from the keyframe's time and
// value offsets from its value. The left handle shapes the segment the keyframe ends, the right
// handle the one it starts.
struct BezierHandles {
  std::array<float, 3> left_time{};
  std::array<float, 3> left_value{};
  std::array<float, 3> right_time{};
  std::array<float, 3> right_value{};
};

struct Keyframe {
  KeyframeValue pre;   // holds up to the keyframe's time (ends a segment)
  KeyframeValue post;  // holds from the keyframe's time on (starts a segment)
  // The channel member key as written ("0.50" stays "0.50"); empty for a channel given as one
  // value.
  std::string key_text;
  std::optional<BezierHandles> bezier;  // present only with LerpMode::kBezier
  float time = 0.0f;
  ValueShape pre_shape = ValueShape::kPlain;
  ValueShape post_shape = ValueShape::kNull;
  LerpMode lerp_mode = LerpMode::kLinear;
};

// What sampling needs of one keyframe besides its time and its constant values.
struct KeyForm {
  LerpMode lerp_mode = LerpMode::kLinear;
  bool pre_evaluated = false;   // the pre value is not all constants: sampling runs it
  bool post_evaluated = false;  // the same for the post value
  bool bezier = false;          // the keyframe has bezier handles
  // Of an evaluated value, the components whose program runs (bit 0 X, 1 Y, 2 Z); the others are
  // lone constants, which give their value without a step and are taken from the laid-out list.
  std::uint8_t pre_runs = 0;
  std::uint8_t post_runs = 0;
};

// The keyframes of one channel laid out for sampling (lay_out_channel_keys in channel_keys.hpp),
// in the keyframes' order: the search for a segment reads the times alone, and a segment's
// constant values sit side by side. Programs and bezier handles stay in the keyframes.
struct ChannelKeys {
  std::vector<float> times;
  // Two per keyframe, its pre value then its post value: the constants, and of an evaluated value
  // its components that are lone constants (zeros for those that run).
  std::vector<std::array<float, 3>> values;
  std::vector<KeyForm> forms;
  // The keyframes whose time is a number: [numeric_begin, numeric_end). Those at a not-a-number
  // time sit before and after them.
  std::size_t numeric_begin = 0;
  std::size_t numeric_end = 0;
  // Every pre and post value is constants: sampling runs no Molang.
  bool all_constant = false;
  // Constants only, every time a number and every segment linear: sampling reads the times and
  // values alone, never the forms.
  bool linear = false;
  // One keyframe whose pre and post values are the same constants: the channel is values[0] at
  // every time.
  bool unchanging = false;

  bool empty() const { return times.empty(); }
};

// The three channels of a bone, in this order everywhere (failed-channel bits, listings).
enum class BoneChannel : std::uint8_t {
  kRotation = 0,  // Euler angles in degrees
  kPosition = 1,  // model units (pixels, 16 to a block)
  kScale = 2,     // factors
};
inline constexpr std::size_t kBoneChannelCount = 3;

// One member of "bones": keyframes of each channel sorted by time (IEEE total order, stable), an
// absent channel empty, and beside them the same channels laid out for sampling (`keys`, per
// BoneChannel; sampling reads only those). The name is the member key as written; matching it to
// a model bone is the caller's business.
struct BoneChannels {
  std::string name;
  std::vector<Keyframe> rotation;
  std::vector<Keyframe> position;
  std::vector<Keyframe> scale;
  std::array<ChannelKeys, kBoneChannelCount> keys;

  const std::vector<Keyframe>& channel(BoneChannel c) const {
    return c == BoneChannel::kRotation ? rotation : c == BoneChannel::kPosition ? position : scale;
  }
};

// A script of "initialize" or "pre_animation": `index` is the element's position when the value
// was an array, empty when it was a single text.
struct ScriptEntry {
  std::optional<std::size_t> index;
  MolangProgram program;
};

// The payloads of the three event kinds. Texts are kept as written and never empty; an empty
// locator or pre-effect script means none was given. Beside the texts, what they name in the
// bundle's effect set (effect_target.hpp).
struct ParticleEffectEvent {
  std::string effect;
  std::string locator;
  std::string pre_effect_script;  // not compiled here
  EffectTarget target{};
};
struct SoundEffectEvent {
  std::string effect;
  EffectTarget target{};
};
struct TimelineScriptEvent {
  MolangProgram program;
};

struct AnimationEvent {
  std::variant<ParticleEffectEvent, SoundEffectEvent, TimelineScriptEvent> payload;
  // The time key as written, followed by "." and the element index for an element of an array
  // value ("0.5.1"); an empty key gives the index alone.
  std::string path;
  float time = 0.0f;  // seconds from the animation's start

  const TimelineScriptEvent* script() const { return std::get_if<TimelineScriptEvent>(&payload); }
};

// The number of events (sorted by time) at or before x; a time that is not a number counts none.
inline std::size_t events_upto(std::span<const AnimationEvent> events, float x) {
  if (std::isnan(x)) return 0;
  const auto end =
      std::upper_bound(events.begin(), events.end(), x,
                       [](float t, const AnimationEvent& event) { return t < event.time; });
  return static_cast<std::size_t>(end - events.begin());
}

struct Animation {
  std::string name;  // the member key under "animations"
  MolangProgram start_delay = MolangProgram::constant(0.0);
  MolangProgram loop_delay = MolangProgram::constant(0.0);
  MolangProgram blend_weight = MolangProgram::constant(1.0);
  std::vector<ScriptEntry> initialize;
  std::vector<ScriptEntry> pre_animation;
  std::vector<BoneChannels> bones;     // document order of "bones"
  std::vector<AnimationEvent> events;  // by time; equal times: particles, sounds,
                                       // scripts, each in document order
  std::optional<MolangProgram> anim_time_update;
  float animation_length = 0.0f;  // seconds
  LoopMode loop = LoopMode::kOnce;
};

}  // namespace brisklume
