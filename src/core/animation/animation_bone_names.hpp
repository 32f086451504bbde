#pragma once
// An animation's bone channel names as the model module reads them, so that map_channel_bones
// (model/rig_bones.hpp) can bind the animation to a model's bones:
//
//   std::vector<std::optional<std::uint32_t>> bone_map =
//       map_channel_bones(AnimationBoneNames(animation), model.bones);
//   sample_bone_channels({animation.bones, bone_map, time, weight}, ...);
#include <cstddef>
#include <string_view>

#include "animation/animation.hpp"
#include "model/rig_bones.hpp"

namespace brisklume {

// Refers to the animation, which must outlive it.
class AnimationBoneNames final : public BoneChannelNames {
 public:
  explicit AnimationBoneNames(const Animation& animation) : animation_(animation) {}

  std::size_t bone_channel_count() const override { return animation_.bones.size(); }
  std::string_view bone_channel_name(std::size_t index) const override {
    return animation_.bones.at(index).name;
  }

 private:
  const Animation& animation_;
};

}  // namespace brisklume
