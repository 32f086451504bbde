// Sampling: the four interpolation modes against their formulas, segment choice at and between
// keys, weights, the bone map, failed channels, sample times and the delay cache.
#include "animation/animation_sampling.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animation_test_support.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::read_one;
using testing::Site;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Samples the rotation of the single bone of {"bones": {"b": {"rotation": <channel>}}}.
class OneChannel {
 public:
  explicit OneChannel(const std::string& channel)
      : animation_(read_one(R"({"bones": {"b": {"rotation": )" + channel + "}}}", site_.names)) {}

  std::array<float, 3> at(float time) {
    PoseAccumulator pose;
    const std::optional<std::uint32_t> map[] = {0};
    site_.state.shared_steps_left = kMolangStepsPerCall;
    const std::uint64_t failures = sample_bone_channels(
        {animation_.bones, map, time, 1.0f}, site_.state, FailedChannelBits{}, {&pose, 1});
    EXPECT_EQ(failures, 0u) << "at " << time;
    return pose.rotation;
  }
  float x_at(float time) { return at(time)[0]; }

 private:
  Site site_;
  Animation animation_;
};

// Compares with a value computed in double from the formula.
void expect_close(float got, double expected, const std::string& what) {
  EXPECT_NEAR(got, expected, 1e-4 * std::max(1.0, std::fabs(expected))) << what;
}

TEST(AnimationSampling, LinearAndStep) {
  OneChannel linear(R"({"0": [0, 10, "2 * -2"], "2": [4, "10 + 10", 4], "3": [8, 8, 8]})");
  const double s = 0.5 / 2.0;
  const std::array<float, 3> v = linear.at(0.5f);
  expect_close(v[0], 0 + (4 - 0) * s, "x");
  expect_close(v[1], 10 + (20 - 10) * s, "y");
  expect_close(v[2], -4 + (4 - -4) * s, "z");
  expect_close(linear.x_at(2.75f), 4 + (8 - 4) * 0.75, "second segment");

  OneChannel step(R"({"0": {"post": [1, 2, 3], "lerp_mode": "step"}, "1": [5, 5, 5]})");
  EXPECT_EQ(step.at(0.99f), (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(step.at(1.0f), (std::array<float, 3>{5, 5, 5}));
}

double catmull_rom(double p0, double p1, double p2, double p3, double s) {
  return 0.5 * (2 * p1 + (p2 - p0) * s + (2 * p0 - 5 * p1 + 4 * p2 - p3) * s * s +
                (-p0 + 3 * p1 - 3 * p2 + p3) * s * s * s);
}

TEST(AnimationSampling, CatmullRomTakesItsNeighboursAndRepeatsTheEnds) {
  // Every keyframe has a pre value differing from its post value, so that a neighbour taken from
  // the wrong side shows.
  OneChannel channel(R"({
      "0": {"pre": -100, "post": 1, "lerp_mode": "catmullrom"},
      "1": {"pre": 3, "post": 4, "lerp_mode": "catmullrom"},
      "2": {"pre": 9, "post": 6, "lerp_mode": "catmullrom"},
      "4": {"pre": 2, "post": 50, "lerp_mode": "catmullrom"}})");
  const struct {
    float t;
    double p0, p1, p2, p3, s;
  } cases[] = {
      // First segment: P0 is k0's post; P3 is k2's pre.
      {0.25f, 1, 1, 3, 9, 0.25},
      // Middle segment: P0 = k0 post, P1 = k1 post, P2 = k2 pre, P3 = k3 pre.
      {1.5f, 1, 4, 9, 2, 0.5},
      // Last segment: P0 = k1 post, P3 = the last keyframe's pre.
      {3.0f, 4, 6, 2, 2, 0.5},
  };
  for (const auto& c : cases) {
    expect_close(channel.x_at(c.t), catmull_rom(c.p0, c.p1, c.p2, c.p3, c.s),
                 "t = " + std::to_string(c.t));
  }
  EXPECT_EQ(channel.x_at(-1.0f), -100.0f);
  EXPECT_EQ(channel.x_at(5.0f), 50.0f);
}

// The curve's value at time t by 16 bisection steps on its time polynomial, in double.
double bezier(double t0, double t1, double t2, double t3, double v0, double v1, double v2,
              double v3, double t) {
  auto curve = [](double p0, double p1, double p2, double p3, double u) {
    return std::pow(1 - u, 3) * p0 + 3 * std::pow(1 - u, 2) * u * p1 + 3 * (1 - u) * u * u * p2 +
           u * u * u * p3;
  };
  double lo = 0;
  double hi = 1;
  for (int i = 0; i < 16; ++i) {
    const double m = (lo + hi) / 2;
    if (t > curve(t0, t1, t2, t3, m)) {
      lo = m;
    } else {
      hi = m;
    }
  }
  return curve(v0, v1, v2, v3, (lo + hi) / 2);
}

TEST(AnimationSampling, BezierFollowsItsHandlesPerAxis) {
  OneChannel channel(R"({
      "0": {"post": [0, 10, 5], "lerp_mode": "bezier",
            "bezier_right_time": [0.4, 0.1, 0.0], "bezier_right_value": [2, -3, 0]},
      "1": {"pre": [1, 20, 5], "post": [7, 7, 7], "lerp_mode": "bezier",
            "bezier_left_time": [-0.1, -0.5, 0.0], "bezier_left_value": [-1, 4, 0]},
      "2": [0, 0, 0]})");
  for (const float t : {0.1f, 0.3f, 0.5f, 0.9f}) {
    const std::array<float, 3> v = channel.at(t);
    expect_close(v[0], bezier(0, 0.4, 0.9, 1, 0, 2, 0, 1, t), "x at " + std::to_string(t));
    expect_close(v[1], bezier(0, 0.1, 0.5, 1, 10, 7, 24, 20, t), "y at " + std::to_string(t));
    expect_close(v[2], bezier(0, 0, 1, 1, 5, 5, 5, 5, t), "z at " + std::to_string(t));
  }
  // The next keyframe is not bezier: the last segment is linear.
  expect_close(channel.x_at(1.25f), 7 + (0 - 7) * 0.25, "after the bezier keys");
}

