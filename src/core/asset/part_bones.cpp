/*
 * Finds which channels of a flat per-bone table a set of animations fills. The first function maps
 * animation bones to model bones, one mapping per animation in the same order; the second pairs
 * them again by that position and returns sorted channel indices without repeats.
 */
#include "asset/part_bones.hpp"

#include <algorithm>
#include <cstddef>

#include "animation/animation_bone_names.hpp"
#include "model/rig_bones.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

constexpr std::uint64_t kEntriesPerBone = 3;

}  // namespace

std::vector<AnimationBoneMapping> map_animation_bones(std::span<const Animation> animations,
                                                      std::span<const ModelBone> bones) {
  std::vector<AnimationBoneMapping> mappings;
  mappings.reserve(animations.size());
  for (const Animation& animation : animations) {
    mappings.push_back(map_channel_bones(AnimationBoneNames(animation), bones));
  }
  return mappings;
}

std::vector<std::uint32_t> collect_part_bones(std::span<const Animation> animations,
                                              std::span<const BoneMappingSource> sources) {
  std::vector<std::uint32_t> indices;
  for (const BoneMappingSource& source : sources) {
    const std::size_t count = std::min(animations.size(), source.mappings.size());
    for (std::size_t a = 0; a < count; ++a) {
      const std::vector<BoneChannels>& bones = animations[a].bones;
      const AnimationBoneMapping& mapping = source.mappings[a];
      for (std::size_t b = 0; b < bones.size() && b < mapping.size(); ++b) {
        if (!mapping[b]) continue;
        // A source with base 10 and a bone mapped to 2 gives first = 3 * 12 = 36, so its channel 1
        // is entry 37. Sums too large stop at the top of the range instead of wrapping round to
        // another bone.
        const std::uint64_t first = saturating_mul<std::uint64_t>(
            kEntriesPerBone, saturating_add<std::uint64_t>(source.base, *mapping[b]));
        for (std::size_t c = 0; c < kBoneChannelCount; ++c) {
          if (bones[b].channel(static_cast<BoneChannel>(c)).empty()) continue;
          indices.push_back(saturate_cast<std::uint32_t>(saturating_add<std::uint64_t>(first, c)));
        }
      }
    }
  }
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  return indices;
}

}  // namespace brisklume
