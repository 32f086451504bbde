/*
 * Runs pose_scene on small hand-built scenes and checks where sample points land under the bone
 * matrices it writes. A test registers game parts, installs slots with bones and pose
 * accumulators, and passes pose_scene the first slot to pose. The cases cover which parent a bone
 * follows, whether an override, a model parent, a game part or a posed bone of a lower slot, and
 * about which pivot the slot scale applies. Slots depend on the matrices of lower slots, so the
 * starting index decides which of those are fresh and which are kept from an earlier call.
 */
#include "scene/pose/pose_scene.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/scene/pose_test_support.hpp"
#include "scene/record/scene_registrations.hpp"
#include "scene/record/scene_slots.hpp"
#include "scene/rig/rig_cache.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using test::BoneSpec;
using test::expect_near;
using test::model_of;
using test::move_point;

// The pivot is the point about which a slot's scale acts on bones hanging from this part. On a
// fresh scene parts get indices in the order they are added, which tests use to clear present
// afterwards.
void add_part(Scene& scene, std::string_view name, const Affine& transform,
              const ModelVec3& pivot = {}) {
  GamePart& part = scene.game_parts[game_part_id(scene, name)];
  part.transform = transform;
  part.pivot = pivot;
  part.present = 1;
}

// The posed matrix takes x and y as given but reverses z: a position of (0, 0, -7) moves a bone to
// z = 7.
PoseAccumulator moved_by(const ModelVec3& position) {
  PoseAccumulator pose;
  pose.position = position;
  return pose;
}

// The poses may be fewer than the bones; bones past the end have no accumulator. Tests that keep
// the returned reference install that slot last, so they do not depend on earlier slots staying in
// place.
AssetSlot& install(Scene& scene, std::size_t index, const std::vector<BoneSpec>& bones,
                   std::vector<PoseAccumulator> poses = {}) {
  AssetSlot& slot = slot_at(scene, index);
  slot.part_model = model_of(bones);
  slot.poses = std::move(poses);
  ++scene.rig_stamp;  // as installation does
  return slot;
}

// Gives where the model's origin lands, not the bone's pivot, so for bones that only shift it is
// the total shift. It throws if the bone has no matrix yet.
ModelVec3 origin_of(const AssetSlot& slot, std::size_t bone) {
  return move_point(slot.bone_matrices.at(bone), {0, 0, 0});
}

TEST(PoseScene, BoneWithoutAccumulatorIsPosedByItsModelRotationOnly) {
  Scene scene;
  AssetSlot& slot =
      install(scene, 0, {{"a"}, {"b", {2, 0, 0}, {}, {}, {0, 0, 90}}}, {moved_by({0, 3, 0})});
  pose_scene(scene, 0);
  ASSERT_EQ(slot.bone_matrices.size(), 2u);
  expect_near(origin_of(slot, 0), {0, 3, 0}, "the bone with an accumulator moves");
  // Rz(-90) about (2, 0, 0), nothing else: (3, 0, 0) turns to (2, -1, 0).
  expect_near(move_point(slot.bone_matrices[1], {3, 0, 0}), {2, -1, 0}, "model rotation");
  // The pivot staying put shows that the turn is about (2, 0, 0) and not about the origin.
  expect_near(move_point(slot.bone_matrices[1], {2, 0, 0}), {2, 0, 0}, "model pivot");
}