TEST(AnimationSampling, ABezierSegmentNeedsHandlesAtBothEnds) {
  OneChannel channel(R"({
      "0": {"post": 0, "lerp_mode": "bezier", "bezier_right_value": [9, 9, 9]},
      "1": {"post": 4, "lerp_mode": "linear", "bezier_left_value": [9, 9, 9]}})");
  expect_close(channel.x_at(0.5f), 2.0, "linear");
}

TEST(AnimationSampling, SegmentsAtAndAroundKeys) {
  OneChannel single(R"({"1": {"pre": 5, "post": 6}})");
  EXPECT_EQ(single.x_at(0.0f), 5.0f);
  EXPECT_EQ(single.x_at(1.0f), 5.0f);
  EXPECT_EQ(single.x_at(1.5f), 6.0f);

  // At an inner keyframe the segment starting there applies: its post value, a jump.
  OneChannel inner(R"({"0": 0, "1": {"pre": 10, "post": 20}, "2": 30})");
  EXPECT_EQ(inner.x_at(0.5f), 5.0f);
  EXPECT_EQ(inner.x_at(1.0f), 20.0f);
  EXPECT_EQ(inner.x_at(1.5f), 25.0f);

  // Two keys at one time: the earlier one's pre up to it, the later one's post from it on.
  OneChannel twin(R"({"0": 0, "1": {"pre": 10, "post": 20}, "1.0": {"pre": 30, "post": 40},
                      "2": 50})");
  EXPECT_EQ(twin.x_at(0.5f), 5.0f);
  EXPECT_EQ(twin.x_at(1.0f), 40.0f);
  EXPECT_EQ(twin.x_at(1.5f), 45.0f);
}

