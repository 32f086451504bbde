/*
 * Builds small scenes by hand and checks where attach points and named bones end up, comparing the
 * affine matrices entry by entry. Game parts, slot matrices and elytra matrices are written
 * straight into the Scene, so no posing step runs before a lookup. Attach points go through a
 * helper that asks before and after a cache refresh and then makes the cache stale, which lets a
 * test change its scene and ask again. Expected matrices are composed with the outer transform
 * first: root, then the bone, then the point's offset.
 */
#include "scene/pose/attach_transforms.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/scene/pose_test_support.hpp"
#include "model/builtin_models.hpp"
#include "scene/record/scene_registrations.hpp"
#include "scene/record/scene_slots.hpp"
#include "scene/rig/pose_math.hpp"
#include "scene/rig/rig_cache.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using test::model_of;

// The tolerance is absolute, and a mismatch does not stop the loop, so a failure lists all the
// entries that differ.
void expect_affine(const Affine& actual, const Affine& expected, const std::string& what) {
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_NEAR(actual[i], expected[i], 1e-4f) << what << ", entry " << i;
  }
}

// Turns about the origin first and shifts afterwards, so x, y and z are where the origin lands
// whatever the angles are.
Affine moved(float x, float y, float z, float degrees_x, float degrees_z) {
  return compose_affine(translation({x, y, z}), euler_rotation(degrees_x, 0.0f, degrees_z));
}

// With present false the part is registered and keeps its transform, but lookups must treat it as
// absent.
void add_part(Scene& scene, std::string_view name, const Affine& transform, bool present = true) {
  const std::size_t id = game_part_id(scene, name);
  scene.game_parts[id].transform = transform;
  scene.game_parts[id].present = present ? 1 : 0;
}

// Both ways to an attach point: through a current rig cache, and by name when it is stale.
Affine attach_both_ways(Scene& scene, AttachSlot point, const std::string& what) {
  // This has to run before the refresh, while the cache is still stale, or both queries would take
  // the cached way. The stamp raised at the end restores that state for the next call.
  const Affine by_name = attach_point_transform(scene, point);
  refresh_rig_cache(scene);
  const Affine cached = attach_point_transform(scene, point);
  expect_affine(cached, by_name, what + ": the cache and the name agree");
  ++scene.rig_stamp;  // stale again
  return cached;
}

// The absent head carries a shift and a turn, so a lookup that ignored the present flag would miss
// the plain offset.
TEST(AttachPointTransform, WithNothingToHangOnAPointSitsAtItsOffset) {
  Scene scene;
  add_part(scene, "head", moved(1, 2, 3, 40, 0), false);  // registered, not supplied
  expect_affine(attach_both_ways(scene, AttachSlot::head, "head"), translation({0, 28, 0}), "head");
  expect_affine(attach_both_ways(scene, AttachSlot::right_hand, "right hand"),
                translation({-6, 12, 0}), "right hand");
}

TEST(AttachPointTransform, APlayerBoneChainsItsPartsUpToTheRoot) {
  Scene scene;
  const Affine root = moved(0, 1, 0, 0, 30);
  const Affine arm = moved(-5, 22, 0, 45, 0);
  add_part(scene, "root", root);
  add_part(scene, "rightArm", arm);
  // Root turns about z and the arm about x, so composing them in the wrong order would give a
  // different matrix.
  expect_affine(attach_both_ways(scene, AttachSlot::right_hand, "right hand"),
                compose_affine(compose_affine(root, arm), translation({-6, 12, 0})), "right hand");
  // A bone without its own part is not found on the player rig, even under a present root: the
  // body point then sits at its offset.
  expect_affine(attach_both_ways(scene, AttachSlot::body, "body"), translation({0, 18, 0}), "body");
}

