// Sampling plans: which channels a plan lists and how, when it may stand for the bone map, and
// that sampling through it gives the bits, failures, steps and variables of sampling bone by bone.
#include "animation/sampling_plan.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "animation/animation_sampling.hpp"
#include "animation_test_support.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::read_one;
using testing::Site;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(SamplingPlan, ListsTheMappedChannelsWithKeysLinearOnesApart) {
  Site site;
  const Animation animation = read_one(R"j({"bones": {
      "a": {"rotation": {"0": [1, 2, 3], "1": [4, 5, 6]}, "position": [0, "math.sin(3)", 0]},
      "b": {"scale": [2, 2, 2]},
      "c": {"rotation": {"0": {"post": [1, 1, 1], "lerp_mode": "step"}, "1": [2, 2, 2]}},
      "d": {"rotation": [9, 9, 9]},
      "e": {"rotation": [9, 9, 9]}}})j",
                                       site.names);
  ASSERT_EQ(animation.bones.size(), 5u);
  const std::optional<std::uint32_t> map[] = {0, 2, 1, std::nullopt};
  const SamplingPlan plan = plan_sampling(animation.bones, map);

  // Bone, pose and channel of each entry.
  using Entry = std::tuple<std::size_t, std::uint32_t, BoneChannel>;
  const auto entries = [](const auto& list) {
    std::vector<Entry> out;
    for (const auto& planned : list) out.emplace_back(planned.bone, planned.pose, planned.channel);
    return out;
  };
  EXPECT_EQ(entries(plan.linear),
            (std::vector<Entry>{{0, 0, BoneChannel::kRotation}, {1, 2, BoneChannel::kScale}}));
  EXPECT_EQ(entries(plan.general),
            (std::vector<Entry>{{0, 0, BoneChannel::kPosition}, {2, 1, BoneChannel::kRotation}}));
  ASSERT_FALSE(plan.linear.empty());
  const ChannelKeys& rotation = animation.bones[0].keys[0];
  EXPECT_EQ(plan.linear[0].times, rotation.times.data());
  EXPECT_EQ(plan.linear[0].values, rotation.values.data());
  EXPECT_EQ(plan.linear[0].count, 2u);
  EXPECT_EQ(plan.first_shared_pose, kNoSharedPose);
}

TEST(SamplingPlan, DrivesEachPoseOnceUpToTheFirstSharedPose) {
  Site site;
  const Animation animation = read_one(
      R"({"bones": {"a": {"rotation": [1, 1, 1]}, "b": {"rotation": [1, 1, 1]},
                    "c": {"rotation": [1, 1, 1]}, "d": {"rotation": [1, 1, 1]}}})",
      site.names);
  using Map = std::vector<std::optional<std::uint32_t>>;
  struct Case {
    Map map;
    std::uint64_t first_shared;
    std::size_t pose_count;
    bool once;
  };
  const Case cases[] = {
      {{0, 1, 2, 3}, kNoSharedPose, 4, true},
      {{0, 1, 2, 3}, kNoSharedPose, 64, true},
      {{0, 1, 2, 3}, kNoSharedPose, 65, false},  // too many poses to check
      {{0, 1, 1, 3}, 1, 1, true},                // the shared pose is not among the first one
      {{0, 1, 1, 3}, 1, 2, false},
      {{5, std::nullopt, 5, 0}, 5, 5, true},
      {{5, std::nullopt, 5, 0}, 5, 6, false},
      {{std::nullopt, 7, std::nullopt, 7}, 7, 8, false},
      {{2, 4, 4, 2}, 2, 3, false},
      {{0, 1, 2, 3, 0}, 0, 4, false},  // map entries past the bones count too
  };
  for (const Case& c : cases) {
    const SamplingPlan plan = plan_sampling(animation.bones, c.map);
    EXPECT_EQ(plan.first_shared_pose, c.first_shared) << ::testing::PrintToString(c.map);
    EXPECT_EQ(plan.drives_each_pose_once(c.pose_count), c.once)
        << ::testing::PrintToString(c.map) << " over " << c.pose_count << " poses";
  }
}

