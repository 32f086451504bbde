// The emote work of the animation step, run through animate_wearers on installed bundles.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "core/scene/emote_test_support.hpp"
#include "scene/animate/animate_wearers.hpp"
#include "scene/animate/emote_machine.hpp"
#include "scene/animate/emote_roles.hpp"
#include "scene/record/row_areas.hpp"
#include "wearer/record_store.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr std::uint64_t kWearer = 7;
constexpr std::size_t kPlayer = 1;

// The owner value of the wearer's movement.
constexpr std::size_t kIsMoving = 16;

// An emote whose one-second clip turns the right arm from 0 to 90 degrees about z, and a little
// further as the scene runs.
SharedCosmeticBundle turning_emote(const std::string& members = "") {
  return test::bundle_with("emote", members, "",
                           R"("turn":{"animation_length":1.0,"bones":{"rightArm":)"
                           R"({"rotation":{"0":[0,0,0],"1":[0,0,"90 + q.life_time"]}}}})");
}

struct EmoteDriver {
  Scene scene;

  explicit EmoteDriver(Scene s) : scene(std::move(s)) { scene.start_time = 0.0; }

  // One frame at `t` for the wearer; the clip started at `start` when given.
  Affine frame(double t, std::optional<double> start, bool hold = false,
               std::optional<FrameRole> role = std::nullopt, const Affine& root = kIdentityAffine) {
    scene.clock = t;
    advance_wearer_tables(scene.wearers, t);
    FrameInput input;
    input.wearer_id = kWearer;
    input.hold = hold;
    input.role = role;
    input.root = root;
    input.fixed_block = owner_values;
    if (start) input.play = FramePlay{0, t - *start};
    Affine out{};
    animate_wearers(out, scene, input);
    return out;
  }

  const AssetSlot& slot(std::size_t index) const { return scene.slots.at(index); }

  std::array<float, kOwnerQueryCount> owner_values{};
};

// The right arm's accumulator of the player slot, found through the bone the emote animates.
const PoseAccumulator* animated_pose(const AssetSlot& slot) {
  for (std::size_t bone = 0; bone < slot.emote.animated_bones.size(); ++bone) {
    if (slot.emote.animated_bones[bone] != 0 && bone < slot.poses.size()) {
      return &slot.poses[bone];
    }
  }
  return nullptr;
}

TEST(AnimateWearersEmote, AnEmoteFadesInAfterItsStartAndOutWithinTheFadeAfterItsEnd) {
  EmoteDriver driver(test::player_emote_scene(turning_emote()));
  const AssetSlot& slot = driver.slot(kPlayer);
  driver.frame(0.0, std::nullopt);
  EXPECT_EQ(slot.emote.present, 0);

  driver.frame(0.0, 0.0);
  driver.frame(kEmoteFadeSeconds / 2, 0.0);
  EXPECT_NEAR(slot.emote.weight, 0.5f, 0.05f);
  EXPECT_NE(slot.emote.flags & kEmoteVisible, 0u);
  const PoseAccumulator* arm = animated_pose(slot);
  ASSERT_NE(arm, nullptr);
  // The pose is weighed by the fade: half of the clip's 0.07-second turn.
  EXPECT_NEAR(arm->rotation[2], 0.5f * 90.0f * kEmoteFadeSeconds / 2, 0.5f);

  driver.frame(0.5, 0.0);
  EXPECT_FLOAT_EQ(slot.emote.weight, 1.0f);
  EXPECT_NEAR(animated_pose(slot)->rotation[2], 45.0f, 0.5f);

  // A restart fades in anew.
  driver.frame(0.6, 0.6);
  driver.frame(0.6 + kEmoteFadeSeconds / 2, 0.6);
  EXPECT_NEAR(slot.emote.weight, 0.5f, 0.05f);

  // Past the clip's end the weight is gone within the fade.
  driver.frame(1.65, 0.6);
  driver.frame(1.65 + kEmoteFadeSeconds, 0.6);
  driver.frame(1.66 + kEmoteFadeSeconds, 0.6);
  EXPECT_EQ(slot.emote.weight, 0.0f);
  EXPECT_EQ(slot.emote.flags & kEmoteVisible, 0u);
}

