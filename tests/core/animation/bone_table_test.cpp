/*
 * Checks which bones of a geometry model build_bone_table keeps and which rig bone they hang from.
 * Short bone specs go through model_of to become a full model, that model goes through
 * build_bone_table, and the outcome is compared bone by bone with the expected names and parents.
 * A bone hung on the rig has no parent index but a rig bone's name, while the bones below it carry
 * an index into the new list. A second test checks that cubes, locators, spring, pivot and
 * rotation come through unaltered.
 */
#include "animation/bone_table.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

struct BoneSpec {
  std::string name;
  // Index of the parent in the same list of specs; model_of keeps the order, so the number stays
  // valid in the model.
  std::optional<std::uint32_t> parent;
  std::optional<std::string> parent_name;
  bool cube = false;
  // A locator alone is enough to keep a bone: "cap" has no cube and is still attached.
  bool locator = false;
};

GeometryModel model_of(const std::vector<BoneSpec>& specs) {
  GeometryModel model;
  model.identifier = "geometry.emote.hat";
  model.texture_width = 32.0f;
  model.texture_height = 16.0f;
  for (const BoneSpec& spec : specs) {
    ModelBone bone;
    bone.name = spec.name;
    bone.parent = spec.parent;
    bone.parent_name = spec.parent_name;
    if (spec.cube) bone.cubes.emplace_back();
    if (spec.locator) bone.locators.push_back({"tip", {1, 2, 3}, {}});
    // Three different numbers, so swapped axes would show when the pivot is compared.
    bone.pivot = {1.0f, 2.0f, 3.0f};
    model.bones.push_back(std::move(bone));
  }
  return model;
}

// A bone of the attached model: name, parent index, parent name.
struct Expected {
  std::string name;
  // Index into the attached bones, not the source ones: "ring" has parent 1 in the source, but
  // "Right_Arm" is left out, so 0 is expected.
  std::optional<std::uint32_t> parent;
  std::optional<std::string> parent_name;
};

TEST(BuildBoneTable, HangsBonesOnTheRigWithTheirDescendants) {
  struct Case {
    std::string what;
    std::vector<BoneSpec> bones;
    // Empty when build_bone_table must return no model at all.
    std::optional<std::vector<Expected>> attached;
  };
  // Bones on the rig win over the fallback: "loose" is dropped because "hat" already hangs on the
  // body. Only when the rig bones hold nothing does the first parentless bone go under "root". If
  // that bone's subtree is empty too, the result is no model, and later roots are not tried.
  const std::vector<Case> cases = {
      {"a parent outside the model named Body in any case",
       {{"hat", {}, "BODY", true},
        {"brim", 0, {}, false},  // nothing to draw, but below an attached bone
        {"feather", 1, {}, true},
        {"loose", {}, {}, true}},
       std::vector<Expected>{{"hat", {}, "body"}, {"brim", 0, {}}, {"feather", 1, {}}}},
      {"a rig-named bone inside the model",
       {{"Right_Arm", {}, {}, false}, {"glove", 0, {}, true}, {"ring", 1, {}, false}},
       std::vector<Expected>{{"glove", {}, "rightArm"}, {"ring", 0, {}}}},
      {"helmet is the hat bone",
       {{"cap", {}, "helmet", false, true}},
       std::vector<Expected>{{"cap", {}, "hat"}}},
      {"an empty bone on the rig attaches nothing",
       {{"orb", {}, {}, true}, {"marker", {}, "head", false}},
       std::vector<Expected>{{"orb", {}, "root"}}},
      {"an empty bone on the rig is still the first root",
       {{"marker", {}, "head", false}, {"orb", {}, {}, true}},
       std::nullopt},
      {"no rig parent: the first parentless bone under root",
       {{"orbit", {}, {}, false}, {"moon", 0, {}, true}, {"other", {}, {}, true}},
       std::vector<Expected>{{"orbit", {}, "root"}, {"moon", 0, {}}}},
      {"no rig parent and an empty first root",
       {{"empty", {}, {}}, {"cube", {}, {}, true}},
       std::nullopt},
      // A parent name outside the model leaves the bone without a parent bone: it can be the
      // first root, and it hangs on "root" in place of the name it gave.
      {"a first root that only names an unknown parent",
       {{"stray", {}, "tail", true}, {"base", {}, {}, true}},
       std::vector<Expected>{{"stray", {}, "root"}}},
      {"the only root names a parent that is neither a bone nor a rig bone",
       {{"coat", {}, "jacket", false}, {"sleeve", 0, {}, true}},
       std::vector<Expected>{{"coat", {}, "root"}, {"sleeve", 0, {}}}},
      {"a root under an unknown parent that holds nothing",
       {{"stray", {}, "tail", false}, {"base", {}, {}, true}},
       std::nullopt},
      {"no bones", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    const GeometryModel model = model_of(c.bones);
    const std::optional<GeometryModel> attached = build_bone_table(model);
    // Both sides agree on having a value from here on, so the skip below also guards the reads of
    // c.attached.
    ASSERT_EQ(attached.has_value(), c.attached.has_value()) << c.what;
    if (!attached) continue;
    EXPECT_EQ(attached->identifier, "geometry.emote.hat") << c.what;
    EXPECT_EQ(attached->texture_width, 32.0f) << c.what;
    EXPECT_EQ(attached->texture_height, 16.0f) << c.what;
    ASSERT_EQ(attached->bones.size(), c.attached->size()) << c.what;
    for (std::size_t i = 0; i < c.attached->size(); ++i) {
      const ModelBone& bone = attached->bones[i];
      const Expected& expected = (*c.attached)[i];
      EXPECT_EQ(bone.name, expected.name) << c.what;
      EXPECT_EQ(bone.parent, expected.parent) << c.what << " " << bone.name;
      EXPECT_EQ(bone.parent_name, expected.parent_name) << c.what << " " << bone.name;
    }
  }
}

TEST(BuildBoneTable, CopiesEveryFieldOfABone) {
  GeometryModel model = model_of({{"hat", {}, "head", true, true}});
  // Spring and rotation are set here because BoneSpec has no fields for them.
  model.bones[0].spring.collide = kSpringCollideTrue;
  model.bones[0].rotation = {10, 20, 30};
  const std::optional<GeometryModel> attached = build_bone_table(model);
  ASSERT_TRUE(attached.has_value());
  const ModelBone& bone = attached->bones.at(0);
  EXPECT_EQ(bone.cubes.size(), 1u);
  ASSERT_EQ(bone.locators.size(), 1u);
  EXPECT_EQ(bone.locators[0].name, "tip");
  EXPECT_EQ(bone.spring, model.bones[0].spring);
  EXPECT_EQ(bone.pivot, model.bones[0].pivot);
  EXPECT_EQ(bone.rotation, model.bones[0].rotation);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
