#pragma once
// Bone names of the player rig, and the binding of an animation's bone channels to a model's
// bones: an exact name first, the rig name of the channel second.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "model/geometry_model.hpp"

namespace brisklume {

// The rig bone name of `name`: underscores are dropped and letter case ignored, so "Right_ARM"
// gives "rightArm" and "helmet" gives "hat". None for every other name ("hat" and "jacket"
// included). The result is one of "root", "head", "body", "hat", "leftArm", "leftLeg",
// "rightArm" and "rightLeg".
std::optional<std::string_view> rig_bone_name(std::string_view name);

// The bone names of one animation's per-bone channel entries, in channel order. The animation
// module implements it for its animations; the model module only reads names through it.
class BoneChannelNames {
 public:
  virtual std::size_t bone_channel_count() const = 0;
  // The bone name of channel entry `index` (below bone_channel_count()).
  virtual std::string_view bone_channel_name(std::size_t index) const = 0;

 protected:
  ~BoneChannelNames() = default;
};

// For each channel entry, in order: the first bone (in model order) named exactly like the
// entry, else the first bone named like the entry's rig bone name, else none.
std::vector<std::optional<std::uint32_t>> map_channel_bones(const BoneChannelNames& channels,
                                                            std::span<const ModelBone> bones);

}  // namespace brisklume