TEST(AnimationSampling, TimesThatAreNotNumbersNeverFailAChannel) {
  OneChannel plain(R"({"0": {"pre": 1, "post": 2}, "1": 3})");
  EXPECT_EQ(plain.x_at(kNaN), 1.0f);
  EXPECT_EQ(plain.x_at(-kInf), 1.0f);
  EXPECT_EQ(plain.x_at(kInf), 3.0f);

  // Keys at not-a-number times stay at the ends and only close the segments next to them.
  OneChannel odd(R"({"-nan": 100, "0": 0, "1": 10, "nan": 200})");
  EXPECT_EQ(odd.x_at(kNaN), 100.0f);
  EXPECT_EQ(odd.x_at(-1.0f), 100.0f);
  EXPECT_EQ(odd.x_at(0.5f), 5.0f);
  EXPECT_EQ(odd.x_at(2.0f), 10.0f);
  OneChannel only_nan(R"({"nan": 1, "-nan": 2})");
  EXPECT_EQ(only_nan.x_at(0.0f), 1.0f);
  OneChannel infinite(R"({"0": 0, "1": 10, "inf": 20})");
  EXPECT_EQ(infinite.x_at(5.0f), 10.0f);
  EXPECT_EQ(infinite.x_at(kInf), 20.0f);
}

TEST(AnimationSampling, WeightsScaleRotationAndPositionAndBlendScale) {
  Site site;
  const Animation animation =
      read_one(R"({"bones": {"b": {"rotation": [10, -20, 0], "position": [1, 2, 3], "scale": 3}}})",
               site.names);
  const std::optional<std::uint32_t> map[] = {0};
  const struct {
    float weight;
    PoseAccumulator pose;
  } cases[] = {
      {1.0f, {{10, -20, 0}, {1, 2, 3}, {3, 3, 3}}},
      {0.5f, {{5, -10, 0}, {0.5f, 1, 1.5f}, {2, 2, 2}}},
      {0.0f, {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}}},
      {-1.0f, {{-10, 20, 0}, {-1, -2, -3}, {-1, -1, -1}}},
  };
  for (const auto& c : cases) {
    PoseAccumulator pose;
    sample_bone_channels({animation.bones, map, 0.0f, c.weight}, site.state, {}, {&pose, 1});
    EXPECT_EQ(pose, c.pose) << c.weight;
  }
}

TEST(AnimationSampling, TheBoneMapPicksPosesAndEveryPoseIsReset) {
  Site site;
  const Animation animation = read_one(R"({"bones": {
      "a": {"position": [1, 0, 0]}, "b": {"position": [2, 0, 0]}, "c": {"position": [3, 0, 0]},
      "d": {"position": [4, 0, 0]}, "e": {"position": [5, 0, 0]}}})",
                                       site.names);
  // a -> pose 2, b unmapped, c -> pose 9 (past the array), d -> pose 0; e has no map entry.
  const std::optional<std::uint32_t> map[] = {2, std::nullopt, 9, 0};
  PoseAccumulator garbage;
  garbage.rotation = {7, 7, 7};
  garbage.scale = {0, 0, 0};
  std::array<PoseAccumulator, 4> poses;
  poses.fill(garbage);
  EXPECT_EQ(sample_bone_channels({animation.bones, map, 0.0f, 1.0f}, site.state, {}, poses), 0u);
  EXPECT_EQ(poses[0].position, (std::array<float, 3>{4, 0, 0}));
  EXPECT_EQ(poses[1], PoseAccumulator{});
  EXPECT_EQ(poses[2].position, (std::array<float, 3>{1, 0, 0}));
  EXPECT_EQ(poses[3], PoseAccumulator{});
  EXPECT_EQ(poses[0].rotation, (std::array<float, 3>{0, 0, 0}));
}