// Sampling through the plan against sampling bone by bone, from the same start: poses, failure
// counts, failed bits, steps left and variables must match in every bit, with budgets that run
// out anywhere along the animation and with bits set before the call. The bones' Molang shares a
// variable, so running it out of order would show.
TEST(SamplingPlan, SamplingThroughThePlanMatchesSamplingBoneByBone) {
  Site site;
  const Animation animation = read_one(R"j({"bones": {
      "a": {"rotation": {"-1": [1, 2, 3], "0": {"pre": [4, 5, 6], "post": [-0.0, 7, 8]},
                         "0.25": [9, 9, 9], "0.25000": [1, 2, 4], "1": [1e30, -1e30, 0.1]},
            "position": [0, "v.n = v.n + 1; return v.n * 2;", 0],
            "scale": {"0": [1, 1, 1], "0.5": [2, 0.5, -1]}},
      "b": {"rotation": {"0": {"post": [1, 2, 3], "lerp_mode": "catmullrom"},
                         "0.5": {"post": [5, 0, -3], "lerp_mode": "catmullrom"},
                         "1": [0, 0, 0], "1.5": [7, 7, 7]},
            "position": {"0": {"post": [0, 1, 0], "lerp_mode": "step"}, "0.5": [3, 3, 3]}},
      "c": {"rotation": {"0": ["v.n * 10", 0, "q.anim_time"], "1": [1, 1, 1]},
            "scale": {"nan": [3, 3, 3], "0.5": [2, 2, 2], "0.75": [1, 1, 1]}},
      "d": {"position": {"0": {"post": [0, 0, 0], "lerp_mode": "bezier",
                               "bezier_right_time": [0.1, 0.1, 0.1],
                               "bezier_right_value": [1, 1, 1]},
                         "1": {"pre": [4, 4, 4], "lerp_mode": "bezier",
                               "bezier_left_time": [-0.1, -0.1, -0.1],
                               "bezier_left_value": [-1, -1, -1]}}},
      "e": {"rotation": {"0": [1, 1, 1], "1": [2, 2, 2]}, "position": ["v.n", 0, 0]},
      "f": {"rotation": [5, 5, 5]}}})j",
                                       site.names);
  ASSERT_EQ(animation.bones.size(), 6u);
  // Bone f is sent past the poses, and every other bone to a pose of its own.
  const std::optional<std::uint32_t> map[] = {3, 0, 4, std::nullopt, 1, 9};
  const SamplingPlan plan = plan_sampling(animation.bones, map);
  ASSERT_TRUE(plan.drives_each_pose_once(5));

  PoseAccumulator start;
  start.rotation = {0.5f, -2.0f, 3.0f};
  start.position = {1.0f, 0.0f, -1.0f};
  start.scale = {2.0f, 0.5f, 1.0f};
  struct Outcome {
    std::array<PoseAccumulator, 5> poses;
    std::array<std::uint32_t, 2> words;
    std::uint64_t failures = 0;
    std::uint32_t steps_left = 0;
    std::array<float, 8> variables{};
  };
  const auto run = [&](bool planned, float t, float weight, std::uint32_t steps,
                       std::uint32_t preset) {
    Outcome outcome;
    outcome.poses.fill(start);
    outcome.words = {preset, 0};
    site.variables = {};
    site.state.shared_steps_left = steps;
    const BoneSampling sampling{animation.bones, map, t, weight};
    const FailedChannelBits failed{outcome.words, 5};
    outcome.failures = planned
                           ? add_planned_channels(plan, sampling, site.state, failed, outcome.poses)
                           : add_bone_channels(sampling, site.state, failed, outcome.poses);
    outcome.steps_left = site.state.shared_steps_left;
    outcome.variables = site.variables;
    return outcome;
  };
  std::size_t compared = 0;
  std::size_t with_failures = 0;
  for (const float t : {-kInf, -1.0f, -0.0f, 0.0f, 0.1f, 0.25f, 0.3f, 0.5f, 0.6f, 0.75f, 1.0f, 1.2f,
                        1.5f, 4.0f, kInf, kNaN}) {
    for (const float weight : {1.0f, 0.3f}) {
      for (std::uint32_t steps = 0; steps <= 40; steps += 3) {
        // Bone a's rotation (bit 5) and bone c's scale (bit 5 + 8) set before, or nothing.
        for (const std::uint32_t preset : {0u, (1u << 5) | (1u << 13)}) {
          const Outcome bone_by_bone = run(false, t, weight, steps, preset);
          const Outcome through_plan = run(true, t, weight, steps, preset);
          const std::string where = "at " + std::to_string(t) + " weight " +
                                    std::to_string(weight) + " steps " + std::to_string(steps) +
                                    " preset " + std::to_string(preset);
          EXPECT_EQ(std::memcmp(bone_by_bone.poses.data(), through_plan.poses.data(),
                                sizeof bone_by_bone.poses),
                    0)
              << where;
          EXPECT_EQ(bone_by_bone.words, through_plan.words) << where;
          EXPECT_EQ(bone_by_bone.failures, through_plan.failures) << where;
          EXPECT_EQ(bone_by_bone.steps_left, through_plan.steps_left) << where;
          EXPECT_EQ(std::memcmp(bone_by_bone.variables.data(), through_plan.variables.data(),
                                sizeof bone_by_bone.variables),
                    0)
              << where;
          ++compared;
          with_failures += bone_by_bone.failures > 0 ? 1 : 0;
        }
      }
    }
  }
  // The budgets reach both sides: some runs fail, some do not.
  EXPECT_GT(with_failures, 0u);
  EXPECT_LT(with_failures, compared);
}

