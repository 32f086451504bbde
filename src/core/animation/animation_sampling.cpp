#include "animation/animation_sampling.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "util/float_math.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

using Vec3 = std::array<float, 3>;

constexpr int kBezierBisectionSteps = 16;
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

Vec3 lerp_channel(const Vec3& a, const Vec3& b, float s) {
  return {a[0] + (b[0] - a[0]) * s, a[1] + (b[1] - a[1]) * s, a[2] + (b[2] - a[2]) * s};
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

// Where a sample time falls among a channel's keys.
struct KeyPosition {
  // The number of keys at or before the time: 0 before the first key (its pre value holds), the
  // key count after the last (its post value holds), else the key that ends the segment.
  std::size_t end = 0;
  float fraction = 0.0f;  // how far the segment from key end - 1 to key end has come
};

// Inlined: the call would cost about as much as the work.
[[gnu::always_inline]] inline KeyPosition locate(const ChannelKeys& keys, float t) {
  // A sample time that is not a number has no place among the keys: it gets the start pose.
  if (std::isnan(t) || keys.times[0] >= t) return {};
  // The search passes over the keys at a not-a-number time, which still serve as segment ends
  // next to it. The first key is before t or sits before the searched keys, so the count is at
  // least 1; it is the key count exactly when t is at or after the last key.
  const float* const numeric = keys.times.data() + keys.numeric_begin;
  const float* const after = std::upper_bound(numeric, keys.times.data() + keys.numeric_end, t);
  const std::size_t j = keys.numeric_begin + static_cast<std::size_t>(after - numeric);
  if (j == keys.times.size()) return {j};
  const float from = keys.times[j - 1];
  const float span = keys.times[j] - from;
  return {j, span > 0.0f ? (t - from) / span : 0.0f};
}

// The three components into `out`; false when a run aborted.
bool evaluate_into(const KeyframeValue& value, MolangEvalState& state, Vec3& out) {
  if (value.constants) {
    out = *value.constants;
    return true;
  }
  std::array<double, 3> results;
  std::size_t axis = 0;
  if (value.one_pure_program) {
    // The later runs would read the same state and take the same steps: take the steps without
    // the walk. When the call's steps would not last, run for real so that they run out the same
    // way.
    const std::uint32_t before = state.shared_steps_left;
    MolangEvalContext context(state, kEmptyMolangHost, value.components[0]);
    const double result = run_program(context);
    if (context.aborted) return false;
    const std::uint32_t used = before - state.shared_steps_left;
    results = {result, result, result};
    for (axis = 1; axis < 3 && state.shared_steps_left >= used; ++axis) {
      state.shared_steps_left -= used;
    }
  }
  for (; axis < 3; ++axis) {
    MolangEvalContext context(state, kEmptyMolangHost, value.components[axis]);
    results[axis] = run_program(context);
    if (context.aborted) return false;
  }
  for (axis = 0; axis < 3; ++axis) out[axis] = narrow_to_float(results[axis]);
  return true;
}

// An evaluated value into `out`: the components in `runs` run in axis order, the others are the
// lone constants of `laid_out`. Those take no step and never abort, so leaving them out changes
// neither the steps nor which run aborts. False when a run aborted.
bool evaluate_components(const KeyframeValue& value, const Vec3& laid_out, std::uint8_t runs,
                         MolangEvalState& state, Vec3& out) {
  if (value.one_pure_program) return evaluate_into(value, state, out);
  out = laid_out;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    if ((runs & (1u << axis)) == 0) continue;
    MolangEvalContext context(state, kEmptyMolangHost, value.components[axis]);
    const double result = run_program(context);
    if (context.aborted) return false;
    out[axis] = narrow_to_float(result);
  }
  return true;
}

// The pre and post values of a channel's keys: constants straight from the laid-out list, the
// rest run into `scratch`; none when a run aborted. With kAllConstant no key is run. The `_into`
// forms write the value into `out` instead: a value run in pieces and then copied whole would
// stall the copy's load on the pieces' stores.
template <bool kAllConstant>
struct KeyValues {
  const ChannelKeys& keys;
  std::span<const Keyframe> keyframes;
  MolangEvalState& state;

