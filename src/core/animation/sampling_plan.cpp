#include "animation/sampling_plan.hpp"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace brisklume {

namespace {

constexpr std::array<BoneChannel, kBoneChannelCount> kChannels = {
    BoneChannel::kRotation, BoneChannel::kPosition, BoneChannel::kScale};

// The key times of two linear channels compared by count, then byte by byte: equal only when
// equal in every bit, so that one channel's times give every result the other's would.
int compare_times(const PlannedLinearChannel& a, const PlannedLinearChannel& b) {
  if (a.count != b.count) return a.count < b.count ? -1 : 1;
  return std::memcmp(a.times, b.times, a.count * sizeof(float));
}

// Puts the linear channels (in bone order) into the plan grouped by their key times, and copies
// their keys: each group's times, then its channels' values as four floats each.
void group_linear_channels(const std::vector<PlannedLinearChannel>& channels, SamplingPlan& plan) {
  // Sorted by times, stably: within a run of equal times the channels stay in bone order.
  std::vector<std::size_t> order(channels.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return compare_times(channels[a], channels[b]) < 0;
  });
  struct Run {
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  std::vector<Run> runs;
  for (std::size_t begin = 0; begin < order.size();) {
    std::size_t end = begin + 1;
    while (end < order.size() && compare_times(channels[order[begin]], channels[order[end]]) == 0) {
      ++end;
    }
    runs.push_back({begin, end});
    begin = end;
  }
  // Each run starts with its first channel in bone order.
  std::sort(runs.begin(), runs.end(),
            [&](const Run& a, const Run& b) { return order[a.begin] < order[b.begin]; });
  for (const Run& run : runs) {
    const PlannedLinearChannel& first = channels[order[run.begin]];
    PlannedKeyTimes group{
        .copied_times = plan.linear_keys.size(), .count = first.count, .begin = plan.linear.size()};
    plan.linear_keys.insert(plan.linear_keys.end(), first.times, first.times + first.count);
    for (std::size_t k = run.begin; k < run.end; ++k) {
      PlannedLinearChannel planned = channels[order[k]];
      planned.copied_values = plan.linear_keys.size();
      for (std::size_t v = 0; v < 2 * planned.count; ++v) {
        plan.linear_keys.insert(plan.linear_keys.end(), planned.values[v].begin(),
                                planned.values[v].end());
        plan.linear_keys.push_back(0.0f);
      }
      plan.linear.push_back(planned);
    }
    group.end = plan.linear.size();
    plan.linear_groups.push_back(group);
  }
}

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
  std::vector<PlannedLinearChannel> linear;
  const std::size_t count = std::min(bones.size(), bone_map.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (!bone_map[i]) continue;
    const std::uint32_t pose = *bone_map[i];
    for (const BoneChannel channel : kChannels) {
      const ChannelKeys& keys = bones[i].keys[static_cast<std::size_t>(channel)];
      if (keys.empty()) continue;
      if (keys.linear) {
        linear.push_back({.times = keys.times.data(),
                          .values = keys.values.data(),
                          .count = keys.times.size(),
                          .bone = i,
                          .pose = pose,
                          .channel = channel});
      } else {
        const bool one_key = keys.times.size() == 1;
        plan.general.push_back({.bone = i,
                                .pose = pose,
                                .channel = channel,
                                .one_key = one_key ? bones[i].channel(channel).data() : nullptr,
                                .one_key_layout = one_key ? &keys : nullptr});
      }
    }
  }
  group_linear_channels(linear, plan);
  plan.first_shared_pose = first_shared_pose(bone_map);
  return plan;
}

}  // namespace brisklume