// Linear channels keyed at the same times, in every bit, share one group: one search serves them
// all. Times that only compare equal (0 and -0) or lists that differ by a key stay apart, and
// sampling through the groups gives the bits of sampling bone by bone at times before, between,
// on and after the keys, with weights and failed bits set before.
TEST(SamplingPlan, GroupsLinearChannelsKeyedAtTheSameTimes) {
  Site site;
  const Animation animation = read_one(R"j({"bones": {
      "a": {"rotation": {"0": [1, 2, 3], "0.5": [4, 5, 6], "1": [-1, 0, 1]},
            "scale": {"0": [1, 1, 1], "0.5": [2, 0.5, -1], "1": [1e30, 1, 0]}},
      "b": {"rotation": {"-0.0": [1, 1, 1], "0.5": [2, 2, 2], "1": [3, 3, 3]},
            "position": {"0": [0, 1, 0], "0.5": [1, -1, 2], "1": [0, 0, 0]}},
      "c": {"position": {"0": [5, 5, 5], "0.5": [6, 6, 6]}},
      "d": {"rotation": {"0": {"pre": [9, 9, 9], "post": [-0.0, 0, 0]},
                         "0.5": [7, 8, 9], "1": {"pre": [0, 1, 0], "post": [2, 2, 2]}},
            "scale": [2, 3, 4]},
      "e": {"scale": [0.5, 0.5, 0.5]}}})j",
                                       site.names);
  ASSERT_EQ(animation.bones.size(), 5u);
  const std::optional<std::uint32_t> map[] = {0, 1, 2, 3, 4};
  const SamplingPlan plan = plan_sampling(animation.bones, map);
  ASSERT_TRUE(plan.drives_each_pose_once(5));

  // Per group its channels as (bone, channel), in the plan's order.
  using Entry = std::pair<std::size_t, BoneChannel>;
  std::vector<std::vector<Entry>> groups;
  for (const PlannedKeyTimes& group : plan.linear_groups) {
    std::vector<Entry>& entries = groups.emplace_back();
    for (std::size_t c = group.begin; c < group.end; ++c) {
      entries.emplace_back(plan.linear[c].bone, plan.linear[c].channel);
    }
  }
  const std::vector<std::vector<Entry>> expected = {
      {{0, BoneChannel::kRotation},
       {0, BoneChannel::kScale},
       {1, BoneChannel::kPosition},
       {3, BoneChannel::kRotation}},
      {{1, BoneChannel::kRotation}},
      {{2, BoneChannel::kPosition}},
      {{3, BoneChannel::kScale}, {4, BoneChannel::kScale}},
  };
  EXPECT_EQ(groups, expected);

  for (const float t : {-kInf, -0.0f, 0.0f, 0.2f, 0.5f, 0.7f, 1.0f, 3.0f, kInf, kNaN}) {
    for (const float weight : {1.0f, 0.25f}) {
      // Nothing set before, or bone a's scale (bit 2) and bone d's rotation (bit 9).
      for (const std::uint32_t preset : {0u, (1u << 2) | (1u << 9)}) {
        std::array<std::array<PoseAccumulator, 5>, 2> poses{};
        std::array<std::array<std::uint32_t, 1>, 2> words{};
        for (std::size_t side = 0; side < 2; ++side) {
          words[side] = {preset};
          const BoneSampling sampling{animation.bones, map, t, weight};
          const FailedChannelBits failed{words[side], 0};
          if (side == 0) {
            add_bone_channels(sampling, site.state, failed, poses[side]);
          } else {
            add_planned_channels(plan, sampling, site.state, failed, poses[side]);
          }
        }
        EXPECT_EQ(std::memcmp(poses[0].data(), poses[1].data(), sizeof poses[0]), 0)
            << "at " << t << " weight " << weight << " preset " << preset;
        EXPECT_EQ(words[0], words[1]);
      }
    }
  }
}

