/*
 * Checks how the parts installed in a scene are flattened into one set of vertex arrays. Each test
 * installs models into slots, calls build_skin_mesh and reads scene.skin, where a present face has
 * become four vertices carrying position, normal, texture coordinates, bone number and glow. Runs
 * then tell which stretch of quads belongs to which slot. Building depends on the scene's layout
 * stamp: while it equals the stamp of the last build, the call leaves the arrays alone.
 */
#include "scene/skin/skin_mesh.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/scene/mesh_test_support.hpp"
#include "scene/load/install.hpp"
#include "scene/record/scene_slots.hpp"
#include "scene/scene.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using test::full_cube;
using test::model_with;
using test::one_face;
using test::vertex;

TEST(BuildSkinMesh, TurnsEveryPresentFaceIntoFourTaggedVertices) {
  Scene scene;
  install_part(scene, 0, model_with({{full_cube({1, 2, 3}, {4, 5, 6})}}), 1, 1, 0.2f);
  build_skin_mesh(scene);
  const SkinMesh& skin = scene.skin;
  // Six faces of four vertices give 24; positions and normals take three floats for each vertex,
  // uvs two, glow and bones one entry.
  ASSERT_EQ(skin.glow.size(), 24u);
  EXPECT_EQ(skin.positions.size(), 72u);
  EXPECT_EQ(skin.normals.size(), 72u);
  EXPECT_EQ(skin.uvs.size(), 48u);
  EXPECT_EQ(skin.bones, std::vector<std::uint32_t>(24, 0));
  const std::vector<ModelVec3> south = {{1, 7, 3}, {5, 7, 3}, {5, 2, 3}, {1, 2, 3}};
  for (std::size_t v = 0; v < 4; ++v) {
    EXPECT_EQ(vertex(skin.positions, v), south[v]) << v;
    EXPECT_EQ(vertex(skin.normals, v), (ModelVec3{0, 0, -1})) << v;
  }
  EXPECT_EQ(vertex(skin.positions, 4), (ModelVec3{5, 7, 9}));  // the north face follows
  EXPECT_EQ(vertex(skin.normals, 23), (ModelVec3{0, -1, 0}));  // the down face ends
  ASSERT_EQ(skin.runs.size(), 1u);
  EXPECT_EQ(skin.runs[0].slot, 0u);
  EXPECT_EQ(skin.runs[0].first_quad, 0u);
  // Runs count quads, not vertices: 24 vertices are 6 quads.
  EXPECT_EQ(skin.runs[0].quad_count, 6u);
  EXPECT_EQ(skin.runs[0].built_in, 1u);
  EXPECT_EQ(skin.bone_count, 1u);
}

TEST(BuildSkinMesh, RotatesCubesAboutTheirPivotAndDividesVByTheSheetFrames) {
  Scene scene;
  ModelCube turned = one_face({1, 4, 0, 4, 2});
  turned.rotation = {0, 0, 90};
  turned.pivot = {1, 2, 3};
  GeometryModel model = model_with({{turned}});
  model.texture_width = 64;
  model.texture_height = 32;
  // The 2 is the number of sheet frames, which halves v below; the 0 before it comes back as the
  // run's built_in.
  install_part(scene, 0, std::move(model), 0, 2, 0.2f);
  build_skin_mesh(scene);
  const SkinMesh& skin = scene.skin;
  ASSERT_EQ(skin.glow.size(), 4u);
  // The south face's first corner (0, 1, 0) turns to (0, 3, 0).
  test::expect_near(vertex(skin.positions, 0), {0, 3, 0}, "corner");
  test::expect_near(vertex(skin.normals, 0), {0, 0, -1}, "normal");
  // u spans 4/64 to 8/64 and v spans 0 to 2/32/2 = 1/32. The first corner takes the larger u.
  const std::vector<float> uvs = {1.0f / 8,  0,         1.0f / 16, 0,
                                  1.0f / 16, 1.0f / 32, 1.0f / 8,  1.0f / 32};
  EXPECT_EQ(skin.uvs, uvs);
  EXPECT_EQ(skin.runs[0].built_in, 0u);
}

