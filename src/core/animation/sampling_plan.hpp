#pragma once
// An animation's channels as one bone map sends them to poses, worked out once rather than on
// every sampling: only the channels that have keys and a pose, with the linear ones (constant
// keys, linear segments, nothing to run) apart in a flat list. Sampling with a plan
// (add_planned_channels in animation_sampling.hpp) walks these lists instead of every bone's three
// channels.
//
// Bones of an animation are mostly keyed at the same moments. Linear channels whose key times are
// equal in every bit form one group, and a sampling finds where its time falls among the group's
// keys (a search and a divide) once for all of them: each channel then only mixes its own two
// values. The plan keeps a copy of the keys for this (SamplingPlan::linear_keys), each group's
// times followed by its channels' values, every value as four floats (x, y, z, 0) so that it
// loads as one group of four.
//
//   SamplingPlan plan = plan_sampling(animation.bones, bone_map);   // once, beside the bone map
//   if (plan.drives_each_pose_once(poses.size())) {
//     add_planned_channels(plan, {animation.bones, bone_map, t, weight}, state, failed, poses);
//   }
//
// The plan points into the animation's laid-out keys: it lives no longer than the animation, and
// is made again whenever the animation or the bone map changes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "animation/animation.hpp"

namespace brisklume {

// A linear channel (ChannelKeys::linear): its times and values as laid out, and where the plan's
// copy of its values starts.
struct PlannedLinearChannel {
  const float* times = nullptr;
  const std::array<float, 3>* values = nullptr;  // two per key, pre then post
  std::size_t count = 0;                         // keys, at least 1
  std::size_t bone = 0;                          // in the animation's bones, for its failed bit
  std::uint32_t pose = 0;                        // in the caller's poses
  BoneChannel channel = BoneChannel::kRotation;
  // The first of the 8 * count floats of its values in SamplingPlan::linear_keys: per key its
  // pre then its post value, each as x, y, z, 0.
  std::size_t copied_values = 0;
};

// Linear channels keyed at the same times: the entries [begin, end) of SamplingPlan::linear.
struct PlannedKeyTimes {
  std::size_t copied_times = 0;  // the first of the `count` times in SamplingPlan::linear_keys
  std::size_t count = 0;         // keys, at least 1
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Any other channel with keys: sampled through its bone's keys and keyframes.
struct PlannedChannel {
  std::size_t bone = 0;
  std::uint32_t pose = 0;
  BoneChannel channel = BoneChannel::kRotation;
  // Of a channel with one keyframe (often a value that runs Molang), the keyframe and its laid-out
  // keys: which of its values a time takes needs no search. Null for channels of more keyframes.
  const Keyframe* one_key = nullptr;
  const ChannelKeys* one_key_layout = nullptr;
};

// Pose lists longer than this count as shared: the check keeps one bit per pose.
inline constexpr std::size_t kMostCheckedPoses = 64;
inline constexpr std::uint64_t kNoSharedPose = std::numeric_limits<std::uint64_t>::max();

// The lowest pose index below kMostCheckedPoses that two entries of `bone_map` share;
// kNoSharedPose when no two do. Allocates nothing.
std::uint64_t first_shared_pose(std::span<const std::optional<std::uint32_t>> bone_map);

// Whether a map whose first shared pose is `first_shared` drives each of the first `pose_count`
// poses at most once (more than kMostCheckedPoses poses count as shared).
inline bool drives_each_pose_once(std::uint64_t first_shared, std::size_t pose_count) {
  return pose_count <= kMostCheckedPoses && first_shared >= pose_count;
}

struct SamplingPlan {
  // Grouped by key times, the groups in the order of their first channel; within a group bone
  // order, then rotation, position, scale within a bone.
  std::vector<PlannedLinearChannel> linear;
  // The groups of `linear`, in its order.
  std::vector<PlannedKeyTimes> linear_groups;
  // The copies of the groups' times and the channels' values.
  std::vector<float> linear_keys;
  // Bone order, then channel order: the Molang of these channels runs in this order.
  std::vector<PlannedChannel> general;
  // first_shared_pose of the plan's bone map.
  std::uint64_t first_shared_pose = kNoSharedPose;

  // Whether no two bones of the map drive one of the first `pose_count` poses. Only then may a
  // plan's channels be added in its own order: each value of a pose then takes at most one
  // channel.
  bool drives_each_pose_once(std::size_t pose_count) const {
    return brisklume::drives_each_pose_once(first_shared_pose, pose_count);
  }
};

// The plan of sampling `bones` through `bone_map` (bones beyond the map and bones without a pose
// are left out, as sampling leaves them out). Allocates; call it where the bone map is made.
SamplingPlan plan_sampling(std::span<const BoneChannels> bones,
                           std::span<const std::optional<std::uint32_t>> bone_map);

}  // namespace brisklume
