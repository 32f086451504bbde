/*
 * Checks how drive_slots passes poses between scene slots. A slot whose driver_slot names a usable
 * driver takes the poses of that driver's asset model along with its animating and pose_ready
 * flags, while an unusable driver leaves the slot at zero scale. Both tests build a fresh
 * driving_scene, set driver_slot on one slot and run drive_slots over the whole list.
 */
#include "scene/animate/driven_slots.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "core/scene/emote_test_support.hpp"
#include "core/scene/pose_test_support.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

const PoseAccumulator kDriverPose{{0, 45, 0}, {1, 2, 3}, {2, 2, 2}};
const PoseAccumulator kOwnPose{{5, 0, 0}, {0, 0, 0}, {1, 1, 1}};

// Slot 1: the player with the waving emote, whose own model is one bone. Slot 2: one bone.
// Slot 3: two bones. Slot 0: the player without an emote.
Scene driving_scene() {
  Scene scene = test::player_emote_scene(test::waving_emote());
  install_part(scene, 0, baked_player_model(false), 1, 1, 0.2f);
  install_part(scene, 2, test::model_of({{"halo"}}), 0, 1, 0.2f);
  install_part(scene, 3, test::model_of({{"halo"}, {"rim"}}), 0, 1, 0.2f);
  AssetSlot& driver = scene.slots[1];
  // The pose goes into the asset model because a driven slot copies that list, not the driver's
  // own slot poses.
  driver.asset_model->poses.at(0) = kDriverPose;
  driver.animating = 1;
  driver.pose_ready = 1;
  return scene;
}

TEST(DrivenSlots, ADrivenSlotTakesItsDriversOwnBonePoses) {
  Scene scene = driving_scene();
  AssetSlot& driven = scene.slots[2];
  driven.driver_slot = 1;
  driven.poses.at(0) = kOwnPose;
  scene.slots[3].poses.at(0) = kOwnPose;  // not driven: untouched
  drive_slots(scene.slots);
  EXPECT_EQ(driven.poses.at(0), kDriverPose);
  EXPECT_EQ(driven.animating, 1);
  EXPECT_EQ(driven.pose_ready, 1);
  EXPECT_EQ(scene.slots[3].poses.at(0), kOwnPose);
}

TEST(DrivenSlots, ADriverThatCannotDriveLeavesTheSlotHidden) {
  struct Case {
    const char* what;
    std::size_t slot;
    std::uint32_t driver;
  };
  const Case cases[] = {
      {"driver without an asset model", 2, 0},
      {"driver beyond the slots", 2, 9},
      {"driving itself", 1, 1},
      {"a different bone count", 3, 1},
  };
  for (const Case& c : cases) {
    Scene scene = driving_scene();
    AssetSlot& driven = scene.slots[c.slot];
    driven.driver_slot = c.driver;
    for (PoseAccumulator& pose : driven.poses) pose = kOwnPose;
    drive_slots(scene.slots);
    for (const PoseAccumulator& pose : driven.poses) {
      // Hiding zeroes the scale alone; the rotation set before the call has to survive it.
      EXPECT_EQ(pose.scale, (std::array<float, 3>{0, 0, 0})) << c.what;
      EXPECT_EQ(pose.rotation, kOwnPose.rotation) << c.what;
    }
    // Slot 1 enters with animating at 1 from driving_scene, and a failed drive does not clear it.
    EXPECT_EQ(driven.animating, c.slot == 1 ? 1 : 0) << c.what;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
