/*
 * Checks how the named locator entries of a scene are matched to a locator in an installed part
 * model, to an attach point, or to nothing. The tests install models in slots, move the layout
 * stamp and call resolve_locators, which writes the result into the entries and records the stamp
 * it worked from. A model's locator wins over an attach point of the same name.
 */
#include "scene/record/locator_resolution.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/record/scene_slots.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// A part model whose bones carry the given locator names.
GeometryModel model_with_locators(const std::vector<std::vector<std::string>>& bones) {
  GeometryModel model;
  for (const std::vector<std::string>& names : bones) {
    ModelBone bone;
    for (const std::string& name : names) bone.locators.push_back(Locator{.name = name});
    model.bones.push_back(std::move(bone));
  }
  return model;
}

// Fields left out are zero and are compared too, so an unresolved entry must also have its indices
// and attach point at zero.
struct Place {
  LocatorKind kind;
  std::uint64_t slot = 0;
  std::uint64_t bone = 0;
  std::uint64_t locator = 0;
  std::uint8_t attach_point = 0;
};

void expect_place(const LocatorEntry& entry, const Place& place) {
  SCOPED_TRACE(entry.name);
  EXPECT_EQ(entry.kind, place.kind);
  EXPECT_EQ(entry.slot, place.slot);
  EXPECT_EQ(entry.bone, place.bone);
  EXPECT_EQ(entry.locator, place.locator);
  EXPECT_EQ(entry.attach_point, place.attach_point);
}

Scene scene_with_entries(const std::vector<std::string>& names) {
  Scene scene;
  for (const std::string& name : names) scene.locators.push_back({.name = name});
  return scene;
}

TEST(ResolveLocators, TakesTheFirstModelLocatorInSlotBoneAndLocatorOrder) {
  Scene scene = scene_with_entries({"head", "tip", "right_hand", "wing", "gone"});
  slot_at(scene, 0);  // nothing installed
  // Bone 0 has no "tip" and bone 1 has it at positions 1 and 2, so the match is slot 1, bone 1,
  // locator 1. The ones in bone 2 and slot 2 come too late.
  slot_at(scene, 1).part_model = model_with_locators({{"a"}, {"b", "tip", "tip"}, {"tip"}});
  slot_at(scene, 2).part_model = model_with_locators({{"head"}, {"tip"}});
  slot_at(scene, 3).part_model = model_with_locators({{"head"}});
  ++scene.layout_stamp;
  resolve_locators(scene);
  expect_place(scene.locators[0], {LocatorKind::model, 2, 0, 0});  // a model's "head" first
  expect_place(scene.locators[1], {LocatorKind::model, 1, 1, 1});
  expect_place(scene.locators[2], {.kind = LocatorKind::attach_point, .attach_point = 3});
  expect_place(scene.locators[3], {LocatorKind::unresolved});
  expect_place(scene.locators[4], {LocatorKind::unresolved});
  // The stored stamp is what lets a later call tell that nothing has moved since.
  EXPECT_EQ(scene.locators_resolved, scene.layout_stamp);
  EXPECT_EQ(scene.locators[0].name, "head");
}

TEST(ResolveLocators, FollowsTheLayoutAndKeepsNamesWhoseModelWentAway) {
  Scene scene = scene_with_entries({"head", "tip"});
  resolve_locators(scene);  // a new scene resolves once, at layout 0
  expect_place(scene.locators[0], {.kind = LocatorKind::attach_point, .attach_point = 2});
  expect_place(scene.locators[1], {LocatorKind::unresolved});

  // Installing without moving the layout stamp is not seen.
  slot_at(scene, 4).part_model = model_with_locators({{}, {"head", "tip"}});
  resolve_locators(scene);
  expect_place(scene.locators[0], {.kind = LocatorKind::attach_point, .attach_point = 2});

  // The models are the same as before the last call; only the stamp makes this call look at them.
  ++scene.layout_stamp;
  resolve_locators(scene);
  // Bone 0 of the model has no locators, so both names are found in bone 1, at positions 0 and 1.
  expect_place(scene.locators[0], {LocatorKind::model, 4, 1, 0});
  expect_place(scene.locators[1], {LocatorKind::model, 4, 1, 1});

  // The stamp is not raised by hand here: the results below rely on reset_slot moving it.
  reset_slot(scene, 4);
  resolve_locators(scene);
  ASSERT_EQ(scene.locators.size(), 2u);
  expect_place(scene.locators[0], {.kind = LocatorKind::attach_point, .attach_point = 2});
  expect_place(scene.locators[1], {LocatorKind::unresolved});
  EXPECT_EQ(scene.locators[1].name, "tip");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
