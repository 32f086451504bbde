#include "animation/animation_sampling.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "util/float_math.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

using Vec3 = std::array<float, 3>;

constexpr int kBezierBisectionSteps = 16;
// Cached delays belong to an instance whose start time is this close to the stored one.
constexpr double kDelayCacheTimeTolerance = 0.001;
// Start times are bucketed in steps of 1/20 s for the delay seed.
constexpr double kDelaySeedBucketsPerSecond = 20.0;

// The bit of a channel, or none when it overflows 64 bits.
std::optional<std::uint64_t> channel_bit(std::uint64_t base, std::size_t bone,
                                         BoneChannel channel) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  if (bone > kMax / kBoneChannelCount - 1) return std::nullopt;
  const std::uint64_t offset =
      kBoneChannelCount * static_cast<std::uint64_t>(bone) + static_cast<std::uint64_t>(channel);
  if (base > kMax - offset) return std::nullopt;
  return base + offset;
}

float cubic_bezier(float p0, float p1, float p2, float p3, float u) {
  const float v = 1.0f - u;
  return v * v * v * p0 + 3.0f * v * v * u * p1 + 3.0f * v * u * u * p2 + u * u * u * p3;
}

Vec3 bezier_segment(const Keyframe& from, const Keyframe& to, const Vec3& a, const Vec3& b,
                    float t) {
  const BezierHandles& out = *from.bezier;
  const BezierHandles& in = *to.bezier;
  Vec3 v;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    const float t0 = from.time;
    const float t1 = from.time + out.right_time[axis];
    const float t2 = to.time + in.left_time[axis];
    const float t3 = to.time;
    float lo = 0.0f;
    float hi = 1.0f;
    for (int step = 0; step < kBezierBisectionSteps; ++step) {
      const float m = (lo + hi) / 2.0f;
      if (t > cubic_bezier(t0, t1, t2, t3, m)) {
        lo = m;
      } else {
        hi = m;
      }
    }
    const float u = (lo + hi) / 2.0f;
    v[axis] = cubic_bezier(a[axis], a[axis] + out.right_value[axis], b[axis] + in.left_value[axis],
                           b[axis], u);
  }
  return v;
}

Vec3 catmull_rom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float s) {
  const float s2 = s * s;
  const float s3 = s2 * s;
  Vec3 v;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    v[axis] = 0.5f * (2.0f * p1[axis] + (p2[axis] - p0[axis]) * s +
                      (2.0f * p0[axis] - 5.0f * p1[axis] + 4.0f * p2[axis] - p3[axis]) * s2 +
                      (-p0[axis] + 3.0f * p1[axis] - 3.0f * p2[axis] + p3[axis]) * s3);
  }
  return v;
}

// The index of the keyframe that ends the segment holding t: the number of keyframes at or
// before t. Keyframes at a not-a-number time sit at the ends of the sorted list and are passed
// over by the search; they still serve as segment ends next to it.
std::size_t segment_end(std::span<const Keyframe> keyframes, float t) {
  std::size_t lo = 0;
  std::size_t hi = keyframes.size();
  while (lo < hi && std::isnan(keyframes[lo].time)) ++lo;
  while (hi > lo && std::isnan(keyframes[hi - 1].time)) --hi;
  const auto numeric = keyframes.subspan(lo, hi - lo);
  const auto end = std::upper_bound(numeric.begin(), numeric.end(), t,
                                    [](float time, const Keyframe& k) { return time < k.time; });
  return lo + static_cast<std::size_t>(end - numeric.begin());
}

