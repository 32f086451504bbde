#include "animation/sampling_plan.hpp"

#include <algorithm>

namespace brisklume {

namespace {

constexpr std::array<BoneChannel, kBoneChannelCount> kChannels = {
    BoneChannel::kRotation, BoneChannel::kPosition, BoneChannel::kScale};

// The lowest index that appears more than once among the mapped poses.
std::uint64_t first_shared_pose(std::span<const std::optional<std::uint32_t>> map) {
  std::vector<std::uint32_t> poses;
  for (const std::optional<std::uint32_t>& pose : map) {
    if (pose) poses.push_back(*pose);
  }
  std::sort(poses.begin(), poses.end());
  const auto shared = std::adjacent_find(poses.begin(), poses.end());
  return shared == poses.end() ? std::numeric_limits<std::uint64_t>::max() : *shared;
}

}  // namespace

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
