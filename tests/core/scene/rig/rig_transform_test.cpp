/*
 * Resolves named bones from small hand-made part lists and checks the matrix and pivot that come
 * back. Rig does the name lookups: for a bone name it finds the matching part, the matching rig
 * row and a part for each row, then hands these indices to rig_bone_transform. The tests push a
 * point through the resulting matrix, so its coordinates show which parts were applied. Two of
 * them also pass the matrix and pivot on to scaled_attachment, and the last calls
 * rig_bone_transform with raw indices instead of going through Rig.
 */
#include "scene/rig/rig_transform.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/scene/pose_test_support.hpp"
#include "scene/rig/pose_math.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using test::move_point;

// A part starts present, unmoved and with its pivot at the origin, so a case spells out only what
// it varies.
struct TestPart {
  std::string name;
  Affine transform = kIdentityAffine;
  ModelVec3 pivot{};
  std::uint8_t present = 1;
};

// Game parts registered by name, with the name lookups the scene keeps for them.
struct Rig {
  RigKind kind = RigKind::player;
  std::vector<TestPart> parts;

  // The first part with the name wins if several share it; no match gives an empty optional, not
  // an index past the end.
  std::optional<std::size_t> part_named(std::string_view name) const {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (parts[i].name == name) return i;
    }
    return std::nullopt;
  }

  ResolvedBone bone(std::string_view name) const {
    std::vector<std::optional<std::size_t>> rig_to_part;
    // The map holds one entry for each rig row in table order, empty where no part has the row's
    // name, so a row index can be used directly as a map index.
    for (const RigBone& row : rig_bones(kind)) rig_to_part.push_back(part_named(row.name));
    return rig_bone_transform(kind, parts, rig_to_part, part_named(name),
                              find_rig_bone(kind, name));
  }
};

// Not found means a full reset, not just the flag: the matrix must be identity and the pivot zero.
void expect_not_found(const ResolvedBone& bone, const std::string& what) {
  EXPECT_FALSE(bone.found) << what;
  EXPECT_EQ(bone.matrix, kIdentityAffine) << what;
  EXPECT_EQ(bone.pivot, (ModelVec3{})) << what;
}

// root doubles, head lifts by 10, hat moves by 1 along x: root·head·hat takes the origin to
// (2, 20, 0), any other order elsewhere.
TEST(RigBoneTransform, PlayerChainsPresentAncestorsNearestFirst) {
  // Traced for the full chain: the hat takes the origin to (1, 0, 0), the head to (1, 10, 0) and
  // the root, applied last, to (2, 20, 0). Doubling first would leave (1, 10, 0), which is what
  // the cases without a root expect.
  const ModelVec3 hat_pivot{0, 24, 0};
  const TestPart root{"root", uniform_scale(2.0f), {0, 0, 0}};
  const TestPart head{"head", translation({0, 10, 0}), {0, 24, 0}};
  const TestPart hat{"hat", translation({1, 0, 0}), hat_pivot};
  // An absent part stays in the list with its transform and only the flag cleared, so these cases
  // prove that the flag is honoured and give the same result as leaving the part out.
  TestPart absent_root = root;
  absent_root.present = 0;
  TestPart absent_hat = hat;
  absent_hat.present = 0;
  struct Case {
    const char* what;
    std::vector<TestPart> parts;
    bool found;
    ModelVec3 origin_to;
  };
  const Case cases[] = {
      {"root, head and hat", {root, head, hat}, true, {2, 20, 0}},
      {"registered in another order", {hat, root, head}, true, {2, 20, 0}},
      {"root not present", {absent_root, head, hat}, true, {1, 10, 0}},
      {"no root", {head, hat}, true, {1, 10, 0}},
      {"hat alone", {hat}, true, {1, 0, 0}},
      {"root and hat", {root, hat}, true, {2, 0, 0}},
      {"hat not present", {root, head, absent_hat}, false, {}},
      {"no hat", {root, head}, false, {}},
      {"nothing", {}, false, {}},
  };
  for (const Case& c : cases) {
    const ResolvedBone bone = Rig{RigKind::player, c.parts}.bone("hat");
    if (!c.found) {
      expect_not_found(bone, c.what);
      continue;
    }
    EXPECT_TRUE(bone.found) << c.what;
    EXPECT_EQ(move_point(bone.matrix, {0, 0, 0}), c.origin_to) << c.what;
    // The pivot is the hat's own, whichever ancestors took part in the matrix.
    EXPECT_EQ(bone.pivot, hat_pivot) << c.what;
  }
}