// Bone i moves by 10^i along x, so the x of a bone's origin spells out the bones it hangs from.
TEST(PoseScene, ParentOverridesAndModelParentsChooseTheParentMatrix) {
  struct Case {
    const char* what;
    std::vector<std::optional<std::uint32_t>> parents;
    std::vector<ParentOverride> overrides;
    std::vector<float> x;
    std::optional<std::string> outside = std::nullopt;  // bone 1's parent name, without parent
  };
  using P = std::vector<std::optional<std::uint32_t>>;
  // Bone 0 is the root and the others hang from the bone before them, which gives 1, 11, 111 and
  // 1111.
  const P chain{std::nullopt, 0, 1, 2};
  // A parent counts only if its index is lower than the bone's own. An override that fails this is
  // passed over for the next one, and then for the model parent. With {3, 3}, {3, 0}, {3, 1} the
  // first is skipped and the second taken, so bone 3 ends at 1000 + 1 = 1001. A model parent that
  // fails it leaves the bone without a parent, so bone 2 of the self-parent case stands at 100.
  const Case cases[] = {
      {"model parents", chain, {}, {1, 11, 111, 1111}},
      {"override to an earlier bone", chain, {{2, 0}}, {1, 11, 101, 1101}},
      {"override to the bone itself is ignored", chain, {{2, 2}}, {1, 11, 111, 1111}},
      {"override to a later bone is ignored", chain, {{1, 3}}, {1, 11, 111, 1111}},
      {"the first earlier override wins", chain, {{3, 3}, {3, 0}, {3, 1}}, {1, 11, 111, 1001}},
      {"override of another bone leaves this one", chain, {{1, 0}}, {1, 11, 111, 1111}},
      {"model parent at the bone itself", P{std::nullopt, 0, 2, 2}, {}, {1, 11, 100, 1100}},
      {"model parent past the model", P{std::nullopt, 0, 1, 9}, {}, {1, 11, 111, 1000}},
      {"override mends an unordered parent",
       P{std::nullopt, 0, 3, 2},
       {{2, 1}},
       {1, 11, 111, 1111}},
      {"override wins over an outside parent",
       P{std::nullopt, std::nullopt, 1, 2},
       {{1, 0}},
       {1, 11, 111, 1111},
       "rightArm"},
      {"unresolved outside parent",
       P{std::nullopt, std::nullopt, 1, 2},
       {},
       {1, 10, 110, 1110},
       "rightArm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    std::vector<BoneSpec> bones;
    std::vector<PoseAccumulator> poses;
    float step = 1;
    for (std::size_t i = 0; i < c.parents.size(); ++i, step *= 10) {
      bones.push_back({"b" + std::to_string(i), {}, c.parents[i]});
      poses.push_back(moved_by({step, 0, 0}));
    }
    // Bone 1 has no model parent in the cases that set this name, so only an override or the name
    // itself could attach it.
    bones[1].parent_name = c.outside;
    AssetSlot& slot = install(scene, 0, bones, poses);
    slot.parent_overrides = c.overrides;
    pose_scene(scene, 0);
    ASSERT_EQ(slot.bone_matrices.size(), c.x.size());
    for (std::size_t i = 0; i < c.x.size(); ++i) {
      expect_near(origin_of(slot, i), {c.x[i], 0, 0}, "bone " + std::to_string(i));
    }
  }
}

// The arm part moves down by 1 about its own pivot, which differs from the sleeve's.
TEST(PoseScene, SlotScaleAppliesOnceAboutTheGamePartPivot) {
  const ModelVec3 arm_pivot{-5, 22, 0};
  for (const bool present : {true, false}) {
    SCOPED_TRACE(present ? "rightArm present" : "rightArm absent");
    Scene scene;
    add_part(scene, "rightArm", translation({0, -1, 0}), arm_pivot);
    // The part keeps its transform and pivot when absent, so only the flag can explain the
    // different result.
    scene.game_parts[0].present = present ? 1 : 0;
    AssetSlot& slot =
        install(scene, 0, {{"sleeve", {-6, 20, 0}, {}, "rightArm"}, {"cuff", {-6, 12, 0}, 0}},
                {{}, moved_by({1, 0, 0})});
    slot.scale = 2.0f;
    pose_scene(scene, 0);
    ASSERT_EQ(slot.bone_matrices.size(), 2u);
    if (present) {
      // The pivot is unmoved by the scale and shows the part's drop alone. The next point lies (1,
      // 1, 1) from it, which doubles to (2, 2, 2), giving (-3, 24, 2) and, after the drop, (-3,
      // 23, 2).
      expect_near(move_point(slot.bone_matrices[0], arm_pivot), {-5, 21, 0}, "sleeve at pivot");
      expect_near(move_point(slot.bone_matrices[0], {-4, 23, 1}), {-3, 23, 2}, "sleeve scaled");
      // The cuff's 1 px move is doubled once by the sleeve's scale, not again.
      expect_near(move_point(slot.bone_matrices[1], arm_pivot), {-3, 21, 0}, "cuff");
    } else {
      // Without a part to hang from the scale is not applied at all: the sleeve stays where it is
      // and the cuff moves by its plain 1 px.
      expect_near(move_point(slot.bone_matrices[0], {-4, 23, 1}), {-4, 23, 1}, "sleeve");
      expect_near(move_point(slot.bone_matrices[1], arm_pivot), {-4, 22, 0}, "cuff");
    }
  }
}

// root doubles, head lifts by 10, hat moves 1 along x; slot 0's own "hat" bone sits 7 px along z.
TEST(PoseScene, HatParentFollowsThePresentRigChainElseALowerSlotBone) {
  struct Case {
    const char* what;
    bool root, head, hat;
    bool slot_hat;
    ModelVec3 origin_to;
  };
  // With all three parts the brim's origin goes to (1, 0, 0) by the hat, (1, 10, 0) by the head
  // and (2, 20, 0) by the doubling root. An absent ancestor is left out of the chain. An absent
  // hat drops the whole chain, even when root and head are present.
  const Case cases[] = {
      {"root, head and hat", true, true, true, true, {2, 20, 0}},
      {"root absent", false, true, true, true, {1, 10, 0}},
      {"hat alone", false, false, true, true, {1, 0, 0}},
      {"hat absent: the lower slot's bone", true, true, false, true, {0, 0, 7}},
      {"hat absent, no bone of that name", true, true, false, false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    add_part(scene, "root", uniform_scale(2.0f));
    add_part(scene, "head", translation({0, 10, 0}), {0, 24, 0});
    add_part(scene, "hat", translation({1, 0, 0}), {0, 24, 0});
    scene.game_parts[0].present = c.root;
    scene.game_parts[1].present = c.head;
    scene.game_parts[2].present = c.hat;
    // Naming the bone "cap" removes the only slot bone that could stand in for the hat part.
    install(scene, 0, {{c.slot_hat ? "hat" : "cap", {0, 24, 0}}}, {moved_by({0, 0, -7})});
    const AssetSlot& brim = install(scene, 1, {{"brim", {}, {}, "hat"}});
    pose_scene(scene, 0);
    expect_near(origin_of(brim, 0), c.origin_to, "brim origin");
  }
}

TEST(PoseScene, BoatBonesWithoutTheirOwnPartUseTheRigPivotOnceAnAncestorIsPresent) {
  struct Case {
    const char* what;
    const char* parent;
    bool root;
    bool slot_bone;  // slot 0 has a "left_paddle" bone lifted by 3
    ModelVec3 from, to;
  };
  // Scaling by 2 about a pivot maps p to 2p - pivot. For front the pivot is (15, 20, 0), so (16,
  // 20, 0) goes to (17, 20, 0), and the root adds 5 along z. In the second case the slot's paddle
  // would have lifted the point by 3; y staying at 29 shows that the rig was used instead.
  const Case cases[] = {
      {"front, root present", "front", true, false, {16, 20, 0}, {17, 20, 5}},
      {"paddle, root present", "left_paddle", true, true, {4, 29, -9}, {5, 29, -4}},
      {"paddle, no parts: the slot bone", "left_paddle", false, true, {4, 29, -9}, {5, 32, -9}},
      {"paddle, nothing", "left_paddle", false, false, {4, 29, -9}, {4, 29, -9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    scene.rig = RigKind::boat;
    if (c.root) add_part(scene, "root", translation({0, 0, 5}));
    install(scene, 0, {{c.slot_bone ? "left_paddle" : "oar", {3, 29, -9}}}, {moved_by({0, 3, 0})});
    AssetSlot& slot = install(scene, 1, {{"flag", {}, {}, c.parent}});
    slot.scale = 2.0f;
    pose_scene(scene, 0);
    expect_near(move_point(slot.bone_matrices.at(0), c.from), c.to, "flag");
  }
}

// Slot 7 holds the only "wing": a bone hanging from it follows it from slot 9, not from slot 5.
TEST(PoseScene, SlotsHangOnlyFromBonesOfLowerSlots) {
  for (const std::size_t index : {std::size_t{5}, std::size_t{9}}) {
    SCOPED_TRACE(index);
    Scene scene;
    install(scene, 7, {{"wing", {0, 10, 0}}}, {moved_by({0, 0, -4})});
    AssetSlot& slot = install(scene, index, {{"tip", {}, {}, "wing"}});
    slot.scale = 3.0f;
    pose_scene(scene, 0);
    // From slot 9 the point is 1 above the wing's pivot, so the scale of 3 puts it at 10 + 3 = 13
    // and the wing adds 4 along z. From slot 5 the bone finds no parent, and neither the move nor
    // the scale applies.
    const ModelVec3 to = index == 9 ? ModelVec3{0, 13, 4} : ModelVec3{0, 11, 0};
    expect_near(move_point(slot.bone_matrices.at(0), {0, 11, 0}), to, "tip");
  }
}

// A lower slot that has not posed its bone yet leaves the bone unattached, even though a higher
// slot has posed one of that name.
TEST(PoseScene, UnposedLowerBoneNeverFallsBackToAHigherSlot) {
  Scene scene;
  install(scene, 1, {{"wing"}});
  install(scene, 2, {{"tip", {}, {}, "wing"}});
  install(scene, 3, {{"wing"}}, {moved_by({0, 0, -4})});
  pose_scene(scene, 0);
  // Slot 1 still has the bone but no matrix for it. Posing must then start at slot 2, because
  // starting lower would fill the matrix again.
  scene.slots[1].bone_matrices.clear();
  pose_scene(scene, 2);
  expect_near(origin_of(scene.slots[2], 0), {0, 0, 0}, "tip");
  // Confirms that a posed wing did exist above, so the tip's zero comes from refusing it.
  expect_near(origin_of(scene.slots[3], 0), {0, 0, 4}, "the higher wing");
}

// The second pose after the springs starts at the first simulated slot: slots below keep the
// matrices they had, and the slots above hang from those.
TEST(PoseScene, PosingFromALaterSlotKeepsTheSlotsBelow) {
  Scene scene;
  install(scene, 1, {{"wing"}}, {moved_by({1, 0, 0})});
  install(scene, 2, {{"tip", {}, {}, "wing"}}, {moved_by({0, 1, 0})});
  pose_scene(scene, 0);
  // Changing the accumulators does not touch the matrices, so slot 1 stays at x = 1 until a call
  // starts at or below it.
  scene.slots[1].poses[0] = moved_by({5, 0, 0});
  scene.slots[2].poses[0] = moved_by({0, 5, 0});
  pose_scene(scene, 2);
  expect_near(origin_of(scene.slots[1], 0), {1, 0, 0}, "slot 1 kept");
  expect_near(origin_of(scene.slots[2], 0), {1, 5, 0}, "slot 2 on slot 1's kept pose");
  pose_scene(scene, 1);
  expect_near(origin_of(scene.slots[2], 0), {5, 5, 0}, "both posed again");
  pose_scene(scene, 3);  // past the last slot: nothing to do
  expect_near(origin_of(scene.slots[2], 0), {5, 5, 0}, "unchanged");
}

// The emote's own bones hang from the rig, else from the same slot's player bones, both scaled
// about the bone they hang from.
TEST(PoseScene, AssetModelHangsFromTheRigOrTheSlotsPartModel) {
  Scene scene;
  add_part(scene, "head", translation({0, 0, 3}), {0, 24, 0});
  AssetSlot& slot = install(scene, 0, {{"body", {0, 24, 0}}}, {moved_by({0, 2, 0})});
  slot.scale = 2.0f;
  SlotAssetModel asset;
  // No game part is named "body", so torso has to find the bone in this slot's own part model,
  // while hood finds the head part. Tassel reaches the head only through hood.
  asset.bones = model_of({{"torso", {}, {}, "body"},
                          {"hood", {}, {}, "head"},
                          {"tassel", {}, 1},
                          {"loose", {}, {}, "wing"},
                          {"twisted", {}, 4},
                          {"free"}});
  // Only the first three of the six bones have an accumulator, and only tassel's moves anything.
  asset.poses = {{}, {}, moved_by({1, 0, 0})};
  slot.asset_model = std::move(asset);
  pose_scene(scene, 0);
  const std::vector<Affine>& m = slot.asset_model->bone_matrices;
  ASSERT_EQ(m.size(), 6u);
  // The point is 1 px along x from the body's pivot, so the scale takes it to x = 2 and the body's
  // move lifts it by 2.
  expect_near(move_point(m[0], {1, 24, 0}), {2, 26, 0}, "on the part model's body");
  expect_near(move_point(m[1], {1, 24, 0}), {2, 24, 3}, "on the head part");
  // Tassel's own move takes the point to (1, 24, 0), hood's scale to (2, 24, 0) and the head to z
  // = 3. Scaling again for tassel would give a larger x.
  expect_near(move_point(m[2], {0, 24, 0}), {2, 24, 3}, "child scaled once");
  // These last three bones end up without a parent, so they get no scale either and the point does
  // not move.
  expect_near(move_point(m[3], {1, 24, 0}), {1, 24, 0}, "unresolved parent");
  expect_near(move_point(m[4], {1, 24, 0}), {1, 24, 0}, "parent at its own index");
  expect_near(move_point(m[5], {1, 24, 0}), {1, 24, 0}, "no parent");
  // The part model's body hangs from nothing, so the slot scale of 2 leaves it alone and only its
  // own 2 px move shows.
  expect_near(origin_of(slot, 0), {0, 2, 0}, "the part model is posed as before");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