  const Vec3* pre(std::size_t k, Vec3& scratch) const {
    if (kAllConstant || !keys.forms[k].pre_evaluated) return &keys.values[2 * k];
    return pre_into(k, scratch) ? &scratch : nullptr;
  }
  const Vec3* post(std::size_t k, Vec3& scratch) const {
    if (kAllConstant || !keys.forms[k].post_evaluated) return &keys.values[2 * k + 1];
    return post_into(k, scratch) ? &scratch : nullptr;
  }
  bool pre_into(std::size_t k, Vec3& out) const {
    const Vec3& laid_out = keys.values[2 * k];
    if (kAllConstant || !keys.forms[k].pre_evaluated) {
      out = laid_out;
      return true;
    }
    return evaluate_components(keyframes[k].pre, laid_out, keys.forms[k].pre_runs, state, out);
  }
  bool post_into(std::size_t k, Vec3& out) const {
    const Vec3& laid_out = keys.values[2 * k + 1];
    if (kAllConstant || !keys.forms[k].post_evaluated) {
      out = laid_out;
      return true;
    }
    return evaluate_components(keyframes[k].post, laid_out, keys.forms[k].post_runs, state, out);
  }
};

// The channel's value at t into `out`, from its keys; false when an evaluation aborted.
template <bool kAllConstant>
bool sample_keys(const ChannelKeys& keys, std::span<const Keyframe> keyframes, float t,
                 MolangEvalState& state, Vec3& out) {
  const KeyValues<kAllConstant> values{keys, keyframes, state};
  const std::size_t last = keys.times.size() - 1;
  const KeyPosition at = locate(keys, t);
  const std::size_t j = at.end;
  Vec3 scratch_a;
  Vec3 scratch_b;
  if (j == 0 || j > last) return j == 0 ? values.pre_into(0, out) : values.post_into(last, out);
  const Vec3* a = values.post(j - 1, scratch_a);
  if (a == nullptr) return false;
  const Vec3* b = values.pre(j, scratch_b);
  if (b == nullptr) return false;
  const float s = at.fraction;
  const LerpMode mode = keys.forms[j - 1].lerp_mode;
  // Most segments are linear: they take the first test.
  if (mode == LerpMode::kLinear) {
    out = lerp_channel(*a, *b, s);
    return true;
  }
  switch (mode) {
    case LerpMode::kStep:
      out = *a;
      return true;
    case LerpMode::kCatmullRom: {
      Vec3 scratch_0;
      Vec3 scratch_3;
      const Vec3* p0 = values.post(j >= 2 ? j - 2 : 0, scratch_0);
      if (p0 == nullptr) return false;
      const Vec3* p3 = values.pre(std::min(j + 1, last), scratch_3);
      if (p3 == nullptr) return false;
      out = catmull_rom(*p0, *a, *b, *p3, s);
      return true;
    }
    case LerpMode::kBezier:
      if (keys.forms[j - 1].bezier && keys.forms[j].bezier) {
        out = bezier_segment(keyframes[j - 1], keyframes[j], *a, *b, t);
        return true;
      }
      break;
    case LerpMode::kLinear:
      break;
  }
  out = lerp_channel(*a, *b, s);
  return true;
}

// Where a sample time falls among a linear channel's keys, and what the channel takes there.
struct LinearKeyPlace {
  bool holds = true;      // value `value` as it is, else its mix with the next value
  std::size_t value = 0;  // among the channel's values, two per key (pre, post)
  float fraction = 0.0f;  // of the mix
};

// The place of t among `count` (at least 1) linear keys given by their times: the first key's
// pre value up to its time (and at a time that is not a number), the last key's post value from
// its time on, a linear mix between a key's post value and the next key's pre value in between.
[[gnu::always_inline]] inline LinearKeyPlace place_among_linear_keys(const float* times,
                                                                     std::size_t count, float t) {
  if (!(t > times[0])) return {};
  // Key 0 is before t: the search starts after it.
  const std::size_t j =
      static_cast<std::size_t>(std::upper_bound(times + 1, times + count, t) - times);
  if (j == count) return {true, 2 * count - 1};
  const float from = times[j - 1];
  const float span = times[j] - from;
  return {false, 2 * j - 1, span > 0.0f ? (t - from) / span : 0.0f};
}

// A linear channel at t, from `count` keys given by their times and their pre and post values.
[[gnu::always_inline]] inline Vec3 sample_linear_keys(const float* times, const Vec3* values,
                                                      std::size_t count, float t) {
  const LinearKeyPlace place = place_among_linear_keys(times, count, t);
  const Vec3& a = values[place.value];
  return place.holds ? a : lerp_channel(a, values[place.value + 1], place.fraction);
}

// The same, taking the shortcuts the layout notes.
[[gnu::always_inline]] inline bool sample_channel(const ChannelKeys& keys, const BoneChannels& bone,
                                                  BoneChannel channel, float t,
                                                  MolangEvalState& state, Vec3& out) {
  if (keys.linear) {
    out = sample_linear_keys(keys.times.data(), keys.values.data(), keys.times.size(), t);
    return true;
  }
  if (keys.unchanging) {
    out = keys.values[0];
    return true;
  }
  const std::span<const Keyframe> keyframes = bone.channel(channel);
  return keys.all_constant ? sample_keys<true>(keys, keyframes, t, state, out)
                           : sample_keys<false>(keys, keyframes, t, state, out);
}