// A bone the rig does not have follows only its own part and the root's.
TEST(RigBoneTransform, PartOutsideTheRigFollowsTheRoot) {
  Rig rig{RigKind::player,
          {{"root", translation({0, 0, 5})},
           {"head", translation({0, 7, 0})},
           {"cape", translation({1, 0, 0}), {0, 24, 2}}}};
  const ResolvedBone cape = rig.bone("cape");
  ASSERT_TRUE(cape.found);
  // x comes from the cape and z from the root; y stays 0, so the head's move of 7 was not picked
  // up.
  EXPECT_EQ(move_point(cape.matrix, {0, 0, 0}), (ModelVec3{1, 0, 5}));
  EXPECT_EQ(cape.pivot, (ModelVec3{0, 24, 2}));
  expect_not_found(rig.bone("wing"), "a name nothing carries");
}

TEST(RigBoneTransform, SlotScaleAppliesAboutTheRightArmPivot) {
  const ModelVec3 pivot{-5, 22, 0};
  const Rig rig{RigKind::player, {{"rightArm", translation({0, -1, 0}), pivot}}};
  const ResolvedBone arm = rig.bone("rightArm");
  ASSERT_TRUE(arm.found);
  EXPECT_EQ(arm.pivot, pivot);
  // The scale works about the pivot and the arm's own move comes after it. (-4, 23, 1) lies (1, 1,
  // 1) from the pivot, which doubles to (2, 2, 2) and gives (-3, 24, 2); the move down by 1 ends
  // at (-3, 23, 2).
  const Affine parent = scaled_attachment(arm.matrix, arm.pivot, 2.0f);
  EXPECT_EQ(move_point(parent, pivot), (ModelVec3{-5, 21, 0}));
  EXPECT_EQ(move_point(parent, {-4, 23, 1}), (ModelVec3{-3, 23, 2}));
  // A child hanging below the slot root inherits the scale once.
  const Affine child = compose_affine(parent, translation({1, 0, 0}));
  // The child's step of 1 along x becomes 2, from -5 to -3; scaling twice would reach -1.
  EXPECT_EQ(move_point(child, pivot), (ModelVec3{-3, 21, 0}));
}