TEST(AnimateWearersEmote, MovingWhereTheEmoteForbidsItAsksTheHostToStopIt) {
  EmoteDriver driver(test::player_emote_scene(turning_emote(R"("rules":{"allow_walking":false})")));
  const AssetSlot& slot = driver.slot(kPlayer);
  driver.frame(0.1, 0.0);
  EXPECT_EQ(slot.emote.flags & (kEmoteInterrupted | kEmoteStopMoving), 0u);
  driver.owner_values[kIsMoving] = 1.0f;
  driver.frame(0.2, 0.0);
  EXPECT_EQ(slot.emote.flags & (kEmoteInterrupted | kEmoteStopMoving),
            kEmoteInterrupted | kEmoteStopMoving);
}

TEST(AnimateWearersEmote, AHeldEmoteShowsItsFinalPoseAndStaysFrozen) {
  EmoteDriver driver(test::player_emote_scene(turning_emote()));
  const AssetSlot& slot = driver.slot(kPlayer);
  driver.frame(0.0, 0.0);
  driver.frame(0.3, 0.0, true);
  EXPECT_FLOAT_EQ(slot.emote.weight, 1.0f);
  EXPECT_NE(slot.emote.flags & kEmoteNotFaded, 0u);
  const PoseAccumulator* arm = animated_pose(slot);
  ASSERT_NE(arm, nullptr);
  EXPECT_NEAR(arm->rotation[2], 90.3f, 1e-3f);
  const PoseAccumulator held = *arm;

  // Later held frames show the stored pose, not the clip's end at the later time.
  for (const double t : {0.4, 0.7, 2.5}) {
    driver.frame(t, 0.0, true);
    EXPECT_EQ(slot.pose_ready, 1) << t;
    ASSERT_NE(animated_pose(slot), nullptr) << t;
    EXPECT_EQ(*animated_pose(slot), held) << t;
    EXPECT_FLOAT_EQ(slot.emote.weight, 1.0f) << t;
  }

  // Released, it fades out from full weight.
  driver.frame(2.6, 0.0);
  driver.frame(2.6 + kEmoteFadeSeconds / 2, 0.0);
  EXPECT_NEAR(slot.emote.weight, 0.5f, 0.05f);
  driver.frame(2.61 + kEmoteFadeSeconds, 0.0);
  EXPECT_EQ(slot.emote.weight, 0.0f);
}

// The controller entry times of the slot's row.
std::vector<float> controller_times(EmoteDriver& driver, std::size_t index) {
  const AssetSlot& slot = driver.slot(index);
  const WearerTableId table{slot.wearer_table.index, slot.wearer_table.generation};
  const std::optional<WearerRowView> row = find_wearer_row(driver.scene.wearers, table, kWearer);
  if (!row) return {};
  const RowAreas areas = row_areas(*row, slot.asset->record_sections);
  return {areas.controller_times.begin(), areas.controller_times.end()};
}

