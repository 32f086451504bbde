/*
 * Checks the two steps from a bone name to a placed bone. resolve_bone_ref turns a name into up to
 * three independent answers: a game part, a row of the rig's table and a slot bone.
 * bone_ref_transform then picks a matrix and pivot from such a reference, trying the game part
 * before the slots.
 */
#include "scene/rig/bone_refs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/scene/pose_test_support.hpp"
#include "scene/record/scene_registrations.hpp"
#include "scene/record/scene_slots.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using test::model_of;

TEST(ResolveBoneRef, TakesTheFirstPartAndRowAndTheHighestSlotsFirstBone) {
  Scene scene;
  // Names get indices in order, so "head" is 0 and "Head" is 2; the lookups below rely on case
  // keeping them apart.
  for (const char* name : {"head", "x", "Head"}) game_part_id(scene, name);
  scene.game_parts.push_back({.name = "head"});  // a second part of the name, never chosen
  slot_at(scene, 0).part_model = model_of({{"a"}, {"head"}});
  slot_at(scene, 1);  // nothing installed
  slot_at(scene, 2).part_model = model_of({{"b"}, {"head"}, {"head"}});
  slot_at(scene, 3).part_model = model_of({{"c"}});
  // Taken after the last slot_at call, since growing the list could leave the span pointing at old
  // storage.
  const std::span<const AssetSlot> slots = scene.slots;
  EXPECT_EQ(resolve_bone_ref(RigKind::player, scene.game_parts, slots, "head"),
            (BoneRef{0, 2, SlotBone{2, 1}}));
  EXPECT_EQ(resolve_bone_ref(RigKind::player, scene.game_parts, slots.first(2), "head"),
            (BoneRef{0, 2, SlotBone{0, 1}}));
  EXPECT_EQ(resolve_bone_ref(RigKind::horse, scene.game_parts, slots.first(0), "head"),
            (BoneRef{0, 5, std::nullopt}));
  EXPECT_EQ(resolve_bone_ref(RigKind::player, scene.game_parts, slots, "Head"),
            (BoneRef{2, std::nullopt, std::nullopt}));
  EXPECT_EQ(resolve_bone_ref(RigKind::player, scene.game_parts, slots, "hat"),
            (BoneRef{std::nullopt, 3, std::nullopt}));
  EXPECT_EQ(resolve_bone_ref(RigKind::player, scene.game_parts, slots, "c"),
            (BoneRef{std::nullopt, std::nullopt, SlotBone{3, 0}}));
}

// Four slots with a "wing": slot 0 posed at A, slot 1 not posed, slot 2 posed short of its
// wing, slot 3 posed at B. Each wing has its own pivot.
TEST(BoneRefTransform, FallsBackToPosedSlotBonesBelowTheLimit) {
  Scene scene;
  game_part_id(scene, "wing");  // not present unless a case says so
  const Affine a = translation({1, 0, 0});
  const Affine b = translation({2, 0, 0});
  // Each slot reference is finished with before the next slot_at call, which may move the slots.
  AssetSlot& s0 = slot_at(scene, 0);
  s0.part_model = model_of({{"wing", {0, 1, 0}}});
  s0.bone_matrices = {a};
  slot_at(scene, 1).part_model = model_of({{"wing", {0, 2, 0}}});
  AssetSlot& s2 = slot_at(scene, 2);
  s2.part_model = model_of({{"x"}, {"wing", {0, 3, 0}}});
  // One matrix for two bones: the wing at index 1 has no pose, though the slot as a whole does.
  s2.bone_matrices = {b};
  AssetSlot& s3 = slot_at(scene, 3);
  s3.part_model = model_of({{"wing", {0, 4, 0}}});
  s3.bone_matrices = {b};
  const Affine part = uniform_scale(3.0f);

  struct Case {
    const char* what;
    std::optional<SlotBone> slot_bone;
    std::size_t limit;
    bool part_present;
    ResolvedBone expected;
  };
  // The limit is exclusive. A named slot at or past it, or past the list, finds nothing and does
  // not fall back, although slot 0 has a posed wing. An unposed bone in a permitted slot starts a
  // search by name from the highest slot below the limit: with limit 4 that is slot 3, even for a
  // reference to slot 1; with limit 3 it passes slots 2 and 1 and ends at slot 0.
  const Case cases[] = {
      {"the named bone", SlotBone{3, 0}, 4, false, {true, b, {0, 4, 0}}},
      {"limit past the slots", SlotBone{3, 0}, 99, false, {true, b, {0, 4, 0}}},
      {"slot at the limit", SlotBone{3, 0}, 3, false, {}},
      {"slot past the slots", SlotBone{9, 0}, 99, false, {}},
      {"unposed: the highest posed slot below the limit",
       SlotBone{1, 0},
       4,
       false,
       {true, b, {0, 4, 0}}},
      {"unposed, short slot passed over", SlotBone{1, 0}, 3, false, {true, a, {0, 1, 0}}},
      {"bone past the posed ones", SlotBone{2, 1}, 3, false, {true, a, {0, 1, 0}}},
      {"no slot bone named", std::nullopt, 4, false, {}},
      {"the rig first", SlotBone{3, 0}, 4, true, {true, part, {0, 9, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The part's transform and pivot are filled in even when it is absent, so a result that
    // ignores the present flag shows up as a scale of 3.
    scene.game_parts[0].transform = part;
    scene.game_parts[0].pivot = {0, 9, 0};
    scene.game_parts[0].present = c.part_present ? 1 : 0;
    const ResolvedBone got = bone_ref_transform(RigKind::player, scene.game_parts, {}, scene.slots,
                                                c.limit, {0, std::nullopt, c.slot_bone}, "wing");
    EXPECT_EQ(got.found, c.expected.found);
    EXPECT_EQ(got.matrix, c.expected.matrix);
    EXPECT_EQ(got.pivot, c.expected.pivot);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
