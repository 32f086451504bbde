#include "scene/rig/rig_cache.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/scene/pose_test_support.hpp"
#include "scene/record/scene_registrations.hpp"
#include "scene/record/scene_slots.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using test::model_of;

constexpr std::nullopt_t none = std::nullopt;

// Slot 0 holds a hat on the player's head, slot 1 the player with an emote's model, slot 2 a
// cosmetic hanging from the player's body and from the hat.
Scene player_scene() {
  Scene scene;
  for (const char* name : {"head", "rightArm", "body", "root", "cape"}) game_part_id(scene, name);
  slot_at(scene, 0).part_model = model_of({{"root"}, {"hat", {}, none, "head"}});
  AssetSlot& player = slot_at(scene, 1);
  player.part_model = model_of({{"body"}, {"head"}, {"cape"}});
  SlotAssetModel emote;
  emote.bones = model_of({{"e0", {}, none, "head"}, {"e1", {}, 0}});
  player.asset_model = std::move(emote);
  auto bundle = std::make_shared<CosmeticBundle>();
  bundle->model = model_of({{"head"}, {"bare"}, {"e1"}});
  bundle->model->bones[0].locators = {{.name = "l0"}, {.name = "l1"}};
  bundle->model->bones[2].locators = {{.name = "l2"}};
  player.asset = InstalledAsset{bundle};
  scene.player_slot = 1;
  slot_at(scene, 2).part_model =
      model_of({{"b0", {}, none, "body"}, {"b1", {}, 0}, {"b2", {}, none, "hat"}});
  return scene;
}

TEST(RigCache, ResolvesEveryNameOnce) {
  Scene scene = player_scene();
  EXPECT_FALSE(rig_cache_current(scene));
  refresh_rig_cache(scene);
  ASSERT_TRUE(rig_cache_current(scene));
  const RigCache& cache = scene.rig_cache;
  using Index = std::optional<std::size_t>;
  // root, body, head, hat, rightArm, leftArm, rightLeg, leftLeg
  EXPECT_EQ(cache.rig_to_part, (std::vector<Index>{3, 2, 0, none, 1, none, none, none}));
  // head, rightArm, body, root, cape
  EXPECT_EQ(cache.part_to_player_bone, (std::vector<Index>{1, none, 0, none, 2}));
  EXPECT_EQ(cache.part_not_limb, (std::vector<std::uint8_t>{0, 0, 1, 1, 1}));
  EXPECT_EQ(cache.body_part, Index{2});
  EXPECT_EQ(cache.head_part, Index{0});

  const BoneRef head{0, 2, SlotBone{1, 1}};
  const BoneRef body{2, 1, SlotBone{1, 0}};
  const BoneRef root{3, 0, SlotBone{0, 0}};
  const BoneRef right_arm{1, 4, none};
  const BoneRef left_arm{none, 5, none};
  ASSERT_TRUE(cache.capsules);
  EXPECT_EQ(*cache.capsules,
            (std::array<BoneRef, kCapsuleBoneCount>{
                head, body, right_arm, left_arm, BoneRef{none, 6, none}, BoneRef{none, 7, none}}));
  EXPECT_EQ(cache.attach,
            (std::array<BoneRef, kAttachSlotCount>{root, body, head, right_arm, left_arm, body,
                                                   head, root, root, body}));

  ASSERT_EQ(cache.slots.size(), 3u);
  // Slot 0 sees no slot below it; slot 2 sees the player's body and slot 0's hat.
  EXPECT_EQ(cache.slots[0].part_bones, (std::vector<BoneRef>{{}, {0, 2, none}}));
  EXPECT_EQ(cache.slots[2].part_bones, (std::vector<BoneRef>{body, {}, {none, 3, SlotBone{0, 1}}}));
  EXPECT_TRUE(cache.slots[2].asset_bones.empty());
  EXPECT_TRUE(cache.slots[2].locators.empty());
  EXPECT_EQ(cache.slots[1].part_bones, (std::vector<BoneRef>{{}, {}, {}}));
  EXPECT_EQ(cache.slots[1].asset_bones, (std::vector<SlotBoneRef>{{0, 2, 1, none}, {}}));
  // One per locator of the bundle's model, naming the bone that holds it.
  const SlotBoneRef on_head{0, 2, 1, none};
  EXPECT_EQ(cache.slots[1].locators,
            (std::vector<SlotBoneRef>{on_head, on_head, {none, none, none, 1}}));
}

