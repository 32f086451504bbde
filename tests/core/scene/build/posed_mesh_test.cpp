/*
 * Checks the flat triangle mesh that is made from posed models for an orbit camera.
 * fill_posed_mesh projects the faces of the visible slots, shades them, cuts those that span too
 * much depth, and writes them from far to near, with one run for each stretch of indices of the
 * same slot. build_posed_mesh does this for a whole scene and also advances its clock. Most tests
 * use single-face cubes, so that index and vertex counts show exactly which faces were kept or
 * cut.
 */
#include "scene/build/posed_mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "core/scene/mesh_test_support.hpp"
#include "scene/load/install.hpp"
#include "scene/scene.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using test::full_cube;
using test::model_with;

// A cube with only the given face.
ModelCube cube_with_face(const ModelVec3& origin, const ModelVec3& size, CubeFace face,
                         const FaceUv& rectangle = {1, 0, 0, 1, 1}) {
  // The cube starts with its faces present, so they are switched off first and one is put back.
  // The first value of the rectangle is its present flag; passing 0 there would leave a cube with
  // no face.
  ModelCube cube = full_cube(origin, size);
  for (FaceUv& uv : cube.faces) uv.present = 0;
  cube.faces[static_cast<std::size_t>(face)] = rectangle;
  return cube;
}

// There is a single matrix, so only bone 0 of a model is posed; a later test relies on a second
// bone having none.
const std::vector<Affine> kOneIdentity = {kIdentityAffine};

// Keeps a pointer to the model, which must outlive the result. The 1 and 0 are the number of sheet
// frames and the current one. With built_in at 0 back faces stay, which lets many tests use the
// south face although it looks away from kFront.
VisibleSlot slot_of(const GeometryModel& model, std::uint32_t slot, std::uint8_t built_in = 0) {
  return {&model, kOneIdentity, slot, 1, 0, built_in};
}

// The camera of the worked example: straight on from 50 pixels into a 200 x 100 viewport.
constexpr OrbitCamera kFront{0, 0, 50, 0, 200, 100};

// Gives the slots in painting order, with one entry per run, so a slot whose faces were split by
// another one would appear twice.
std::vector<std::int32_t> run_slots(const PosedMesh& mesh) {
  std::vector<std::int32_t> slots;
  for (const PosedRun& run : mesh.runs) slots.push_back(run.slot);
  return slots;
}