TEST(AnimationSampling, AFailedChannelSetsItsBitAndStaysSilent) {
  Site site;
  site.set_query("a", 1.0);
  const Animation animation = read_one(R"({"bones": {
      "first": {"scale": 2},
      "second": {"rotation": ["q.a + q.a + q.a", 0, 0], "position": [1, 0, 0], "scale": 1}}})",
                                       site.names);
  const std::optional<std::uint32_t> map[] = {0, 1};
  std::array<std::uint32_t, 2> words{};
  // Bit of (second, rotation) = 29 + 3 * 1 + 0 = 32: the first bit of word 1.
  const FailedChannelBits failed{words, 29};
  std::array<PoseAccumulator, 2> poses;

  site.state.shared_steps_left = 3;  // too few for the five nodes of the rotation
  EXPECT_EQ(sample_bone_channels({animation.bones, map, 0.0f, 1.0f}, site.state, failed, poses),
            1u);
  EXPECT_EQ(words, (std::array<std::uint32_t, 2>{0, 1}));
  EXPECT_EQ(poses[1].rotation, (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(poses[1].position, (std::array<float, 3>{1, 0, 0}));  // constants cost nothing
  EXPECT_EQ(poses[0].scale, (std::array<float, 3>{2, 2, 2}));

  // With budget to spare, the failed channel is still skipped and not counted again.
  site.state.shared_steps_left = kMolangStepsPerCall;
  EXPECT_EQ(sample_bone_channels({animation.bones, map, 0.0f, 1.0f}, site.state, failed, poses),
            0u);
  EXPECT_EQ(poses[1].rotation, (std::array<float, 3>{0, 0, 0}));
  words = {0, 0};
  sample_bone_channels({animation.bones, map, 0.0f, 1.0f}, site.state, failed, poses);
  EXPECT_EQ(poses[1].rotation, (std::array<float, 3>{3, 0, 0}));

  // A bit beyond the words is never set: the channel fails again on every call.
  const FailedChannelBits beyond{words, 64};
  for (int call = 0; call < 2; ++call) {
    site.state.shared_steps_left = 3;
    EXPECT_EQ(sample_bone_channels({animation.bones, map, 0.0f, 1.0f}, site.state, beyond, poses),
              1u);
  }
  EXPECT_EQ(words, (std::array<std::uint32_t, 2>{0, 0}));
  const FailedChannelBits overflowing{words, std::numeric_limits<std::uint64_t>::max() - 1};
  site.state.shared_steps_left = 3;
  EXPECT_EQ(
      sample_bone_channels({animation.bones, map, 0.0f, 1.0f}, site.state, overflowing, poses), 1u);
  EXPECT_EQ(words, (std::array<std::uint32_t, 2>{0, 0}));
}

TEST(AnimationSampling, ComponentsRunInOrderEachInAFreshRun) {
  Site site;
  const Animation animation = read_one(R"({"bones": {"b": {"rotation": [
      "v.n = v.n * 10 + 1; return v.n;", "v.n = v.n * 10 + 2; return v.n;",
      "return math.random(0, 1) == math.random(0, 1) ? 0 : 1;"]}}})",
                                       site.names);
  const std::optional<std::array<float, 3>> v =
      evaluate_keyframe_value(animation.bones[0].rotation[0].post, site.state);
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)[0], 1.0f);
  EXPECT_EQ((*v)[1], 12.0f);
  EXPECT_EQ((*v)[2], 1.0f);  // two draws of one run differ
}