TEST(AnimateWearersEmote, AHeldEmoteOfControllersStandsStillAndTicksAgainOnceReleased) {
  EmoteDriver driver(test::player_emote_scene(test::full_bundle("emote")));
  const AssetSlot& slot = driver.slot(kPlayer);
  ASSERT_TRUE(slot.asset->controller_set);
  driver.frame(0.0, 0.0);
  driver.frame(0.3, 0.0);
  EXPECT_TRUE(slot.animation.ticked_controllers);
  const std::vector<float> before = controller_times(driver, kPlayer);
  ASSERT_FALSE(before.empty());

  // The first held frame of a slot that ticks controllers freezes at once, on the pose the row's
  // cache holds.
  driver.frame(0.4, 0.0, true);
  EXPECT_FALSE(slot.animation.ticked_controllers);
  EXPECT_EQ(slot.pose_ready, 1);
  ASSERT_NE(animated_pose(slot), nullptr);
  const PoseAccumulator held = *animated_pose(slot);
  const std::vector<float> frozen = controller_times(driver, kPlayer);
  ASSERT_EQ(frozen.size(), before.size());

  // Held, the pose stays while the controllers' clocks move on by the frozen time.
  const double release = 1.4;
  for (const double t : {0.6, 1.0, release}) {
    driver.frame(t, 0.0, true);
    EXPECT_FALSE(slot.animation.ticked_controllers) << t;
    ASSERT_NE(animated_pose(slot), nullptr) << t;
    EXPECT_EQ(*animated_pose(slot), held) << t;
    EXPECT_FLOAT_EQ(slot.emote.weight, 1.0f) << t;
  }
  const std::vector<float> moved = controller_times(driver, kPlayer);
  ASSERT_EQ(moved.size(), frozen.size());
  for (std::size_t i = 0; i < moved.size(); ++i) {
    EXPECT_NEAR(moved[i], frozen[i] + (release - 0.4), 1e-4) << i;
  }

  // Released, the frozen pose fades out, and then the controllers tick the play again.
  const double let_go = release + 0.1;
  driver.frame(let_go, 0.0);
  driver.frame(let_go + kEmoteFadeSeconds / 2, 0.0);
  EXPECT_FALSE(slot.animation.ticked_controllers);
  EXPECT_NEAR(slot.emote.weight, 0.5f, 0.05f);
  driver.frame(let_go + kEmoteFadeSeconds + 0.01, 0.0);
  EXPECT_EQ(slot.emote.weight, 0.0f);
  driver.frame(let_go + kEmoteFadeSeconds + 0.02, 0.0);
  EXPECT_TRUE(slot.animation.ticked_controllers);
  EXPECT_EQ(slot.animating, 1);
}

TEST(AnimateWearersEmote, APetInARoleHoldsItsWearerAtThePlacementAndLetsGo) {
  const SharedCosmeticBundle pet = test::full_bundle("pet");
  Scene scene;
  if (install_asset(scene, 0, pet, false)) FAIL() << "the pet did not install";
  EmoteDriver driver(std::move(scene));
  const FrameRole role{{2.0f, 0.0f, -1.0f, 0.0f}, 0};
  const EmotePlacement place = role_placement(role, pet->roles);
  ASSERT_EQ(place.valid, 1u);

  EXPECT_EQ(driver.frame(0.0, std::nullopt), kIdentityAffine);
  driver.frame(1.0, 1.0, false, role);
  const Affine fading = driver.frame(1.0 + kEmoteFadeSeconds / 2, 1.0, false, role);
  EXPECT_GT(driver.slot(0).hold.weight, 0.0f);
  EXPECT_LT(driver.slot(0).hold.weight, 1.0f);
  EXPECT_NE(fading, kIdentityAffine);

  const Affine held = driver.frame(2.0, 1.0, false, role);
  EXPECT_FLOAT_EQ(driver.slot(0).hold.weight, 1.0f);
  EXPECT_NEAR(held[3], place.x, 1e-4f);
  EXPECT_NEAR(held[7], place.y, 1e-4f);
  EXPECT_NEAR(held[11], place.z, 1e-4f);
  const float yaw = -place.yaw * std::numbers::pi_v<float> / 180.0f;
  EXPECT_NEAR(held[0], std::cos(yaw), 1e-4f);
  EXPECT_NEAR(held[2], std::sin(yaw), 1e-4f);

  // Without the role the hold fades out, and the wearer's root is its own again.
  driver.frame(2.1, std::nullopt);
  driver.frame(2.1 + kEmoteFadeSeconds / 2, std::nullopt);
  EXPECT_GT(driver.slot(0).hold.weight, 0.0f);
  EXPECT_LT(driver.slot(0).hold.weight, 1.0f);
  EXPECT_EQ(driver.frame(2.2 + kEmoteFadeSeconds, std::nullopt), kIdentityAffine);
}

TEST(AnimateWearersEmote, ADrivenSlotWhoseDriverHasNoAssetModelShowsNothing) {
  EmoteDriver driver(test::player_emote_scene(turning_emote()));
  install_part(driver.scene, 2, baked_player_model(false), 1, 1, 0.2f);
  driver.scene.slots[2].driver_slot = 0;  // an empty slot
  driver.frame(0.5, 0.0);
  ASSERT_FALSE(driver.slot(2).poses.empty());
  for (const PoseAccumulator& pose : driver.slot(2).poses) {
    EXPECT_EQ(pose.scale, (std::array<float, 3>{0, 0, 0}));
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