// The channel's value at t, or none when an evaluation aborted.
std::optional<Vec3> sample_channel(std::span<const Keyframe> keyframes, float t,
                                   MolangEvalState& state) {
  const Keyframe& first = keyframes.front();
  const Keyframe& last = keyframes.back();
  // A sample time that is not a number has no place among the keys: it gets the start pose.
  if (std::isnan(t) || first.time >= t) return evaluate_keyframe_value(first.pre, state);
  if (t >= last.time) return evaluate_keyframe_value(last.post, state);
  const std::size_t j = segment_end(keyframes, t);
  if (j == 0) return evaluate_keyframe_value(first.pre, state);
  if (j >= keyframes.size()) return evaluate_keyframe_value(last.post, state);

  const Keyframe& from = keyframes[j - 1];
  const Keyframe& to = keyframes[j];
  const float span = to.time - from.time;
  const float s = span > 0.0f ? (t - from.time) / span : 0.0f;
  const std::optional<Vec3> a = evaluate_keyframe_value(from.post, state);
  if (!a) return std::nullopt;
  const std::optional<Vec3> b = evaluate_keyframe_value(to.pre, state);
  if (!b) return std::nullopt;

  switch (from.lerp_mode) {
    case LerpMode::kStep:
      return a;
    case LerpMode::kCatmullRom: {
      const std::optional<Vec3> p0 =
          evaluate_keyframe_value(keyframes[j >= 2 ? j - 2 : 0].post, state);
      if (!p0) return std::nullopt;
      const std::optional<Vec3> p3 =
          evaluate_keyframe_value(keyframes[std::min(j + 1, keyframes.size() - 1)].pre, state);
      if (!p3) return std::nullopt;
      return catmull_rom(*p0, *a, *b, *p3, s);
    }
    case LerpMode::kBezier:
      if (from.bezier && to.bezier) return bezier_segment(from, to, *a, *b, t);
      break;
    case LerpMode::kLinear:
      break;
  }
  Vec3 v;
  for (std::size_t axis = 0; axis < 3; ++axis) v[axis] = (*a)[axis] + ((*b)[axis] - (*a)[axis]) * s;
  return v;
}

void fold(PoseAccumulator& pose, BoneChannel channel, const Vec3& v, float weight) {
  for (std::size_t axis = 0; axis < 3; ++axis) {
    switch (channel) {
      case BoneChannel::kRotation:
        pose.rotation[axis] += v[axis] * weight;
        break;
      case BoneChannel::kPosition:
        pose.position[axis] += v[axis] * weight;
        break;
      case BoneChannel::kScale:
        pose.scale[axis] *= (v[axis] - 1.0f) * weight + 1.0f;
        break;
    }
  }
}

// One delay as a run gives it: 0 when the run aborts.
double delay_value(const MolangProgram& program, MolangEvalState& state) {
  const MolangRunResult result = run_program(state, kEmptyMolangHost, program);
  return result.aborted ? 0.0 : result.value;
}

std::uint64_t delay_seed(double start_time) {
  if (!std::isfinite(start_time)) return 0;
  const double bucket = std::floor(kDelaySeedBucketsPerSecond * start_time);
  return static_cast<std::uint64_t>(saturate_cast<std::int64_t>(bucket));
}

}  // namespace

bool FailedChannelBits::is_set(std::size_t bone, BoneChannel channel) const {
  const std::optional<std::uint64_t> bit = channel_bit(base, bone, channel);
  if (!bit || *bit / 32 >= words.size()) return false;
  return (words[*bit / 32] >> (*bit % 32)) & 1u;
}

void FailedChannelBits::set(std::size_t bone, BoneChannel channel) {
  const std::optional<std::uint64_t> bit = channel_bit(base, bone, channel);
  if (!bit || *bit / 32 >= words.size()) return;
  words[*bit / 32] |= 1u << (*bit % 32);
}

std::optional<std::array<float, 3>> evaluate_keyframe_value(const KeyframeValue& value,
                                                            MolangEvalState& state) {
  if (value.constants) return value.constants;
  std::array<double, 3> results;
  std::size_t axis = 0;
  if (value.one_pure_program) {
    // The later runs would read the same state and take the same steps: take the steps without
    // the walk. When the call's steps would not last, run for real so that they run out the same
    // way.
    const std::uint32_t before = state.shared_steps_left;
    MolangEvalContext context(state, kEmptyMolangHost, value.components[0]);
    const double result = run_program(context);
    if (context.aborted) return std::nullopt;
    const std::uint32_t used = before - state.shared_steps_left;
    results = {result, result, result};
    for (axis = 1; axis < 3 && state.shared_steps_left >= used; ++axis) {
      state.shared_steps_left -= used;
    }
  }
  for (; axis < 3; ++axis) {
    MolangEvalContext context(state, kEmptyMolangHost, value.components[axis]);
    results[axis] = run_program(context);
    if (context.aborted) return std::nullopt;
  }
  return Vec3{narrow_to_float(results[0]), narrow_to_float(results[1]),
              narrow_to_float(results[2])};
}