// The reader's notes let sampling skip runs; a value without them takes the long way. Both must
// agree on the values, on failing, and on the steps left to the call.
TEST(AnimationSampling, ShortcutsMatchTheLongWay) {
  Site site;
  site.set_query("a", 1.5);
  const Animation animation = read_one(R"({"bones": {"b": {"rotation": {
      "0": "q.a + q.a", "1": [2, "0.5", null], "2": "v.n = v.n + 1; return v.n;",
      "3": ["q.a", 0, "q.a * 2"]}}}})",
                                       site.names);
  const std::vector<Keyframe>& keys = animation.bones[0].rotation;
  EXPECT_TRUE(keys[0].post.one_pure_program);
  EXPECT_EQ(keys[1].post.constants, (std::array<float, 3>{2.0f, 0.5f, 0.0f}));
  EXPECT_FALSE(keys[2].post.one_pure_program);  // it writes a variable
  for (const Keyframe& key : keys) {
    const KeyframeValue& noted = key.post;
    KeyframeValue plain;
    plain.components = noted.components;
    for (std::uint32_t steps = 0; steps <= 12; ++steps) {
      site.variables = {};
      site.state.shared_steps_left = steps;
      const std::optional<std::array<float, 3>> fast = evaluate_keyframe_value(noted, site.state);
      const std::uint32_t fast_left = site.state.shared_steps_left;
      site.variables = {};
      site.state.shared_steps_left = steps;
      const std::optional<std::array<float, 3>> slow = evaluate_keyframe_value(plain, site.state);
      EXPECT_EQ(fast, slow) << key.key_text << " with " << steps << " steps";
      EXPECT_EQ(fast_left, site.state.shared_steps_left) << key.key_text << " with " << steps;
    }
  }
}

// A linear channel is sampled from its times and values alone; with the note cleared it takes the
// general way. Both must give the same bits at keys, between them, at twin keys and at odd times.
TEST(AnimationSampling, LinearChannelsMatchTheGeneralWay) {
  Site site;
  Animation animation = read_one(R"({"bones": {"b": {
      "rotation": {"-0.5": [1, -2, 3], "0": {"pre": [4, 5, 6], "post": [-0.0, 7, 8]},
                   "0.25": [9, 9, 9], "0.25000": {"pre": [1, 1, 1], "post": [2, 3, 4]},
                   "1": [1e30, -1e30, 0.1]},
      "position": {"-inf": [1, 2, 3], "0.5": [4, 5, 6], "inf": [7, 8, 9]},
      "scale": {"0.75": {"pre": [0, 0, 0], "post": [-0.0, 2, 3]}}}}})",
                                 site.names);
  ASSERT_EQ(animation.bones.size(), 1u);
  for (const ChannelKeys& keys : animation.bones[0].keys) ASSERT_TRUE(keys.linear);
  Animation general = animation;
  for (ChannelKeys& keys : general.bones[0].keys) keys.linear = false;
  const std::optional<std::uint32_t> map[] = {0};
  for (const float t : {-kInf, -1.0f, -0.5f, -0.25f, -0.0f, 0.0f, 0.1f, 0.25f, 0.3f, 0.5f, 0.75f,
                        0.99f, 1.0f, 2.0f, kInf, kNaN}) {
    for (const float weight : {1.0f, 0.4f}) {
      PoseAccumulator fast;
      PoseAccumulator slow;
      EXPECT_EQ(sample_bone_channels({animation.bones, map, t, weight}, site.state, {}, {&fast, 1}),
                0u);
      EXPECT_EQ(sample_bone_channels({general.bones, map, t, weight}, site.state, {}, {&slow, 1}),
                0u);
      EXPECT_EQ(std::memcmp(&fast, &slow, sizeof fast), 0) << "at " << t << " weight " << weight;
    }
  }
}