// A channel of one keyframe at t, as sample_keys takes it: the key's pre value up to its time
// (and at a time that is not a number), its post value after.
[[gnu::always_inline]] inline bool sample_one_key(const ChannelKeys& keys, const Keyframe& key,
                                                  float t, MolangEvalState& state, Vec3& out) {
  const KeyValues<false> values{keys, {&key, 1}, state};
  return std::isnan(t) || keys.times[0] >= t ? values.pre_into(0, out) : values.post_into(0, out);
}

// Three floats into lanes 0-2 (lane 3 is 0), each by a load of its own. What is read here was
// mostly just written in other widths (poses reset whole, a value a component at a time), and a
// wider load over two such stores would wait for them to reach the cache instead of taking their
// values as they pass.
[[gnu::always_inline]] inline __m128 load_lanes(const Vec3& v) {
  const __m128 xy = _mm_unpacklo_ps(_mm_load_ss(&v[0]), _mm_load_ss(&v[1]));
  return _mm_movelh_ps(xy, _mm_load_ss(&v[2]));
}

[[gnu::always_inline]] inline void store_lanes(Vec3& v, __m128 lanes) {
  _mm_storel_pi(reinterpret_cast<__m64*>(v.data()), lanes);
  _mm_store_ss(&v[2], _mm_movehl_ps(lanes, lanes));
}

// Folds a channel's value (lanes 0-2) into the pose with `weight` in every lane: each lane does
// the arithmetic of its axis in the same order as one float would.
[[gnu::always_inline]] inline void fold_lanes(PoseAccumulator& pose, BoneChannel channel, __m128 v,
                                              __m128 weight) {
  switch (channel) {
    case BoneChannel::kRotation:
      store_lanes(pose.rotation, _mm_add_ps(load_lanes(pose.rotation), _mm_mul_ps(v, weight)));
      break;
    case BoneChannel::kPosition:
      store_lanes(pose.position, _mm_add_ps(load_lanes(pose.position), _mm_mul_ps(v, weight)));
      break;
    case BoneChannel::kScale: {
      const __m128 one = _mm_set1_ps(1.0f);
      const __m128 factor = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(v, one), weight), one);
      store_lanes(pose.scale, _mm_mul_ps(load_lanes(pose.scale), factor));
      break;
    }
  }
}

// rotation and position += v * weight, scale *= (v - 1) * weight + 1: fold_lanes one float at a
// time. A value sampled just now through its keys is folded at once, where moving it into lanes
// would only lengthen the chain.
[[gnu::always_inline]] inline void fold(PoseAccumulator& pose, BoneChannel channel, const Vec3& v,
                                        float weight) {
  switch (channel) {
    case BoneChannel::kRotation:
      for (std::size_t axis = 0; axis < 3; ++axis) pose.rotation[axis] += v[axis] * weight;
      break;
    case BoneChannel::kPosition:
      for (std::size_t axis = 0; axis < 3; ++axis) pose.position[axis] += v[axis] * weight;
      break;
    case BoneChannel::kScale:
      for (std::size_t axis = 0; axis < 3; ++axis) {
        pose.scale[axis] *= (v[axis] - 1.0f) * weight + 1.0f;
      }
      break;
  }
}

// Folds the value that `sample` gives (it writes the value and answers whether it could) into
// the pose with the sampling's weight, unless channel `channel` of bone i failed before; counts a
// failure into `failures` and marks it in `failed`.
template <class Sample>
[[gnu::always_inline]] inline void fold_sampled(std::size_t i, BoneChannel channel, float weight,
                                                FailedChannelBits& failed, std::uint64_t& failures,
                                                PoseAccumulator& pose, Sample&& sample) {
  if (!failed.words.empty() && failed.is_set(i, channel)) return;
  Vec3 v;
  if (!sample(v)) {
    failed.set(i, channel);
    ++failures;
    return;
  }
  fold(pose, channel, v, weight);
}

// Bone i's channel folded into its pose as fold_sampled does, unless it has no keys.
[[gnu::always_inline]] inline void sample_into_pose(
    const BoneChannels& bone, std::size_t i, BoneChannel channel, const BoneSampling& sampling,
    MolangEvalState& state, FailedChannelBits& failed, std::uint64_t& failures,
    PoseAccumulator& pose) {
  const ChannelKeys& keys = bone.keys[static_cast<std::size_t>(channel)];
  if (keys.empty()) return;
  fold_sampled(i, channel, sampling.weight, failed, failures, pose, [&](Vec3& v) {
    return sample_channel(keys, bone, channel, sampling.time, state, v);
  });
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
  Vec3 v;
  if (!evaluate_into(value, state, v)) return std::nullopt;
  return v;
}

