/*
 * Checks how animation channels become a sorted list of unique numbers. The expected values follow
 * 3 * (first bone of the source + bone) + channel, where rotation is 0, position 1 and scale 2.
 * The first test gives the bone mappings by hand, the second derives them from two real models.
 */
#include "asset/part_bones.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/asset/bone_channel_fixtures.hpp"
#include "model/builtin_models.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::animation_of;
using testing::model_of;

// With first bone 2, "b" maps to bone 0 and its scale gives 3 * 2 + 2 = 8. "a" maps to bone 1, so
// rotation gives 9 and position 10; the rotation occurs in two animations but is listed once. "z"
// has no bone and adds nothing.
TEST(CollectPartBones, SortsAndMergesChannelsOfAllAnimations) {
  const Animation animations[] = {animation_of({{"a", "r"}, {"b", "s"}}),
                                  animation_of({{"a", "rp"}}), animation_of({{"z", "rps"}})};
  const std::vector<AnimationBoneMapping> mappings = {{1, 0}, {1}, {std::nullopt}};
  const BoneMappingSource sources[] = {{mappings, 2}};
  EXPECT_EQ(collect_part_bones(animations, sources), (std::vector<std::uint32_t>{6 + 2, 9, 10}));
  // A mapping list shorter than the animations covers only its own.
  const std::vector<AnimationBoneMapping> first_only = {{0, 1}};
  const BoneMappingSource short_source[] = {{first_only, 0}};
  EXPECT_EQ(collect_part_bones(animations, short_source), (std::vector<std::uint32_t>{0, 5}));
}

TEST(CollectPartBones, NumbersASecondModelPastTheFirstModelsBones) {
  const GeometryModel wide = baked_player_model(false);
  const GeometryModel emote_model = model_of({"bow", "ribbon"});
  const Animation animations[] = {animation_of({{"head", "r"}, {"ribbon", "rp"}, {"bow", "s"}})};
  const std::uint32_t player_bones = static_cast<std::uint32_t>(wide.bones.size());
  const std::vector<AnimationBoneMapping> on_player = map_animation_bones(animations, wide.bones);
  const std::vector<AnimationBoneMapping> on_emote =
      map_animation_bones(animations, emote_model.bones);
  const BoneMappingSource sources[] = {{on_player, 0}, {on_emote, player_bones}};
  // The player's head index is looked up, not written down, so the expected numbers follow the
  // model's bone order.
  std::uint32_t head = 0;
  while (wide.bones[head].name != "head") ++head;
  EXPECT_EQ(collect_part_bones(animations, sources),
            (std::vector<std::uint32_t>{3 * head, 3 * player_bones + 2, 3 * (player_bones + 1),
                                        3 * (player_bones + 1) + 1}));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
