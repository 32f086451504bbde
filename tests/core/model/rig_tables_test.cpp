/*
 * Checks the fixed bone tables of the built-in rigs: names in both directions, the order of the
 * rows, parent links and lookup by name. The expected bone lists are written out in full, because
 * parents are stored as row numbers and a moved row would change what they refer to.
 * RigKind::unnamed is the edge case throughout, with an empty name, no bones and no lookup that
 * succeeds.
 */
#include "model/rig_tables.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Copies the names in row order, so that one comparison covers names, order and count of a whole
// table.
std::vector<std::string> bone_names(RigKind rig) {
  std::vector<std::string> names;
  for (const RigBone& bone : rig_bones(rig)) names.emplace_back(bone.name);
  return names;
}

TEST(RigTables, RigsAreNamedExactly) {
  const struct {
    const char* name;
    std::optional<RigKind> rig;
  } cases[] = {
      {"player", RigKind::player}, {"actor", RigKind::actor},
      {"boat", RigKind::boat},     {"minecart", RigKind::minecart},
      {"horse", RigKind::horse},   {"Horse", std::nullopt},
      {"", std::nullopt},          {"horse ", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_rig_name(c.name), c.rig) << c.name;
    // Rows that must not parse have no kind to turn back into a name, and the dereference below
    // needs a value.
    if (c.rig) {
      EXPECT_EQ(rig_name(*c.rig), c.name);
    }
  }
  // The two directions are not inverse here: unnamed gives an empty name, but parsing an empty
  // name gives no kind.
  EXPECT_EQ(rig_name(RigKind::unnamed), "");
}

TEST(RigTables, EachRigListsItsBonesRootFirstWithParentsBeforeChildren) {
  EXPECT_EQ(bone_names(RigKind::actor), (std::vector<std::string>{"root"}));
  EXPECT_EQ(
      bone_names(RigKind::boat),
      (std::vector<std::string>{"root", "bottom", "back", "front", "right", "left", "left_paddle",
                                "right_paddle", "chest_bottom", "chest_lid", "chest_lock"}));
  EXPECT_EQ(bone_names(RigKind::minecart),
            (std::vector<std::string>{"root", "bottom", "front", "back", "left", "right"}));
  EXPECT_EQ(bone_names(RigKind::horse), (std::vector<std::string>{"root",
                                                                  "body",
                                                                  "tail",
                                                                  "saddle",
                                                                  "head_parts",
                                                                  "head",
                                                                  "left_ear",
                                                                  "right_ear",
                                                                  "mane",
                                                                  "upper_mouth",
                                                                  "left_saddle_mouth",
                                                                  "right_saddle_mouth",
                                                                  "left_saddle_line",
                                                                  "right_saddle_line",
                                                                  "head_saddle",
                                                                  "mouth_saddle_wrap",
                                                                  "left_hind_leg",
                                                                  "right_hind_leg",
                                                                  "left_front_leg",
                                                                  "right_front_leg"}));
  EXPECT_EQ(bone_names(RigKind::player),
            (std::vector<std::string>{"root", "body", "head", "hat", "rightArm", "leftArm",
                                      "rightLeg", "leftLeg"}));
  // Checked apart from the loop below, which reads row 0 and so needs rigs with at least one bone.
  EXPECT_TRUE(rig_bones(RigKind::unnamed).empty());
  for (RigKind rig :
       {RigKind::player, RigKind::actor, RigKind::boat, RigKind::minecart, RigKind::horse}) {
    const auto bones = rig_bones(rig);
    EXPECT_FALSE(bones[0].parent.has_value()) << rig_name(rig);
    // Starts at 1 because row 0 is the root, the one bone without a parent.
    for (std::size_t row = 1; row < bones.size(); ++row) {
      // An ASSERT, since the next check dereferences the parent.
      ASSERT_TRUE(bones[row].parent.has_value()) << rig_name(rig) << " " << bones[row].name;
      // A parent in an earlier row lets one forward pass handle each bone after its parent. The
      // strict comparison also rules out a bone that is its own parent.
      EXPECT_LT(*bones[row].parent, row) << rig_name(rig) << " " << bones[row].name;
    }
  }
  // The horse's head hangs from its head parts, its tail from its body.
  EXPECT_EQ(rig_bones(RigKind::horse)[5].parent, 4);
  // Rows count from 0 in the list above, so 2 is "tail" and 1 is "body".
  EXPECT_EQ(rig_bones(RigKind::horse)[2].parent, 1);
  // Row 2 of the boat is "back".
  EXPECT_EQ(rig_bones(RigKind::boat)[2].pivot, (ModelVec3{-15.0f, 20.0f, -4.0f}));
}

// Letter case counts here, unlike in rig_bone_name, and a name is looked up in the given rig
// alone: "body" exists for the horse but not for the actor.
TEST(RigTables, FindsBonesByTheirExactName) {
  EXPECT_EQ(find_rig_bone(RigKind::horse, "tail"), 2u);
  EXPECT_EQ(find_rig_bone(RigKind::horse, "Tail"), std::nullopt);
  // Row 0 is a real result, so a caller has to test whether the optional holds a value and not
  // whether the number is zero.
  EXPECT_EQ(find_rig_bone(RigKind::boat, "root"), 0u);
  EXPECT_EQ(find_rig_bone(RigKind::actor, "body"), std::nullopt);
  EXPECT_EQ(find_rig_bone(RigKind::player, "leftArm"), 5u);
  EXPECT_EQ(find_rig_bone(RigKind::unnamed, "root"), std::nullopt);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