TEST(AttachPointTransform, WingTipsFollowThePosedElytraWhenTheSceneHasOne) {
  Scene scene;
  const Affine root = moved(2, 0, 1, 0, 20);
  add_part(scene, "root", root);
  const ModelVec3 tip{5, 4, 4};
  // With no elytra in the scene the tip still follows the root part instead of falling back to the
  // bare offset.
  expect_affine(attach_both_ways(scene, AttachSlot::left_wing_tip, "no elytra"),
                compose_affine(root, translation(tip)), "no elytra");

  scene.elytra = std::get<GeometryModel>(parse_baked_geometry(kElytraGeometryText));
  const std::optional<std::size_t> left = find_model_bone(*scene.elytra, "leftWing");
  const std::optional<std::size_t> right = find_model_bone(*scene.elytra, "rightWing");
  // Stops the test here if a wing is missing, because both optionals are dereferenced below.
  ASSERT_TRUE(left && right);
  scene.elytra_matrices.assign(scene.elytra->bones.size(), kIdentityAffine);
  const Affine wing = moved(5, 24, 2, 15, -15);
  scene.elytra_matrices[*left] = wing;
  scene.elytra_matrices[*right] = moved(-5, 24, 2, 15, 15);
  const Affine expected = compose_affine(compose_affine(root, wing), translation(tip));
  expect_affine(attach_both_ways(scene, AttachSlot::left_wing_tip, "by wing name"), expected,
                "by wing name");

  // A built wing list decides: its entry for the point, and nothing for a point not found.
  scene.wing_bones.assign(kAttachSlotCount, std::nullopt);
  // Entry 7 is the one read for left_wing_tip. The rest stay empty, so the right tip falls back to
  // the root below although the elytra has a posed rightWing.
  scene.wing_bones[7] = left;
  expect_affine(attach_both_ways(scene, AttachSlot::left_wing_tip, "from the list"), expected,
                "from the list");
  expect_affine(attach_both_ways(scene, AttachSlot::right_wing_tip, "not in the list"),
                compose_affine(root, translation({-5, 4, 4})), "not in the list");
  // A wing bone past the posed matrices is skipped.
  scene.elytra_matrices.resize(*left);
  // Resizing to the left wing's index keeps only the matrices before it, so that index is now one
  // past the end and the tip hangs on the root again.
  expect_affine(attach_both_ways(scene, AttachSlot::left_wing_tip, "not posed"),
                compose_affine(root, translation(tip)), "not posed");
}

TEST(AttachPointTransform, TheHighestSlotWithTheBoneWins) {
  Scene scene;
  for (const std::size_t s : {3u, 7u}) {
    AssetSlot& slot = slot_at(scene, s);
    slot.part_model = model_of({{"x"}, {"body"}});
    slot.bone_matrices = {kIdentityAffine, translation({float(s), 0, 0})};
  }
  // Slot 9 has the bone but has not posed it: passed over.
  slot_at(scene, 9).part_model = model_of({{"body"}});
  // Slot 7 shifts x by 7 and the back point's own offset is (0, 18, -2), which gives (7, 18, -2).
  // Slot 3 would have given x = 3.
  expect_affine(attach_both_ways(scene, AttachSlot::back, "back"), translation({7, 18, -2}),
                "back");
  // The lookup by name returns the bone's matrix alone, without an attach offset.
  expect_affine(bone_transform_by_name(scene, "body"), translation({7, 0, 0}), "by name");
}

TEST(BoneTransformByName, TakesTheFirstPresentPartAndWalksTheRig) {
  struct Case {
    std::string what;
    RigKind rig;
    std::string name;
    Affine expected;
  };
  const Affine root = moved(0, 3, 0, 0, 10);
  const Affine head_a = moved(0, 24, 0, 30, 0);
  const Affine head_b = moved(0, 24, 0, -20, 0);
  const Affine in_slot = translation({0, 0, 9});
  Scene scene;
  add_part(scene, "root", root);
  add_part(scene, "head", head_a, false);
  // Pushed directly so that the name "head" occurs twice, first absent and then present.
  scene.game_parts.push_back({.name = "head", .transform = head_b, .present = 1});
  add_part(scene, "cape", moved(0, 20, 2, 10, 0));
  AssetSlot& slot = slot_at(scene, 0);
  slot.part_model = model_of({{"tail"}, {"front"}});
  slot.bone_matrices = {in_slot, in_slot};
  // Slot 0 poses a "front" bone too, so the boat row shows that a present root is preferred to a
  // slot bone of the same name. "tail" has no part and no place on the player rig, so there the
  // slot bone is used without the root.
  const std::vector<Case> cases = {
      {"the second head is the first present", RigKind::player, "head",
       compose_affine(root, head_b)},
      {"a part off the rig hangs on the root", RigKind::player, "cape",
       compose_affine(root, moved(0, 20, 2, 10, 0))},
      {"no part on the player rig falls to the slots", RigKind::player, "tail", in_slot},
      {"a boat row without its part follows the root", RigKind::boat, "front", root},
      {"nothing anywhere", RigKind::boat, "mast", kIdentityAffine},
  };
  // The cases share one scene and differ only in the rig and the name asked for.
  for (const Case& c : cases) {
    scene.rig = c.rig;
    expect_affine(bone_transform_by_name(scene, c.name), c.expected, c.what);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
