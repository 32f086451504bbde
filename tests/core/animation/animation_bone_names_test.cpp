// Binding an animation's bones to a model's bones by name, then sampling through the binding.
#include "animation/animation_bone_names.hpp"

#include <array>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "animation/animation_sampling.hpp"
#include "animation_test_support.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Reads an animation with three channels, pairs them with a three-bone model list, then samples at
// time 0 through the pairing. The map follows the animation's channel order and holds model bone
// indices, so it and the pose array are indexed by different lists and must not be swapped.
TEST(AnimationBoneNames, AnimationsBindToModelBonesByNameOrRigName) {
  MolangNames names;
  const Animation animation = testing::read_one(R"({"bones": {
      "tail": {"rotation": [0, 10, 0]}, "RIGHT_ARM": {"rotation": [5, 0, 0]},
      "wing": {"rotation": [1, 1, 1]}}})",
                                                names);
  std::vector<ModelBone> bones(3);
  bones[0].name = "body";
  bones[1].name = "rightArm";
  bones[2].name = "tail";
  const std::vector<std::optional<std::uint32_t>> bone_map =
      map_channel_bones(AnimationBoneNames(animation), bones);
  // The tail channel finds model bone 2, RIGHT_ARM finds rightArm at 1 despite its spelling, and
  // wing finds nothing.
  EXPECT_EQ(bone_map, (std::vector<std::optional<std::uint32_t>>{2, 1, std::nullopt}));

  MolangScope scope;
  MolangEvalState state{.scope = scope};
  std::array<PoseAccumulator, 3> poses;
  sample_bone_channels({animation.bones, bone_map, 0.0f, 1.0f}, state, {}, poses);
  // No channel maps to body, so its pose keeps the default value.
  EXPECT_EQ(poses[0], PoseAccumulator{});
  EXPECT_EQ(poses[1].rotation, (std::array<float, 3>{5, 0, 0}));
  EXPECT_EQ(poses[2].rotation, (std::array<float, 3>{0, 10, 0}));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