// Components that are lone constants are taken from the laid-out keys and not run. Running every
// component instead (the laid-out notes cleared) must give the same poses, failures, steps left
// and variables, with budgets that run out anywhere along the channel.
TEST(AnimationSampling, ConstantComponentsMatchRunningEveryComponent) {
  Site site;
  site.set_query("a", 1.5);
  Animation animation = read_one(R"({"bones": {"b": {
      "rotation": {"0": [1, "q.a", -0.0], "1": ["v.n = v.n + 1; return v.n;", 2, "q.a * 2"],
                   "2": {"pre": [0, 0, "q.a + 1"], "post": ["q.a", "q.a", 3],
                         "lerp_mode": "catmullrom"}, "3": [5, "q.a - 4", 6]}}}})",
                                 site.names);
  const ChannelKeys& laid_out = animation.bones[0].keys[0];
  ASSERT_EQ(laid_out.forms[0].pre_runs, 0b010);
  ASSERT_EQ(laid_out.forms[2].pre_runs, 0b100);
  Animation every = animation;
  for (KeyForm& form : every.bones[0].keys[0].forms) {
    form.pre_runs = form.pre_evaluated ? 0b111 : 0;
    form.post_runs = form.post_evaluated ? 0b111 : 0;
  }
  const std::optional<std::uint32_t> map[] = {0};
  for (const float t : {-1.0f, 0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f}) {
    for (std::uint32_t steps = 0; steps <= 16; ++steps) {
      PoseAccumulator pose[2];
      std::uint64_t failures[2];
      std::uint32_t left[2];
      std::array<float, 8> variables[2];
      const Animation* forms[2] = {&animation, &every};
      for (std::size_t f = 0; f < 2; ++f) {
        site.variables = {};
        site.state.shared_steps_left = steps;
        failures[f] =
            sample_bone_channels({forms[f]->bones, map, t, 1.0f}, site.state, {}, {&pose[f], 1});
        left[f] = site.state.shared_steps_left;
        variables[f] = site.variables;
      }
      const std::string at = "at " + std::to_string(t) + " with " + std::to_string(steps);
      EXPECT_EQ(std::memcmp(&pose[0], &pose[1], sizeof pose[0]), 0) << at;
      EXPECT_EQ(failures[0], failures[1]) << at;
      EXPECT_EQ(left[0], left[1]) << at;
      EXPECT_EQ(variables[0], variables[1]) << at;
    }
  }
}

TEST(AnimationSampling, SampleTimes) {
  const struct {
    LoopMode loop;
    float length;
    float running;
    AnimationDelays delays;
    std::optional<float> time;
  } cases[] = {
      {LoopMode::kOnce, 2.0f, 1.0f, {0.5f, 0.0f}, 0.5f},
      {LoopMode::kOnce, 2.0f, 0.25f, {0.5f, 0.0f}, std::nullopt},
      {LoopMode::kOnce, 2.0f, 5.0f, {0.0f, 0.0f}, 2.0f},
      {LoopMode::kHoldOnLastFrame, 2.0f, kInf, {0.0f, 0.0f}, 2.0f},
      {LoopMode::kOnce, 2.0f, kNaN, {0.0f, 0.0f}, 2.0f},
      {LoopMode::kLoop, 2.0f, 5.0f, {0.0f, 0.0f}, 1.0f},
      // Period 3: the last pose holds through the loop delay.
      {LoopMode::kLoop, 2.0f, 2.5f, {0.0f, 1.0f}, 2.0f},
      {LoopMode::kLoop, 2.0f, 3.5f, {0.0f, 1.0f}, 0.5f},
      {LoopMode::kLoop, 2.0f, 4.0f, {0.5f, -7.0f}, 1.5f},
      {LoopMode::kLoop, 0.0f, 4.0f, {0.0f, 0.0f}, 0.0f},
      {LoopMode::kLoop, 0.0f, 4.0f, {0.0f, 2.0f}, 0.0f},
      {LoopMode::kLoop, 2.0f, kNaN, {0.0f, 0.0f}, 2.0f},
      {LoopMode::kLoop, 2.0f, 3.0f, {0.0f, kNaN}, 1.0f},
  };
  for (const auto& c : cases) {
    Animation animation;
    animation.loop = c.loop;
    animation.animation_length = c.length;
    EXPECT_EQ(animation_sample_time(animation, c.running, c.delays), c.time)
        << static_cast<int>(c.loop) << " " << c.running;
  }
}

class DelayCacheTest : public ::testing::Test {
 protected:
  DelayCacheTest()
      : animation_(read_one(
            R"j({"start_delay": "math.random(0, 1)", "loop_delay": "v.n = v.n + 1; return v.n;"})j",
            site_.names)) {
    site_.state.seed_word1 = 77;
    site_.state.seed_word2 = 5;
  }