// A channel of one keyframe takes its pre value up to the key's time and at a time that is not a
// number, its post value after; the plan notes the keyframe so that no search is needed. Keys at
// a time that is not a number, pre and post values that differ, Molang that writes a variable
// and budgets that run out give the bits, steps and variables of sampling bone by bone.
TEST(SamplingPlan, SamplesChannelsOfOneKeyframeWithoutSearching) {
  Site site;
  const Animation animation = read_one(R"j({"bones": {
      "a": {"position": {"0.5": {"pre": [1, "v.n = v.n + 1; return v.n;", 2],
                                 "post": ["v.n * 3", 4, 5]}}},
      "b": {"rotation": {"nan": {"pre": [1, 2, 3], "post": [4, 5, 6]}},
            "scale": {"nan": ["v.n + 2", 1, 1]}},
      "c": {"rotation": {"0": ["v.n", 0, 0], "1": [1, 1, 1]}},
      "d": {"scale": {"-1": {"pre": ["math.sin(v.n * 10)", 1, 1], "post": [2, 2, 2]}}}}})j",
                                       site.names);
  ASSERT_EQ(animation.bones.size(), 4u);
  const std::optional<std::uint32_t> map[] = {0, 1, 2, 3};
  const SamplingPlan plan = plan_sampling(animation.bones, map);
  ASSERT_TRUE(plan.drives_each_pose_once(4));
  std::vector<std::pair<std::size_t, bool>> one_key;  // bone, and whether one keyframe is noted
  for (const PlannedChannel& planned : plan.general) {
    one_key.emplace_back(planned.bone, planned.one_key != nullptr);
  }
  EXPECT_EQ(one_key, (std::vector<std::pair<std::size_t, bool>>{
                         {0, true}, {1, true}, {1, true}, {2, false}, {3, true}}));

  for (const float t : {-kInf, -1.0f, 0.0f, 0.5f, 0.75f, kInf, kNaN}) {
    for (std::uint32_t steps = 0; steps <= 12; steps += 2) {
      for (const std::uint32_t preset : {0u, 1u << 3}) {  // bone b's rotation set before
        std::array<std::array<PoseAccumulator, 4>, 2> poses{};
        std::array<std::array<std::uint32_t, 1>, 2> words{};
        std::array<std::array<float, 8>, 2> variables{};
        std::array<std::uint64_t, 2> failures{};
        std::array<std::uint32_t, 2> steps_left{};
        for (std::size_t side = 0; side < 2; ++side) {
          words[side] = {preset};
          site.variables = {};
          site.variables[0] = 0.25f;
          site.state.shared_steps_left = steps;
          const BoneSampling sampling{animation.bones, map, t, 0.5f};
          const FailedChannelBits failed{words[side], 0};
          failures[side] =
              side == 0 ? add_bone_channels(sampling, site.state, failed, poses[side])
                        : add_planned_channels(plan, sampling, site.state, failed, poses[side]);
          variables[side] = site.variables;
          steps_left[side] = site.state.shared_steps_left;
        }
        const std::string where = "at " + std::to_string(t) + " steps " + std::to_string(steps) +
                                  " preset " + std::to_string(preset);
        EXPECT_EQ(std::memcmp(poses[0].data(), poses[1].data(), sizeof poses[0]), 0) << where;
        EXPECT_EQ(std::memcmp(variables[0].data(), variables[1].data(), sizeof variables[0]), 0)
            << where;
        EXPECT_EQ(words[0], words[1]) << where;
        EXPECT_EQ(failures[0], failures[1]) << where;
        EXPECT_EQ(steps_left[0], steps_left[1]) << where;
      }
    }
  }
}