TEST(RigCache, OtherRigsHaveNoCapsulesAndResolveAttachBonesInTheirOwnTable) {
  Scene scene = player_scene();
  scene.rig = RigKind::boat;
  refresh_rig_cache(scene);
  const RigCache& cache = scene.rig_cache;
  EXPECT_FALSE(cache.capsules);
  EXPECT_EQ(cache.rig_to_part.size(), rig_bones(RigKind::boat).size());
  EXPECT_EQ(cache.rig_to_part[0], std::optional<std::size_t>{3});
  EXPECT_EQ(cache.attach[0], (BoneRef{3, 0, SlotBone{0, 0}}));     // feet: root
  EXPECT_EQ(cache.attach[2], (BoneRef{0, none, SlotBone{1, 1}}));  // head: no boat row
  scene.rig = RigKind::player;
  refresh_rig_cache(scene);
  EXPECT_TRUE(scene.rig_cache.capsules);
}

TEST(RigCache, WithoutAPlayerModelNoPartMapsToAPlayerBone) {
  for (const std::optional<std::uint32_t> player : {std::optional<std::uint32_t>{}, {0u}, {7u}}) {
    Scene scene = player_scene();
    scene.player_slot = player;
    if (player == 0u) scene.slots[0].part_model.reset();
    refresh_rig_cache(scene);
    EXPECT_EQ(scene.rig_cache.part_to_player_bone,
              (std::vector<std::optional<std::size_t>>(5, none)));
  }
}

// The cache is built, then part 2 is renamed from "body" to "torso" behind its back: only a
// change of the key makes the cache see it.
TEST(RigCache, RebuildsOnlyWhenItsKeyMoves) {
  struct Case {
    const char* what;
    std::function<void(Scene&)> change;
    bool rebuilt;
  };
  const Case cases[] = {
      {"nothing", [](Scene&) {}, false},
      {"layout stamp", [](Scene& s) { ++s.layout_stamp; }, false},
      {"slot settings", [](Scene& s) { s.slots[2].scale = 3.0f; }, false},
      {"rig stamp", [](Scene& s) { ++s.rig_stamp; }, true},
      {"rig", [](Scene& s) { s.rig = RigKind::actor; }, true},
      {"game part count", [](Scene& s) { s.game_parts.push_back({.name = "tail"}); }, true},
      {"slot count", [](Scene& s) { slot_at(s, 5); }, true},
      {"player slot moved", [](Scene& s) { s.player_slot = 2; }, true},
      {"player slot cleared", [](Scene& s) { s.player_slot.reset(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene = player_scene();
    refresh_rig_cache(scene);
    ASSERT_EQ(scene.rig_cache.body_part, std::optional<std::size_t>{2});
    scene.game_parts[2].name = "torso";
    c.change(scene);
    EXPECT_EQ(rig_cache_current(scene), !c.rebuilt);
    refresh_rig_cache(scene);
    EXPECT_TRUE(rig_cache_current(scene));
    EXPECT_EQ(scene.rig_cache.body_part, c.rebuilt ? std::nullopt : std::optional<std::size_t>{2});
  }
  // From the never-built state, a cleared player slot and a fresh scene's key still build.
  Scene fresh;
  refresh_rig_cache(fresh);
  EXPECT_TRUE(rig_cache_current(fresh));
  EXPECT_EQ(fresh.rig_cache.rig_to_part.size(), rig_bones(RigKind::player).size());
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