std::uint64_t sample_bone_channels(BoneSampling sampling, MolangEvalState& state,
                                   FailedChannelBits failed, std::span<PoseAccumulator> poses) {
  std::fill(poses.begin(), poses.end(), PoseAccumulator{});
  std::uint64_t failures = 0;
  const std::size_t count = std::min(sampling.bones.size(), sampling.bone_map.size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<std::uint32_t> pose_index = sampling.bone_map[i];
    if (!pose_index || *pose_index >= poses.size()) continue;
    PoseAccumulator& pose = poses[*pose_index];
    for (std::size_t c = 0; c < kBoneChannelCount; ++c) {
      const auto channel = static_cast<BoneChannel>(c);
      const std::vector<Keyframe>& keyframes = sampling.bones[i].channel(channel);
      if (keyframes.empty() || failed.is_set(i, channel)) continue;
      const std::optional<Vec3> v = sample_channel(keyframes, sampling.time, state);
      if (!v) {
        failed.set(i, channel);
        ++failures;
        continue;
      }
      fold(pose, channel, *v, sampling.weight);
    }
  }
  return failures;
}

std::optional<float> animation_sample_time(const Animation& animation, float running_time,
                                           AnimationDelays delays) {
  const float s = running_time - delays.start_delay;
  if (s < 0.0f) return std::nullopt;
  const float length = animation.animation_length;
  if (animation.loop != LoopMode::kLoop) return nan_min(s, length);
  const float period = nan_max(delays.loop_delay, 0.0f) + length;
  if (!(period > 0.0f)) return 0.0f;
  return nan_min(std::fmod(s, period), length);
}

AnimationDelays animation_delays(const Animation& animation, std::size_t index,
                                 MolangEvalState& state, double start_time,
                                 std::span<float> delay_cache) {
  const float key = static_cast<float>(index + 1);
  const std::size_t entry_count = delay_cache.size() / kDelayCacheEntryFloats;
  std::optional<std::size_t> candidate;
  bool candidate_is_empty = false;
  double candidate_time = 0.0;
  for (std::size_t e = 0; e < entry_count; ++e) {
    const std::span<float> entry =
        delay_cache.subspan(e * kDelayCacheEntryFloats, kDelayCacheEntryFloats);
    if (entry[2] == 0.0f) {
      if (!candidate_is_empty) {
        candidate = e;
        candidate_is_empty = true;
      }
      continue;
    }
    const double stored = static_cast<double>(entry[0]) + static_cast<double>(entry[1]);
    if (entry[2] == key && std::fabs(stored - start_time) < kDelayCacheTimeTolerance) {
      return AnimationDelays{entry[3], entry[4]};
    }
    if (!candidate_is_empty && (!candidate || stored < candidate_time)) {
      candidate = e;
      candidate_time = stored;
    }
  }

  const std::uint64_t saved_seed = state.seed_word2;
  state.seed_word2 = delay_seed(start_time);
  const double start_delay = delay_value(animation.start_delay, state);
  const double loop_delay = delay_value(animation.loop_delay, state);
  state.seed_word2 = saved_seed;
  const AnimationDelays delays{narrow_to_float(start_delay), narrow_to_float(loop_delay)};

  if (candidate) {
    const std::span<float> entry =
        delay_cache.subspan(*candidate * kDelayCacheEntryFloats, kDelayCacheEntryFloats);
    const float high = narrow_to_float(start_time);
    entry[0] = high;
    entry[1] = narrow_to_float(start_time - static_cast<double>(high));
    entry[2] = key;
    entry[3] = delays.start_delay;
    entry[4] = delays.loop_delay;
  }
  return delays;
}

}  // namespace brisklume