TEST(FillPosedMesh, ProjectsOneFaceAsTwoTrianglesOfOneRun) {
  // The south face from (-8, 0, -8) to (8, 16, -8); its first corner (8, 16, -8) lies at camera
  // (8, 16, -58).
  const GeometryModel model =
      model_with({{cube_with_face({-8, 0, -8}, {16, 16, 16}, CubeFace::south)}});
  PosedMesh mesh;
  mesh.indices = {9, 9, 9};  // replaced
  EXPECT_EQ(fill_posed_mesh(std::vector<VisibleSlot>{slot_of(model, 4)}, kFront, 15.0f, mesh), 6u);
  EXPECT_EQ(mesh.indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
  ASSERT_EQ(mesh.positions.size(), 8u);
  // The numbers fit a focal length of 50 / tan(22.5 degrees) = 120.71 pixels: x is 100 + 120.71 *
  // 8 / 58 = 116.65 and y is 50 - 120.71 * 16 / 58 = 16.70, as y grows downward on the screen.
  EXPECT_NEAR(mesh.positions[0], 116.65f, 0.01f);
  EXPECT_NEAR(mesh.positions[1], 16.70f, 0.01f);
  EXPECT_NEAR(mesh.positions[2], 83.35f, 0.01f);  // then (-8, 16, -8)
  EXPECT_NEAR(mesh.positions[5], 50.0f, 0.01f);   // and (-8, 0, -8) on the middle line
  // c0 takes the rectangle's (u, v) corner, c2 the opposite one, of the 64 x 64 texture.
  constexpr float k = 1.0f / 64;
  EXPECT_EQ(mesh.uvs, (std::vector<float>{0, 0, k, 0, k, k, 0, k}));
  EXPECT_EQ(mesh.colors.size(), 4u);
  ASSERT_EQ(mesh.runs.size(), 1u);
  EXPECT_EQ(mesh.runs[0].slot, 4);
  EXPECT_EQ(mesh.runs[0].first_index, 0);
  EXPECT_EQ(mesh.runs[0].index_count, 6);
}

TEST(FillPosedMesh, ShadesByLightLevelGlowAndTheFixedLight) {
  struct Case {
    const char* what;
    float light_level;
    std::optional<std::uint8_t> glow;
    CubeFace face;
    std::uint32_t color;
  };
  // Each gray is the light factor times the brightness times 255, rounded: 0.62 * 255 = 158.1
  // gives 0x9E, and 0.62 * 0.2 * 255 = 31.6 gives 0x20. The higher of light level and glow counts,
  // so a glow of 3 changes nothing at full light. Alpha stays 0xFF even in the dark.
  const Case cases[] = {
      // The south face looks away from the light: only the ambient 0.62 of full brightness.
      {"full light", 15.0f, {}, CubeFace::south, 0xFF9E9E9E},
      {"half light gives brightness 0.2", 7.5f, {}, CubeFace::south, 0xFF202020},
      {"dark", 0.0f, {}, CubeFace::south, 0xFF000000},
      {"dark but glowing", 0.0f, 15, CubeFace::south, 0xFF9E9E9E},
      {"glow below the light level", 15.0f, 3, CubeFace::south, 0xFF9E9E9E},
      {"light above 15 is full", 40.0f, {}, CubeFace::south, 0xFF9E9E9E},
      {"a level that is no number leaves the glow", std::numeric_limits<float>::quiet_NaN(), 15,
       CubeFace::south, 0xFF9E9E9E},
      // The north face looks at the viewer: (0.62 + 0.38 * 0.75324357) * 255 = 231.09.
      {"facing the light", 15.0f, {}, CubeFace::north, 0xFFE7E7E7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GeometryModel model = model_with({{cube_with_face({-8, 0, -8}, {16, 16, 16}, c.face)}});
    model.bones[0].glow = c.glow;
    PosedMesh mesh;
    ASSERT_EQ(
        fill_posed_mesh(std::vector<VisibleSlot>{slot_of(model, 0)}, kFront, c.light_level, mesh),
        6u);
    EXPECT_EQ(mesh.colors, std::vector<std::uint32_t>(4, c.color));
  }
}

TEST(FillPosedMesh, DropsFacesThatReachTheNearPlane) {
  struct Case {
    float distance;
    std::uint32_t indices;
  };
  // A face at model z 0 lies at camera z -distance.
  const Case cases[] = {{0.05f, 0}, {0.1f, 0}, {0.15f, 6}};
  // The face is tiny so that it still fits the view at distance 0.05, where half the view's height
  // is only about 0.021.
  const GeometryModel model =
      model_with({{cube_with_face({-0.01f, 0, 0}, {0.02f, 0.02f, 1}, CubeFace::south)}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    PosedMesh mesh;
    const OrbitCamera camera{0, 0, c.distance, 0, 200, 100};
    // A face at exactly 0.1 is dropped as well. It is left out whole, so it must not leave any
    // vertices behind either.
    EXPECT_EQ(fill_posed_mesh(std::vector<VisibleSlot>{slot_of(model, 0)}, camera, 15.0f, mesh),
              c.indices);
    EXPECT_EQ(mesh.colors.size(), c.indices == 0 ? 0u : 4u);
  }
}

TEST(FillPosedMesh, PaintsTheFartherOfOverlappingFacesFirstWhateverTheSlotOrder) {
  // The near face lies at z 18 and the far one at z -4, which is 32 and 54 in front of the camera.
  // Both are square to the view, so neither is cut by depth and each gives six indices.
  const GeometryModel near =
      model_with({{cube_with_face({-4, -4, 10}, {8, 8, 8}, CubeFace::north)}});
  const GeometryModel far =
      model_with({{cube_with_face({-8, -8, -20}, {16, 16, 16}, CubeFace::north)}});
  struct Case {
    std::uint32_t near_slot;
    std::uint32_t far_slot;
  };
  for (const Case c : {Case{5, 2}, Case{2, 5}}) {
    SCOPED_TRACE(c.near_slot);
    std::vector<VisibleSlot> visible = {slot_of(near, c.near_slot), slot_of(far, c.far_slot)};
    // Keeps the list in ascending slot order. In the second case the near face therefore comes
    // first in the input and must still be painted last.
    if (c.far_slot < c.near_slot) std::swap(visible[0], visible[1]);
    PosedMesh mesh;
    EXPECT_EQ(fill_posed_mesh(visible, kFront, 15.0f, mesh), 12u);
    const std::vector<std::int32_t> expected = {static_cast<std::int32_t>(c.far_slot),
                                                static_cast<std::int32_t>(c.near_slot)};
    EXPECT_EQ(run_slots(mesh), expected);
    EXPECT_EQ(mesh.runs[1].first_index, 6);
  }
}

TEST(FillPosedMesh, PaintsCoplanarFacesInSlotOrder) {
  const GeometryModel left = model_with({{cube_with_face({-9, 0, 0}, {6, 6, 6}, CubeFace::north)}});
  const GeometryModel middle =
      model_with({{cube_with_face({-3, 0, 0}, {6, 6, 6}, CubeFace::north)}});
  const GeometryModel right = model_with({{cube_with_face({3, 0, 0}, {6, 6, 6}, CubeFace::north)}});
  // The three faces share the plane z = 6 and only touch at their edges, so depth gives no order.
  // The list is deliberately not sorted by slot, which shows that the order comes from the slot
  // numbers.
  const std::vector<VisibleSlot> visible = {slot_of(left, 7), slot_of(middle, 3),
                                            slot_of(right, 5)};
  PosedMesh mesh;
  EXPECT_EQ(fill_posed_mesh(visible, kFront, 15.0f, mesh), 18u);
  EXPECT_EQ(run_slots(mesh), (std::vector<std::int32_t>{3, 5, 7}));
}

TEST(FillPosedMesh, CutsAFaceByDepthUntilEachPieceSpansLittle) {
  // The up face of a box at y -8, spanning camera depths 40 to 80: the first cut at depth
  // sqrt(40 * 80) = 56.569, and so on down to 16 pieces of a ratio of at most 1.08.
  const GeometryModel model =
      model_with({{cube_with_face({-4, -10, -80}, {8, 2, 40}, CubeFace::up)}});
  PosedMesh mesh;
  // With distance 0 the camera sits at the origin, so a model's z is its camera z.
  const OrbitCamera camera{0, 0, 0, 0, 200, 100};
  EXPECT_EQ(fill_posed_mesh(std::vector<VisibleSlot>{slot_of(model, 1)}, camera, 15.0f, mesh), 96u);
  EXPECT_EQ(mesh.colors.size(), 64u);
  ASSERT_EQ(mesh.runs.size(), 1u);
  EXPECT_EQ(mesh.runs[0].index_count, 96);
  bool cut_at_the_mean = false;
  // The finished positions are flat and have lost their depth, so the cut is looked for among the
  // vertices of the BSP, where z is still the negative depth.
  for (const BspVertex& v : mesh.bsp.vertices) {
    cut_at_the_mean = cut_at_the_mean || std::abs(v.z + 56.569f) < 0.001f;
  }
  EXPECT_TRUE(cut_at_the_mean);
}

TEST(FillPosedMesh, CullsBackFacesOfBuiltInModelsOnly) {
  // A cube in front of the camera: the built-in one shows only the face turned to the viewer,
  // bundle geometry all six, the four sides (depths 46 to 54) each cut into four by depth.
  const GeometryModel model = model_with({{full_cube({-4, -4, -4}, {8, 8, 8})}});
  struct Case {
    std::uint8_t built_in;
    std::uint32_t indices;
  };
  // For the sides 54 / 46 = 1.174; one cut leaves a ratio of 1.083, still above 1.08, so a second
  // round makes four pieces. Front and back have a single depth and stay whole, which gives 6 * (2
  // + 16) = 108 indices.
  for (const Case c : {Case{1, 6}, Case{0, 6 * (2 + 4 * 4)}}) {
    SCOPED_TRACE(static_cast<int>(c.built_in));
    PosedMesh mesh;
    EXPECT_EQ(fill_posed_mesh(std::vector<VisibleSlot>{slot_of(model, 0, c.built_in)}, kFront,
                              15.0f, mesh),
              c.indices);
  }
  PosedMesh mesh;
  fill_posed_mesh(std::vector<VisibleSlot>{slot_of(model, 0, 1)}, kFront, 15.0f, mesh);
  EXPECT_EQ(mesh.colors, std::vector<std::uint32_t>(4, 0xFFE7E7E7));  // the north face
}

TEST(FillPosedMesh, TakesVFromTheCurrentSheetFrame) {
  GeometryModel model =
      model_with({{cube_with_face({-8, 0, -8}, {16, 16, 16}, CubeFace::south, {1, 0, 0, 16, 16})}});
  model.texture_width = 16;
  model.texture_height = 16;
  // Frame 2 of a sheet of 4. The rectangle covers the whole frame, so its v range 0 to 1 becomes
  // (2 + 0) / 4 = 0.5 to (2 + 1) / 4 = 0.75.
  const VisibleSlot sheet{&model, kOneIdentity, 0, 4, 2, 0};
  PosedMesh mesh;
  ASSERT_EQ(fill_posed_mesh(std::vector<VisibleSlot>{sheet}, kFront, 15.0f, mesh), 6u);
  for (std::size_t v = 0; v < 4; ++v) {
    EXPECT_GE(mesh.uvs[2 * v + 1], 0.5f);
    EXPECT_LE(mesh.uvs[2 * v + 1], 0.75f);
  }
  EXPECT_EQ(mesh.uvs[1], 0.5f);
  EXPECT_EQ(mesh.uvs[5], 0.75f);
}

TEST(FillPosedMesh, StopsBeforeTheIndicesWouldPassSixteenBits) {
  // 16,385 faces of four vertices: the last would need vertex 65,536.
  std::vector<ModelCube> cubes(16385, cube_with_face({-1, -1, -8}, {2, 2, 2}, CubeFace::south));
  const GeometryModel model = model_with({std::move(cubes)});
  PosedMesh mesh;
  // The faces before the limit are kept and the one that does not fit is left out: 16,384 * 4 =
  // 65,536 vertices, numbered 0 to 65,535.
  EXPECT_EQ(fill_posed_mesh(std::vector<VisibleSlot>{slot_of(model, 0)}, kFront, 15.0f, mesh),
            16384u * 6);
  EXPECT_EQ(mesh.colors.size(), 65536u);
  EXPECT_EQ(mesh.indices.back(), 65535);
}

TEST(FillPosedMesh, BuildsOnlyBonesThatHaveAMatrix) {
  const GeometryModel model =
      model_with({{cube_with_face({-8, 0, -8}, {16, 16, 16}, CubeFace::south)},
                  {cube_with_face({-8, 0, -8}, {16, 16, 16}, CubeFace::south)}});
  PosedMesh mesh;
  // Six indices and not twelve: the second bone lies beyond the end of the matrices and is
  // skipped.
  EXPECT_EQ(fill_posed_mesh(std::vector<VisibleSlot>{slot_of(model, 0)}, kFront, 15.0f, mesh), 6u);
}

TEST(BuildPosedMesh, AdvancesTheClockLikeAFrameAndEmptiesWithNothingVisible) {
  Scene scene;
  install_part(scene, 0, model_with({{cube_with_face({-8, 0, -8}, {16, 16, 16}, CubeFace::north)}}),
               0, 1, 0.2f);
  EXPECT_EQ(build_posed_mesh(scene, kFront, 2.5), 6u);
  EXPECT_EQ(scene.clock, 2.5);
  EXPECT_EQ(scene.posed.indices.size(), 6u);
  // The mesh in the scene is reused between builds, so the first build has to fill it for the
  // checks below to show that old contents are cleared.
  scene.slots[0].visible = 0;
  EXPECT_EQ(build_posed_mesh(scene, kFront, 3.0), 0u);
  EXPECT_EQ(scene.clock, 3.0);
  EXPECT_TRUE(scene.posed.positions.empty());
  EXPECT_TRUE(scene.posed.uvs.empty());
  EXPECT_TRUE(scene.posed.colors.empty());
  EXPECT_TRUE(scene.posed.indices.empty());
  EXPECT_TRUE(scene.posed.runs.empty());
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