TEST(RigBoneTransform, OtherRigsPlaceAMissingPartAtItsRestPivot) {
  const TestPart root{"root", translation({0, 0, 5})};
  TestPart absent_root = root;
  absent_root.present = 0;
  struct Case {
    const char* what;
    RigKind kind;
    std::vector<TestPart> parts;
    const char* bone;
    bool found;
    ModelVec3 pivot;
    ModelVec3 origin_to;
  };
  // With a present root, a boat or minecart bone that has no part is still found: it takes the
  // root's matrix and the rest pivot of its rig row. The player's arm gets no such fallback. A
  // root that is not present counts the same as none.
  const Case cases[] = {
      {"boat paddle, no parts", RigKind::boat, {}, "left_paddle", false, {}, {}},
      {"boat paddle, root not present", RigKind::boat, {absent_root}, "left_paddle", false, {}, {}},
      {"boat paddle, root", RigKind::boat, {root}, "left_paddle", true, {3, 29, -9}, {0, 0, 5}},
      {"boat front, root", RigKind::boat, {root}, "front", true, {15, 20, 0}, {0, 0, 5}},
      {"minecart back, root", RigKind::minecart, {root}, "back", true, {9, 20, 0}, {0, 0, 5}},
      {"actor root, root", RigKind::actor, {root}, "root", true, {0, 0, 0}, {0, 0, 5}},
      {"actor root, none", RigKind::actor, {}, "root", false, {}, {}},
      {"player arm, root", RigKind::player, {root}, "rightArm", false, {}, {}},
      {"no rig, root", RigKind::unnamed, {root}, "root", true, {0, 0, 0}, {0, 0, 5}},
      {"no rig, none", RigKind::unnamed, {}, "root", false, {}, {}},
  };
  for (const Case& c : cases) {
    const ResolvedBone bone = Rig{c.kind, c.parts}.bone(c.bone);
    if (!c.found) {
      expect_not_found(bone, c.what);
      continue;
    }
    EXPECT_TRUE(bone.found) << c.what;
    EXPECT_EQ(bone.pivot, c.pivot) << c.what;
    EXPECT_EQ(move_point(bone.matrix, {0, 0, 0}), c.origin_to) << c.what;
  }
  // The slot scale then applies about the rig pivot, after the root's move.
  const ResolvedBone paddle = Rig{RigKind::boat, {root}}.bone("left_paddle");
  const Affine parent = scaled_attachment(paddle.matrix, paddle.pivot, 2.0f);
  // The pivot is the fixed point of the scale, so only the root's 5 along z shows; the point one
  // unit beside it ends two units away.
  EXPECT_EQ(move_point(parent, {3, 29, -9}), (ModelVec3{3, 29, -4}));
  EXPECT_EQ(move_point(parent, {4, 29, -9}), (ModelVec3{5, 29, -4}));
}

// The horse's ear hangs from head, head_parts and root: each present one applies, nearest first.
TEST(RigBoneTransform, DeepRigWalksEveryLevel) {
  const Rig rig{RigKind::horse,
                {{"root", uniform_scale(2.0f)},
                 {"head", translation({0, 0, 3})},
                 {"head_parts", translation({1, 0, 0})}}};
  const ResolvedBone ear = rig.bone("left_ear");
  ASSERT_TRUE(ear.found);
  // No part is named left_ear, so this pivot comes from the rig table. In the matrix the two moves
  // add up to (1, 0, 3), which the root then doubles.
  EXPECT_EQ(ear.pivot, (ModelVec3{0, 20, 12}));
  EXPECT_EQ(move_point(ear.matrix, {0, 0, 0}), (ModelVec3{2, 0, 6}));
}

TEST(RigBoneTransform, ReferencesOutsideTheListsCountAsNone) {
  // There is a single part, so 0 is the one valid part index; 4 and 7 both point past the list.
  const std::vector<TestPart> parts{{"root", translation({0, 0, 5})}};
  const std::vector<std::optional<std::size_t>> map{0};  // shorter than the boat's table
  const std::vector<std::optional<std::size_t>> stale_map{7, 7, 7};
  expect_not_found(rig_bone_transform(RigKind::player, parts, map, 4, 2), "stale part, player");
  expect_not_found(rig_bone_transform(RigKind::boat, parts, stale_map, 4, 3), "stale map");
  expect_not_found(rig_bone_transform(RigKind::boat, parts, map, 4, 20), "row past the table");
  // Row 6 lies past the end of the one-entry map and so has no part, but entry 0 still leads to
  // the root, which is enough for a boat bone.
  const ResolvedBone short_map = rig_bone_transform(RigKind::boat, parts, map, std::nullopt, 6);
  ASSERT_TRUE(short_map.found);
  EXPECT_EQ(short_map.pivot, (ModelVec3{3, 29, -9}));
  EXPECT_EQ(move_point(short_map.matrix, {0, 0, 0}), (ModelVec3{0, 0, 5}));
  // The root is reached through the map, so an empty map hides it even though the part is in the
  // list.
  expect_not_found(rig_bone_transform(RigKind::boat, parts, {}, std::nullopt, 6), "empty map");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