TEST(BuildSkinMesh, NumbersBonesOverAllVisibleSlotsAndRunsOnlySlotsWithQuads) {
  Scene scene;
  // A: three bones, quads on 0 (one cube of two faces) and 2; B: no bones; C: two bones without
  // cubes; a hidden slot; D: one bone with one face.
  ModelCube two_faces = one_face();
  // A second face on the same cube gives bone 0 two quads, so eight vertices.
  two_faces.faces[4].present = 1;
  install_part(scene, 0, model_with({{two_faces}, {}, {one_face()}}), 0, 1, 0.2f);
  install_part(scene, 1, model_with({}), 0, 1, 0.2f);
  install_part(scene, 2, model_with({{}, {}}), 0, 1, 0.2f);
  install_part(scene, 3, model_with({{one_face()}}), 0, 1, 0.2f);
  // Hidden, the slot takes neither a run nor bone numbers, unlike slot 2, which is visible and has
  // bones but no quads.
  scene.slots[3].visible = 0;
  install_part(scene, 4, model_with({{one_face()}}), 1, 1, 0.2f);
  build_skin_mesh(scene);
  const SkinMesh& skin = scene.skin;
  ASSERT_EQ(skin.runs.size(), 2u);
  const auto run = [](const SkinRun& r) {
    return std::vector<std::uint32_t>{r.slot, r.first_quad, r.quad_count, r.built_in};
  };
  EXPECT_EQ(run(skin.runs[0]), (std::vector<std::uint32_t>{0, 0, 3, 0}));
  // The run starts at quad 3, right after slot 0's three quads.
  EXPECT_EQ(run(skin.runs[1]), (std::vector<std::uint32_t>{4, 3, 1, 1}));
  // Bone numbers run on across slots: slot 0 takes 0 to 2, slot 2 takes 3 and 4, and slot 4 gets
  // 5. Bones without faces still use up a number, so the last face is tagged 5 and the count is 6.
  std::vector<std::uint32_t> bones(8, 0);
  bones.insert(bones.end(), 4, 2);
  bones.insert(bones.end(), 4, 5);
  EXPECT_EQ(skin.bones, bones);
  EXPECT_EQ(skin.bone_count, 6u);
}

TEST(BuildSkinMesh, TagsEveryVertexOfAGlowingBoneWithItsLevel) {
  Scene scene;
  GeometryModel model = model_with({{one_face()}, {one_face()}});
  // Only the first bone glows, so the second bone's four vertices must stay at 0.
  model.bones[0].glow = 9;
  install_part(scene, 0, std::move(model), 0, 1, 0.2f);
  build_skin_mesh(scene);
  EXPECT_EQ(scene.skin.glow, (std::vector<std::uint8_t>{9, 9, 9, 9, 0, 0, 0, 0}));
}

TEST(BuildSkinMesh, BuildsAgainOnlyAfterTheLayoutStampMoved) {
  Scene scene;
  install_part(scene, 0, model_with({{one_face()}}), 0, 1, 0.2f);
  build_skin_mesh(scene);
  ASSERT_EQ(scene.skin.built_stamp, scene.layout_stamp);
  // A change the stamp does not see stays unseen: the second call touches nothing.
  scene.slots[0].part_model->bones[0].cubes.push_back(one_face());
  // The extra entry is a marker: a rebuild would replace the array, and with the added face glow
  // would hold 8 entries, not 5.
  scene.skin.glow.push_back(77);
  const float* positions = scene.skin.positions.data();
  build_skin_mesh(scene);
  EXPECT_EQ(scene.skin.glow.size(), 5u);
  EXPECT_EQ(scene.skin.positions.data(), positions);
  EXPECT_EQ(scene.skin.built_stamp, scene.layout_stamp);
  // Emptying the slot moves the stamp: everything is built again, here to nothing.
  reset_slot(scene, 0);
  build_skin_mesh(scene);
  // The rebuild must clear what the last one left, the marker included, and record the new stamp
  // even though there is nothing to draw.
  EXPECT_TRUE(scene.skin.glow.empty());
  EXPECT_TRUE(scene.skin.positions.empty());
  EXPECT_TRUE(scene.skin.runs.empty());
  EXPECT_EQ(scene.skin.bone_count, 0u);
  EXPECT_EQ(scene.skin.built_stamp, scene.layout_stamp);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
