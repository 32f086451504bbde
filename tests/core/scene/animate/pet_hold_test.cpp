#include "scene/animate/pet_hold.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "core/scene/emote_test_support.hpp"
#include "core/scene/pose_test_support.hpp"
#include "scene/animate/emote_roles.hpp"
#include "scene/animate/wearer_root.hpp"
#include "scene/rig/pose_math.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Roots of a few blocks and scales of 2 leave float rounding in the fourth decimal.
void expect_near(const Affine& actual, const Affine& expected, const std::string& what) {
  test::expect_near(actual, expected, what, 1e-4f);
}
using test::kNear;

constexpr float kNever = -std::numeric_limits<float>::infinity();
constexpr float kFadeTolerance = 1e-5f;

// A wearer's root: scaled by 2, turned and moved.
const Affine kRoot = compose_affine(
    compose_affine(translation({10, 64, -3}), euler_rotation(0, 30, 0)), uniform_scale(2.0f));

struct PetRow {
  std::array<float, kPlayRecordFloats> record{};
  float fade_out = kNever;

  HoldRecord frame(const std::optional<EmotePlacement>& placement, float age, float now,
                   const Affine& root = kRoot, std::optional<float> delay = std::nullopt) {
    PetHoldFrame frame;
    frame.placement = placement;
    frame.root = root;
    frame.age = age;
    frame.start_delay = delay;
    frame.now = now;
    return pet_placement_hold(frame, record, &fade_out);
  }
};

const EmotePlacement kPlace{1, 3.0f, 1.0f, -2.0f, 90.0f};

TEST(PetPlacementHold, FadesInAfterTheStartDelayAndOutAfterThePlayStops) {
  PetRow row;
  struct Step {
    bool playing;
    float time;  // the play's age and the row's time alike
    float weight;
  };
  const Step steps[] = {
      {true, 0.0f, 0.0f},   {true, 0.3f, 0.0f},     {true, 0.37f, 0.5f},
      {true, 0.44f, 1.0f},  {true, 2.0f, 1.0f},     {false, 2.1f, 1.0f},
      {false, 2.17f, 0.5f}, {false, 2.205f, 0.25f}, {false, 2.2415f, 0.0f},
  };
  for (const Step& step : steps) {
    // The clip's start delay of 0.3 s was remembered when it was sampled in the first frame.
    const std::optional<float> delay =
        step.time == 0.0f ? std::optional<float>(0.3f) : std::nullopt;
    if (delay) store_pet_play(row.record, *delay, 4, 0.0);
    const HoldRecord hold = row.frame(step.playing ? std::optional(kPlace) : std::nullopt,
                                      step.time, step.time, kRoot, delay);
    EXPECT_NEAR(hold.weight, step.weight, kFadeTolerance) << "at " << step.time;
    EXPECT_EQ(hold.valid, step.weight > 0.0f || step.playing ? 1u : 0u) << "at " << step.time;
  }
  EXPECT_EQ(row.record[kPetRecordWeight], 0.0f);
  EXPECT_EQ(row.fade_out, 2.1f);
  // Played again: the fade-out start is forgotten.
  row.frame(kPlace, 0.5f, 3.0f);
  EXPECT_EQ(row.fade_out, kNever);
}

TEST(PetPlacementHold, AtFullWeightTheRootMatrixIsThePlacement) {
  // The full pet's second role ("b" of the nap): offset (0.4, 0, 0), yaw -90.
  const SharedCosmeticBundle pet = test::full_bundle("pet");
  const FrameRole role{{5.0f, 2.0f, -1.0f, 90.0f}, 1};
  const EmotePlacement place = role_placement(role, pet->roles);
  ASSERT_EQ(place.valid, 1u);
  EXPECT_NEAR(place.x, 5.0f, kNear);
  EXPECT_NEAR(place.z, -0.6f, kNear);
  EXPECT_EQ(place.yaw, 0.0f);

  PetRow row;
  AssetSlot slot;
  slot.hold = row.frame(place, 1.0f, 1.0f, kRoot, 0.0f);
  ASSERT_EQ(slot.hold.weight, 1.0f);
  const Affine root = wearer_root_matrix(std::span(&slot, 1), kRoot);
  // Translation (x, y, z), no turn (the role's yaw cancels the entry's), the root's scale of 2.
  expect_near(root, {2, 0, 0, 5, 0, 2, 0, 2, 0, 0, 2, -0.6f}, "role b");

  // A yaw turns the wearer by -yaw about the vertical axis.
  const EmotePlacement turned{1, 1.0f, 2.0f, 3.0f, 90.0f};
  slot.hold = row.frame(turned, 1.0f, 1.0f, kRoot, 0.0f);
  expect_near(wearer_root_matrix(std::span(&slot, 1), kRoot), {0, 0, -2, 1, 0, 2, 0, 2, 2, 0, 0, 3},
              "turned by 90 degrees");
}

