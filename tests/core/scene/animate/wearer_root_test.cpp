/*
 * Checks how a hold moves a wearer's root matrix. wearer_root_matrix picks one slot's hold and
 * multiplies it onto the frame's root, with a partial weight bringing the hold only part of the
 * way from the identity. The first test covers the choice of slot, the second the blend on its
 * own.
 */
#include "scene/animate/wearer_root.hpp"

#include <gtest/gtest.h>

#include <array>

#include "core/scene/pose_test_support.hpp"
#include "scene/rig/pose_math.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Roots of a few blocks and scales of 2 leave float rounding in the fourth decimal.
void expect_near(const Affine& actual, const Affine& expected, const std::string& what) {
  test::expect_near(actual, expected, what, 1e-4f);
}

TEST(WearerRoot, TheFirstHoldingSlotMovesTheRootByItsWeight) {
  const Affine frame_root = translation({1, 2, 3});
  const Affine hold = compose_affine(translation({4, 0, 0}),
                                     compose_affine(euler_rotation(0, 90, 0), uniform_scale(2)));
  std::array<AssetSlot, 3> slots;
  EXPECT_EQ(wearer_root_matrix(slots, frame_root), frame_root);

  slots[0].hold = {1, uniform_scale(3), 0.0f};  // no weight: passed over
  // This slot wins although the next one has more weight, because slot order decides.
  slots[1].hold = {1, hold, 0.5f};
  slots[2].hold = {1, uniform_scale(5), 1.0f};  // a later slot
  // Half way: 45 degrees, scale 1.5, translation (2, 0, 0).
  const Affine half = compose_affine(translation({2, 0, 0}),
                                     compose_affine(euler_rotation(0, 45, 0), uniform_scale(1.5f)));
  expect_near(wearer_root_matrix(slots, frame_root), compose_affine(frame_root, half), "half");

  slots[1].hold.weight = 1.0f;
  // The comparison is exact: at full weight the hold is used as it is, without rounding from a
  // blend.
  EXPECT_EQ(wearer_root_matrix(slots, frame_root), compose_affine(frame_root, hold));
  slots[1].hold.valid = 0;
  EXPECT_EQ(wearer_root_matrix(slots, frame_root), compose_affine(frame_root, uniform_scale(5)));
}

TEST(WearerRoot, BlendingAHoldTurnsByAPartOfItsAngle) {
  struct Case {
    const char* what;
    Affine hold;
    float weight;
    Affine blended;
  };
  const Affine mirrored = pose_matrix({1, 2, 3}, {}, {1, 1, -1});
  // The uneven weights tell a turn by angle from a normalized mix of quaternions, which would give
  // about 27.8 degrees in the first case instead of 30. The mirrored hold gives the identity at
  // weight 0.5 but passes through unchanged at 1.5.
  const Case cases[] = {
      {"a quarter of 120 degrees about z", euler_rotation(0, 0, 120), 0.25f,
       euler_rotation(0, 0, 30)},
      {"a third of 170 degrees about x", euler_rotation(170, 0, 0), 1.0f / 3.0f,
       euler_rotation(56.666668f, 0, 0)},
      {"150 degrees about y, halved", euler_rotation(0, 150, 0), 0.5f, euler_rotation(0, 75, 0)},
      {"no turn", translation({2, 4, 6}), 0.5f, translation({1, 2, 3})},
      {"no weight", euler_rotation(0, 0, 120), 0.0f, kIdentityAffine},
      {"mirrored: no valid scale", mirrored, 0.5f, kIdentityAffine},
      {"beyond full weight", mirrored, 1.5f, mirrored},
  };
  for (const Case& c : cases) expect_near(blend_hold(c.hold, c.weight), c.blended, c.what);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