// The search for a linear channel's segment, over key counts and twin keys, against a walk over
// the keys: the segment ends at the first key after t.
TEST(SamplingPlan, LinearChannelsFindTheirSegmentAtEveryKeyCount) {
  const std::vector<float> all_times = {0.0f, 0.1f, 0.1f, 0.3f, 0.5f, 0.5f, 0.5f, 0.8f,
                                        1.0f, 1.2f, 1.2f, 1.5f, 1.7f, 2.0f, 2.0f, 2.1f};
  for (std::size_t count = 1; count <= all_times.size(); ++count) {
    Site site;
    std::string keys;
    std::size_t twins = 0;  // earlier keys at the same time: their texts differ by trailing zeros
    for (std::size_t k = 0; k < count; ++k) {
      twins = k > 0 && all_times[k] == all_times[k - 1] ? twins + 1 : 0;
      const std::string v = std::to_string(k + 1);
      keys += (k > 0 ? "," : "") + std::string("\"") + std::to_string(all_times[k]) +
              std::string(twins, '0') + R"(": {"pre": [)" + v + ",0,0], \"post\": [-" + v +
              ",0,0]}";
    }
    const Animation animation =
        read_one(R"({"bones": {"b": {"rotation": {)" + keys + "}}}}", site.names);
    ASSERT_EQ(animation.bones.size(), 1u);
    ASSERT_TRUE(animation.bones[0].keys[0].linear);
    const std::optional<std::uint32_t> map[] = {0};
    const SamplingPlan plan = plan_sampling(animation.bones, map);
    ASSERT_EQ(plan.linear.size(), 1u);
    // The same keys the general way, which searches them apart from the linear shortcut.
    Animation general = animation;
    general.bones[0].keys[0].linear = false;
    for (float t = -0.05f; t < 2.2f; t += 0.05f) {
      for (const float at : {t, all_times[static_cast<std::size_t>(t * 20.0f) % count]}) {
        std::size_t after = 0;  // keys at or before the time
        while (after < count && all_times[after] <= at) ++after;
        float expected = 0.0f;
        if (!(at > all_times[0])) {
          expected = 1.0f;
        } else if (after == count) {
          expected = -static_cast<float>(count);
        } else {
          const float from = -static_cast<float>(after);
          const float to = static_cast<float>(after + 1);
          const float span = all_times[after] - all_times[after - 1];
          expected = from + (to - from) * (span > 0.0f ? (at - all_times[after - 1]) / span : 0.0f);
        }
        std::array<PoseAccumulator, 1> poses{};
        add_planned_channels(plan, {animation.bones, map, at, 1.0f}, site.state, {}, poses);
        EXPECT_EQ(poses[0].rotation[0], expected) << count << " keys at " << at;
        poses = {};
        add_bone_channels({animation.bones, map, at, 1.0f}, site.state, {}, poses);
        EXPECT_EQ(poses[0].rotation[0], expected) << count << " keys at " << at;
        poses = {};
        add_bone_channels({general.bones, map, at, 1.0f}, site.state, {}, poses);
        EXPECT_EQ(poses[0].rotation[0], expected) << count << " keys the general way at " << at;
      }
    }
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
