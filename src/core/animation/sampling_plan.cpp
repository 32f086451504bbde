#include "animation/sampling_plan.hpp"

#include <algorithm>

namespace brisklume {

namespace {

constexpr std::array<BoneChannel, kBoneChannelCount> kChannels = {
    BoneChannel::kRotation, BoneChannel::kPosition, BoneChannel::kScale};

}  // namespace

std::uint64_t first_shared_pose(std::span<const std::optional<std::uint32_t>> bone_map) {
  std::uint64_t driven = 0;
  std::uint64_t first = kNoSharedPose;
  for (const std::optional<std::uint32_t>& pose : bone_map) {
    if (!pose || *pose >= kMostCheckedPoses) continue;
    const std::uint64_t bit = std::uint64_t{1} << *pose;
    if ((driven & bit) != 0) first = std::min<std::uint64_t>(first, *pose);
    driven |= bit;
  }
  return first;
}

SamplingPlan plan_sampling(std::span<const BoneChannels> bones,
                           std::span<const std::optional<std::uint32_t>> bone_map) {
  SamplingPlan plan;
  const std::size_t count = std::min(bones.size(), bone_map.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (!bone_map[i]) continue;
    const std::uint32_t pose = *bone_map[i];
    for (const BoneChannel channel : kChannels) {
      const ChannelKeys& keys = bones[i].keys[static_cast<std::size_t>(channel)];
      if (keys.empty()) continue;
      if (keys.linear) {
        plan.linear.push_back({.times = keys.times.data(),
                               .values = keys.values.data(),
                               .count = keys.times.size(),
                               .bone = i,
                               .pose = pose,
                               .channel = channel});
      } else {
        plan.general.push_back({.bone = i, .pose = pose, .channel = channel});
      }
    }
  }
  plan.first_shared_pose = first_shared_pose(bone_map);
  return plan;
}

}  // namespace brisklume