std::uint64_t sample_bone_channels(const BoneSampling& sampling, MolangEvalState& state,
                                   FailedChannelBits failed, std::span<PoseAccumulator> poses) {
  std::fill(poses.begin(), poses.end(), PoseAccumulator{});
  return add_bone_channels(sampling, state, failed, poses);
}

std::uint64_t add_bone_channels(const BoneSampling& sampling, MolangEvalState& state,
                                FailedChannelBits failed, std::span<PoseAccumulator> poses) {
  std::uint64_t failures = 0;
  const std::size_t count = std::min(sampling.bones.size(), sampling.bone_map.size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<std::uint32_t> pose_index = sampling.bone_map[i];
    if (!pose_index || *pose_index >= poses.size()) continue;
    PoseAccumulator& pose = poses[*pose_index];
    const BoneChannels& bone = sampling.bones[i];
    sample_into_pose(bone, i, BoneChannel::kRotation, sampling, state, failed, failures, pose);
    sample_into_pose(bone, i, BoneChannel::kPosition, sampling, state, failed, failures, pose);
    sample_into_pose(bone, i, BoneChannel::kScale, sampling, state, failed, failures, pose);
  }
  return failures;
}

std::uint64_t add_planned_channels(const SamplingPlan& plan, const BoneSampling& sampling,
                                   MolangEvalState& state, FailedChannelBits failed,
                                   std::span<PoseAccumulator> poses) {
  const bool keeps_failures = !failed.words.empty();
  const __m128 weight = _mm_set1_ps(sampling.weight);
  const float* const keys = plan.linear_keys.data();
  // Linear channels run nothing and cannot fail: only a bit set before skips one. The place
  // among a group's keys serves each of its channels, whose values are mixed four floats at a
  // time (each lane as sample_linear_keys mixes one float).
  for (const PlannedKeyTimes& group : plan.linear_groups) {
    const LinearKeyPlace place =
        place_among_linear_keys(keys + group.copied_times, group.count, sampling.time);
    const __m128 fraction = _mm_set1_ps(place.fraction);
    for (std::size_t c = group.begin; c < group.end; ++c) {
      const PlannedLinearChannel& planned = plan.linear[c];
      if (planned.pose >= poses.size() ||
          (keeps_failures && failed.is_set(planned.bone, planned.channel))) {
        continue;
      }
      const float* const values = keys + planned.copied_values + 4 * place.value;
      __m128 v = _mm_loadu_ps(values);
      if (!place.holds) {
        v = _mm_add_ps(v, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(values + 4), v), fraction));
      }
      fold_lanes(poses[planned.pose], planned.channel, v, weight);
    }
  }
  std::uint64_t failures = 0;
  for (const PlannedChannel& planned : plan.general) {
    if (planned.pose >= poses.size() || planned.bone >= sampling.bones.size()) continue;
    PoseAccumulator& pose = poses[planned.pose];
    if (planned.one_key == nullptr) {
      sample_into_pose(sampling.bones[planned.bone], planned.bone, planned.channel, sampling, state,
                       failed, failures, pose);
      continue;
    }
    fold_sampled(
        planned.bone, planned.channel, sampling.weight, failed, failures, pose, [&](Vec3& v) {
          return sample_one_key(*planned.one_key_layout, *planned.one_key, sampling.time, state, v);
        });
  }
  return failures;
}

AnimationDelays evaluate_animation_delays(const Animation& animation, std::size_t index,
                                          MolangEvalState& state, double start_time,
                                          std::span<float> delay_cache) {
  const float key = static_cast<float>(index + 1);
  const std::size_t entry_count = delay_cache.size() / kDelayCacheEntryFloats;
  const auto entry_at = [&](std::size_t e) {
    return delay_cache.subspan(e * kDelayCacheEntryFloats, kDelayCacheEntryFloats);
  };
  // The entry to replace: the first empty one, else the one that started first.
  std::optional<std::size_t> candidate;
  bool candidate_is_empty = false;
  double candidate_time = 0.0;
  for (std::size_t e = 0; e < entry_count && !candidate_is_empty; ++e) {
    const std::span<float> entry = entry_at(e);
    if (entry[2] == 0.0f) {
      candidate = e;
      candidate_is_empty = true;
    } else if (const double stored = cached_delay_start_time(entry.data());
               !candidate || stored < candidate_time) {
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
    const std::span<float> entry = entry_at(*candidate);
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
