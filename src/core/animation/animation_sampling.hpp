#pragma once
// Sampling an Animation into bone poses at one moment, per frame and per wearer. Evaluation never
// fails the call: a channel whose Molang runs out of budget sets its failed bit and stays silent
// until the caller clears it.
//
//   AnimationDelays delays = animation_delays(animation, index, state, start_time, delay_cache);
//   std::optional<float> t = animation_sample_time(animation, running_time, delays);
//   if (t) aborted += sample_bone_channels({animation.bones, bone_map, *t, weight}, state,
//                                          failed_bits, poses);
//
// `state` is the wearer's MolangEvalState of the call; its shared step budget spans every
// channel sampled with it. Keys are found by a binary search over their times alone (the laid-out
// ChannelKeys of each channel), a constant component costs no step, and nothing here allocates:
// only a Molang program that grows the scope's temps does.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "animation/animation.hpp"
#include "animation/sampling_plan.hpp"
#include "molang/eval.hpp"
#include "util/float_math.hpp"

namespace brisklume {

// One model bone's pose: animations add rotation (degrees) and position (model units) and
// multiply scale. Default constructed it is the identity.
struct PoseAccumulator {
  std::array<float, 3> rotation{0.0f, 0.0f, 0.0f};
  std::array<float, 3> position{0.0f, 0.0f, 0.0f};
  std::array<float, 3> scale{1.0f, 1.0f, 1.0f};

  friend bool operator==(const PoseAccumulator&, const PoseAccumulator&) = default;
};

// Per BoneChannels of an animation, in the same order, the index of the caller's
// PoseAccumulator it drives; none for a bone the model does not have.
using BoneMap = std::span<const std::optional<std::uint32_t>>;

// The caller's per-wearer record of channels that failed. Channel c (0 rotation, 1 position,
// 2 scale) of bone i is bit base + 3 * i + c; bit b lives in words[b / 32] at b % 32. A bit beyond
// the words reads as clear and is never set.
struct FailedChannelBits {
  std::span<std::uint32_t> words;
  std::uint64_t base = 0;

  bool is_set(std::size_t bone, BoneChannel channel) const;
  void set(std::size_t bone, BoneChannel channel);
};

// The caller's per-wearer cache of evaluated delays: entries of five floats (start time high
// part, start time low part, key = animation index + 1, start delay, loop delay); key 0 marks an
// empty entry. A remainder of fewer than five floats is ignored; an empty span disables caching.
inline constexpr std::size_t kDelayCacheEntryFloats = 5;
// How far apart two start times may be and still name one instance of an animation, in seconds.
inline constexpr double kDelayCacheTimeTolerance = 0.001;

// The start time a delay cache entry holds, its high and low parts added up.
inline double cached_delay_start_time(const float* entry) {
  return static_cast<double>(entry[0]) + static_cast<double>(entry[1]);
}

struct AnimationDelays {
  float start_delay = 0.0f;
  float loop_delay = 0.0f;
};

// The delays of animation_delays when the cache has no entry for them: evaluated, stored and
// returned.
AnimationDelays evaluate_animation_delays(const Animation& animation, std::size_t index,
                                          MolangEvalState& state, double start_time,
                                          std::span<float> delay_cache);

// The start and loop delay of the instance of animation number `index` (in the asset's list)
// that started at `start_time` (seconds on the caller's clock). A cached pair is reused when the
// key matches and the start time is within kDelayCacheTimeTolerance; otherwise both are
// evaluated with the second seed word set from the start time (so a random delay is the same
// for every evaluation of one instance) and stored, replacing an empty entry or else the oldest.
// An aborted delay is 0. Nearly every call finds its entry, so the search is inline (an empty
// entry, key 0, never matches) and only a miss makes a call.
inline AnimationDelays animation_delays(const Animation& animation, std::size_t index,
                                        MolangEvalState& state, double start_time,
                                        std::span<float> delay_cache) {
  const float key = static_cast<float>(index + 1);
  for (std::size_t at = 0; at + kDelayCacheEntryFloats <= delay_cache.size();
       at += kDelayCacheEntryFloats) {
    const float* entry = delay_cache.data() + at;
    if (entry[2] == key &&
        std::fabs(cached_delay_start_time(entry) - start_time) < kDelayCacheTimeTolerance) {
      return AnimationDelays{entry[3], entry[4]};
    }
  }
  return evaluate_animation_delays(animation, index, state, start_time, delay_cache);
}

// Where in the animation to sample `played` seconds after its start delay (at least 0): a
// looping animation holds its last pose through the loop delay and starts over; others stop at
// their length. A time that is not a number samples the end. Inline: it runs for every sampled
// animation of every wearer.
inline float animation_time_after_start(const Animation& animation, float played,
                                        float loop_delay) {
  const float length = animation.animation_length;
  if (animation.loop != LoopMode::kLoop) return nan_min(played, length);
  const float period = nan_max(loop_delay, 0.0f) + length;
  if (!(period > 0.0f)) return 0.0f;
  // The remainder of two floats is a float, so the exact one of fast_fmod narrows without loss.
  return nan_min(narrow_to_float(fast_fmod(played, period)), length);
}

// Where in the animation to sample after `running_time` seconds of play: none while the start
// delay lasts, else animation_time_after_start. Inline, so that the optional stays in registers:
// returned from a call it is stored in two pieces and loaded whole, which stalls the load.
inline std::optional<float> animation_sample_time(const Animation& animation, float running_time,
                                                  AnimationDelays delays) {
  const float played = running_time - delays.start_delay;
  if (played < 0.0f) return std::nullopt;
  return animation_time_after_start(animation, played, delays.loop_delay);
}

// What one sampling reads: an animation's bones, where they go, the moment and the weight.
struct BoneSampling {
  std::span<const BoneChannels> bones;
  BoneMap bone_map;     // per bone of `bones`; bones beyond it are skipped
  float time = 0.0f;    // seconds into the animation
  float weight = 1.0f;  // how much of the animation's values the poses take
};

// Resets every pose to the identity, then folds in each mapped bone's channels at the sampling's
// time with its weight: rotation and position += v * weight, scale *= (v - 1) * weight + 1.
// Bones beyond the map, without an index or with an index past `poses` are skipped; channels
// with their failed bit set or without keyframes too. Returns how many channels failed in this
// call.
std::uint64_t sample_bone_channels(const BoneSampling& sampling, MolangEvalState& state,
                                   FailedChannelBits failed, std::span<PoseAccumulator> poses);

// The same without the reset: each channel goes straight into the poses as they are, so a pose
// that two bones drive takes their values one after the other rather than as one sum.
std::uint64_t add_bone_channels(const BoneSampling& sampling, MolangEvalState& state,
                                FailedChannelBits failed, std::span<PoseAccumulator> poses);

// add_bone_channels with the channels as `plan` lists them; the plan is made from the sampling's
// bones and bone map (which it then stands for). The linear channels go first, the others after
// them in bone order, so only a plan that drives each of `poses` once gives add_bone_channels'
// result: each value of a pose then takes one channel, in whatever order.
std::uint64_t add_planned_channels(const SamplingPlan& plan, const BoneSampling& sampling,
                                   MolangEvalState& state, FailedChannelBits failed,
                                   std::span<PoseAccumulator> poses);

// The X, Y and Z of one keyframe value, each in a fresh run (2000 steps, no host); none when a
// run aborted.
std::optional<std::array<float, 3>> evaluate_keyframe_value(const KeyframeValue& value,
                                                            MolangEvalState& state);

}  // namespace brisklume