  AnimationDelays delays(std::size_t index, double start, std::span<float> cache) {
    site_.state.shared_steps_left = kMolangStepsPerCall;
    const AnimationDelays result = animation_delays(animation_, index, site_.state, start, cache);
    EXPECT_EQ(site_.state.seed_word2, 5u);  // the caller's seed word is put back
    return result;
  }
  float evaluations() const { return site_.variables[0]; }  // v.n counts loop delay runs

  Site site_;
  Animation animation_;
};

TEST_F(DelayCacheTest, AnInstanceKeepsItsRandomDelay) {
  std::array<float, 10> cache{};
  const AnimationDelays first = delays(3, 100.0, cache);
  EXPECT_EQ(evaluations(), 1.0f);
  EXPECT_EQ(first.loop_delay, 1.0f);
  EXPECT_GE(first.start_delay, 0.0f);
  EXPECT_LT(first.start_delay, 1.0f);
  EXPECT_EQ((std::array<float, 5>{cache[0], cache[1], cache[2], cache[3], cache[4]}),
            (std::array<float, 5>{100.0f, 0.0f, 4.0f, first.start_delay, 1.0f}));

  const AnimationDelays again = delays(3, 100.0009, cache);
  EXPECT_EQ(again.start_delay, first.start_delay);
  EXPECT_EQ(again.loop_delay, 1.0f);
  EXPECT_EQ(evaluations(), 1.0f);  // answered from the cache

  // Two milliseconds off is another instance, although its seed (1/20 s buckets) is the same.
  std::array<float, 5> other{};
  delays(3, 100.0009, other);
  EXPECT_EQ(delays(3, 100.002, other).start_delay, first.start_delay);
  EXPECT_EQ(evaluations(), 3.0f);
  site_.variables[0] = 1.0f;

  // A second later it is another instance: drawn again into the free entry.
  const AnimationDelays later = delays(3, 101.0, cache);
  EXPECT_NE(later.start_delay, first.start_delay);
  EXPECT_EQ(later.loop_delay, 2.0f);
  EXPECT_EQ(cache[7], 4.0f);

  // Without a cache every call evaluates, and the draw depends only on the start time's bucket.
  const AnimationDelays uncached = delays(3, 100.01, {});
  EXPECT_EQ(uncached.start_delay, first.start_delay);
  EXPECT_EQ(evaluations(), 3.0f);
}

TEST_F(DelayCacheTest, AMissReplacesAnEmptyEntryElseTheOldest) {
  std::array<float, 12> cache{};  // two entries and an ignored remainder
  cache[10] = 99.0f;
  delays(0, 5.0, cache);
  delays(0, 3.0, cache);
  EXPECT_EQ(cache[0], 5.0f);
  EXPECT_EQ(cache[5], 3.0f);
  delays(1, 4.0, cache);  // replaces the entry of start time 3
  EXPECT_EQ(cache[5], 4.0f);
  EXPECT_EQ(cache[7], 2.0f);
  delays(1, 3.0, cache);  // another key: a miss, replacing start time 4
  EXPECT_EQ(cache[5], 3.0f);
  EXPECT_EQ(cache[10], 99.0f);
  EXPECT_EQ(evaluations(), 4.0f);

  // The start time keeps its double precision in two parts.
  const double precise = 1234567.123456;
  delays(2, precise, cache);
  EXPECT_NE(static_cast<double>(cache[5]), precise);
  EXPECT_NEAR(cache[5] + static_cast<double>(cache[6]), precise, 1e-9);
  // A cached pair is returned as stored.
  cache[8] = 42.0f;
  EXPECT_EQ(delays(2, precise, cache).start_delay, 42.0f);
}

TEST(AnimationDelays, AnAbortedDelayIsZero) {
  Site site;
  const Animation animation =
      read_one(R"({"start_delay": "1 + 2 + 3", "loop_delay": 4})", site.names);
  site.state.shared_steps_left = 2;
  const AnimationDelays delays = animation_delays(animation, 0, site.state, 0.0, {});
  EXPECT_EQ(delays.start_delay, 0.0f);
  EXPECT_EQ(delays.loop_delay, 4.0f);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