TEST(PetPlacementHold, AFadingHoldKeepsItsPlaceRelativeToTheMovingWearer) {
  PetRow row;
  row.frame(kPlace, 1.0f, 1.0f, kRoot, 0.0f);
  const Affine moved = compose_affine(translation({4, 0, 8}), kRoot);
  EXPECT_EQ(row.frame(std::nullopt, 1.0f, 1.0f, moved).weight, 1.0f);
  const HoldRecord hold = row.frame(std::nullopt, 1.0f, 1.07f, moved);
  ASSERT_EQ(hold.valid, 1u);
  EXPECT_NEAR(hold.weight, 0.5f, kFadeTolerance);
  // Where the placement would be for the moved root: moved by the same (4, 0, 8).
  const Affine placed = compose_affine(moved, hold.transform);
  EXPECT_NEAR(placed[3], kPlace.x + 4.0f, 1e-4f);
  EXPECT_NEAR(placed[7], kPlace.y, 1e-4f);
  EXPECT_NEAR(placed[11], kPlace.z + 8.0f, 1e-4f);
}

TEST(PetPlacementHold, ARootWithoutScaleOrInverseHoldsNothing) {
  const Affine flat{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  const Affine mirrored = pose_matrix({}, {}, {1, 1, -1});
  PetRow row;
  EXPECT_EQ(row.frame(kPlace, 1.0f, 1.0f, flat, 0.0f).valid, 0u);
  EXPECT_EQ(row.frame(kPlace, 1.0f, 1.0f, mirrored, 0.0f).valid, 0u);
  EXPECT_EQ(row.record[kPetRecordWeight], 0.0f);
  // Placed under a good root, then fading under a flat one: no hold, the fade goes on.
  row.frame(kPlace, 1.0f, 1.0f, kRoot, 0.0f);
  EXPECT_EQ(row.frame(std::nullopt, 1.0f, 1.1f, flat).valid, 0u);
  EXPECT_EQ(row.fade_out, 1.1f);
  EXPECT_NEAR(row.frame(std::nullopt, 1.0f, 1.17f, kRoot).weight, 0.5f, kFadeTolerance);
}

TEST(PetPlacementHold, AShortRecordHoldsNothingAndKeepsNoPlay) {
  std::array<float, kPlayRecordFloats - 1> record{};
  float fade_out = kNever;
  PetHoldFrame frame;
  frame.placement = kPlace;
  frame.root = kRoot;
  frame.age = 1.0f;
  EXPECT_EQ(pet_placement_hold(frame, record, &fade_out).valid, 0u);
  store_pet_play(record, 0.5f, 3, 10.0);
  EXPECT_EQ(record, (std::array<float, kPlayRecordFloats - 1>{}));
  EXPECT_FALSE(pet_play_start(record));
}

TEST(PetPlacementHold, ThePlayRecordKeepsTheStartBeyondFloatPrecision) {
  std::array<float, kPlayRecordFloats> record{};
  const double start = 123456.789012345;
  store_pet_play(record, 0.25f, 6, start);
  EXPECT_EQ(record[kPetRecordStartDelay], 0.25f);
  EXPECT_EQ(record[kPetRecordClip], 7.0f);
  ASSERT_TRUE(pet_play_start(record));
  EXPECT_NEAR(*pet_play_start(record), start, 1e-9);
  EXPECT_NE(static_cast<double>(record[kPetRecordStart]), start);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
