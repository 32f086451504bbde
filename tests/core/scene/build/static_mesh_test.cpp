#include "scene/build/static_mesh.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/scene/mesh_test_support.hpp"
#include "scene/load/install.hpp"
#include "scene/record/scene_slots.hpp"
#include "scene/scene.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using test::expect_near;
using test::full_cube;
using test::model_with;
using test::one_face;
using test::vertex;

std::vector<std::uint32_t> run_words(const SkinRun& run) {
  return {run.slot, run.first_quad, run.quad_count, run.built_in};
}

// Slot 5 (built in, a sheet of 2 frames showing frame 1) with one bone posed to move by
// (10, 20, 30) and a cube of size (4, 5, 6) at (1, 2, 3), on a 64 x 32 texture.
Scene posed_cube_scene() {
  Scene scene;
  ModelCube cube = full_cube({1, 2, 3}, {4, 5, 6});
  for (FaceUv& face : cube.faces) face = {1, 0, 0, 4, 4};
  GeometryModel model = model_with({{cube}});
  model.texture_width = 64;
  model.texture_height = 32;
  install_part(scene, 5, std::move(model), 1, 2, 0.2f);
  scene.slots[5].poses.at(0).position = {10, 20, -30};  // a pose's z is negated
  scene.clock = 0.3;
  return scene;
}

TEST(BuildStaticMesh, BakesTheCurrentPoseIntoTheOutputSpace) {
  struct Case {
    std::uint32_t space;
    ModelVec3 first_position;
    ModelVec3 first_normal;
  };
  const Case cases[] = {
      {0, {11, 27, 33}, {0, 0, -1}},
      {1, {0.6875f, -0.1875f, -2.0625f}, {0, 0, 1}},  // blocks, y and z flipped, lifted by 1.5
      {2, {11, 27, 33}, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.space);
    Scene scene = posed_cube_scene();
    EXPECT_EQ(build_static_mesh(scene, c.space), 6u);
    const StaticMesh& mesh = scene.mesh;
    ASSERT_EQ(mesh.glow.size(), 24u);
    EXPECT_EQ(mesh.positions.size(), 72u);
    EXPECT_EQ(mesh.normals.size(), 72u);
    ASSERT_EQ(mesh.uvs.size(), 48u);
    expect_near(vertex(mesh.positions, 0), c.first_position, "first position");
    expect_near(vertex(mesh.normals, 0), c.first_normal, "first normal");
    // The first vertex takes the rectangle's (u + w, v) corner on sheet frame 1 of 2.
    EXPECT_FLOAT_EQ(mesh.uvs[0], 0.0625f);
    EXPECT_FLOAT_EQ(mesh.uvs[1], 0.5f);
    EXPECT_FLOAT_EQ(mesh.uvs[5], 0.5625f);  // the third vertex's v: (4 / 32 + 1) / 2
    ASSERT_EQ(mesh.runs.size(), 1u);
    EXPECT_EQ(run_words(mesh.runs[0]), (std::vector<std::uint32_t>{5, 0, 6, 1}));
    EXPECT_EQ(scene.clock, 0.3);  // posed where the last frame left the clock
  }
}

TEST(BuildStaticMesh, EmptiesTheMeshWhenNothingIsVisible) {
  Scene scene = posed_cube_scene();
  ASSERT_EQ(build_static_mesh(scene, 0), 6u);
  scene.slots[5].visible = 0;
  EXPECT_EQ(build_static_mesh(scene, 0), 0u);
  EXPECT_TRUE(scene.mesh.positions.empty());
  EXPECT_TRUE(scene.mesh.normals.empty());
  EXPECT_TRUE(scene.mesh.uvs.empty());
  EXPECT_TRUE(scene.mesh.glow.empty());
  EXPECT_TRUE(scene.mesh.runs.empty());
}

TEST(FillStaticMesh, BuildsOnlyBonesThatHaveAMatrixAndRunsOnlySlotsWithQuads) {
  GeometryModel three = model_with({{one_face()}, {one_face()}, {one_face()}});
  three.bones[1].glow = 200;
  const GeometryModel empty = model_with({{}, {}});
  const std::vector<Affine> two_matrices = {translation({0, 0, 7}), kIdentityAffine};
  const std::vector<Affine> two_identities = {kIdentityAffine, kIdentityAffine};
  const std::vector<VisibleSlot> visible = {
      {&three, two_matrices, 2, 1, 0, 0},
      {&empty, two_identities, 3, 1, 0, 1},
      {&three, {}, 4, 1, 0, 1},  // not posed yet
      {&three, two_matrices, 9, 1, 0, 1},
  };
  StaticMesh mesh;
  mesh.glow = {1, 2, 3};  // replaced
  fill_static_mesh(visible, kIdentityAffine, mesh);
  ASSERT_EQ(mesh.runs.size(), 2u);
  EXPECT_EQ(run_words(mesh.runs[0]), (std::vector<std::uint32_t>{2, 0, 2, 0}));
  EXPECT_EQ(run_words(mesh.runs[1]), (std::vector<std::uint32_t>{9, 2, 2, 1}));
  EXPECT_EQ(mesh.glow, (std::vector<std::uint8_t>{0, 0, 0, 0, 200, 200, 200, 200, 0, 0, 0, 0, 200,
                                                  200, 200, 200}));
  expect_near(vertex(mesh.positions, 0), {0, 1, 7}, "the first bone's matrix");
  expect_near(vertex(mesh.positions, 4), {0, 1, 0}, "the second bone's matrix");
}

TEST(FillStaticMesh, MovesNormalsByTheBoneMatrixWithoutTheInverseTranspose) {
  // The east face turned 45 degrees about z faces (0.7071, -0.7071, 0); a bone stretching x by
  // 2 makes that (1.4142, -0.7071, 0) before it is made unit length.
  ModelCube cube = full_cube({0, 0, 0}, {1, 1, 1});
  for (FaceUv& face : cube.faces) face.present = 0;
  cube.faces[static_cast<std::size_t>(CubeFace::east)].present = 1;
  cube.rotation = {0, 0, 45};
  const GeometryModel model = model_with({{cube}});
  const std::vector<Affine> stretch = {{2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
  StaticMesh mesh;
  fill_static_mesh(std::vector<VisibleSlot>{{&model, stretch, 0, 1, 0, 1}}, kIdentityAffine, mesh);
  ASSERT_EQ(mesh.normals.size(), 12u);
  for (std::size_t v = 0; v < 4; ++v) {
    expect_near(vertex(mesh.normals, v), {0.8944272f, -0.4472136f, 0}, "normal");
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
