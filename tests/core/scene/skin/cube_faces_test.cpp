/*
 * Checks the geometry of a single cube against values worked out by hand. The box built from
 * origin, size and inflate is what the face corners are read from, while the optional matrix from
 * cube_rotation is applied to points about the cube's pivot and to normals. Texture coordinates
 * are tested apart from that, first as a span on the sheet and then spread over the four corners.
 * Turned points are compared with a tolerance, whole-number corners exactly.
 */
#include "scene/skin/cube_faces.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/scene/pose_test_support.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using test::expect_near;

ModelCube cube_at(const ModelVec3& origin, const ModelVec3& size, float inflate = 0.0f) {
  ModelCube cube;
  cube.origin = origin;
  cube.size = size;
  cube.inflate = inflate;
  return cube;
}

TEST(CubeBox, InflatesEveryAxisButGivesAFlatZAFixedDepth) {
  struct Case {
    const char* what;
    ModelVec3 size;
    float inflate;
    CubeBox box;
  };
  // Inflate pushes both ends out: x from 1 to 5 becomes 0.5 to 5.5. A z size near zero, even
  // slightly negative, gives 3 - 0.01 to 3 + 0.01 instead, with inflate ignored. A negative size
  // does not swap the ends, so x0 can be greater than x1.
  const Case cases[] = {
      {"plain", {4, 5, 6}, 0.0f, {1, 5, 2, 7, 3, 9}},
      {"inflated", {4, 5, 6}, 0.5f, {0.5f, 5.5f, 1.5f, 7.5f, 2.5f, 9.5f}},
      {"flat z", {4, 5, 0}, 0.5f, {0.5f, 5.5f, 1.5f, 7.5f, 2.99f, 3.01f}},
      {"nearly flat z", {4, 5, -0.00005f}, 0.0f, {1, 5, 2, 7, 2.99f, 3.01f}},
      {"flat x keeps its inflate", {0, 5, 6}, 0.5f, {0.5f, 1.5f, 1.5f, 7.5f, 2.5f, 9.5f}},
      {"negative size", {-2, 5, 6}, 0.0f, {1, -1, 2, 7, 3, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CubeBox box = cube_box(cube_at({1, 2, 3}, c.size, c.inflate));
    EXPECT_FLOAT_EQ(box.x0, c.box.x0);
    EXPECT_FLOAT_EQ(box.x1, c.box.x1);
    EXPECT_FLOAT_EQ(box.y0, c.box.y0);
    EXPECT_FLOAT_EQ(box.y1, c.box.y1);
    EXPECT_FLOAT_EQ(box.z0, c.box.z0);
    EXPECT_FLOAT_EQ(box.z1, c.box.z1);
  }
}

TEST(CubeFaceCorners, FollowTheFaceTableOutwardFromEveryFace) {
  const CubeBox box = cube_box(cube_at({1, 2, 3}, {4, 5, 6}));
  struct Case {
    CubeFace face;
    ModelVec3 normal;
    std::array<ModelVec3, 4> corners;
  };
  // Order matters as well as position: the corners go round the face counter-clockwise as seen
  // from outside. In this table south is the low z side and north the high one.
  const Case cases[] = {
      {CubeFace::south, {0, 0, -1}, {{{1, 7, 3}, {5, 7, 3}, {5, 2, 3}, {1, 2, 3}}}},
      {CubeFace::north, {0, 0, 1}, {{{5, 7, 9}, {1, 7, 9}, {1, 2, 9}, {5, 2, 9}}}},
      {CubeFace::east, {1, 0, 0}, {{{5, 7, 3}, {5, 7, 9}, {5, 2, 9}, {5, 2, 3}}}},
      {CubeFace::west, {-1, 0, 0}, {{{1, 7, 9}, {1, 7, 3}, {1, 2, 3}, {1, 2, 9}}}},
      {CubeFace::up, {0, 1, 0}, {{{5, 7, 3}, {1, 7, 3}, {1, 7, 9}, {5, 7, 9}}}},
      {CubeFace::down, {0, -1, 0}, {{{5, 2, 9}, {1, 2, 9}, {1, 2, 3}, {5, 2, 3}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.face));
    EXPECT_EQ(cube_face_normal(c.face), c.normal);
    EXPECT_EQ(cube_face_corners(box, c.face), c.corners);
  }
}

TEST(CubeRotation, TurnsAboutThePivotOnlyWhenSomeAngleIsSet) {
  ModelCube cube = cube_at({0, 0, 0}, {1, 1, 1});
  cube.pivot = {1, 2, 3};
  // A pivot alone does not make a rotation; with all angles zero the optional is empty.
  EXPECT_FALSE(cube_rotation(cube));
  cube.rotation = {0, 0, 90};
  const std::optional<Affine> turn = cube_rotation(cube);
  ASSERT_TRUE(turn);
  // Relative to the pivot the corner is (-1, -1, -3); the turn makes that (-1, 1, -3), and adding
  // the pivot back gives (0, 3, 0).
  expect_near(rotate_about_pivot(*turn, cube.pivot, {0, 1, 0}), {0, 3, 0}, "corner");
  expect_near(rotate_about_pivot(*turn, cube.pivot, cube.pivot), {1, 2, 3}, "pivot");
  // The south normal has no part in z's plane: it stays; the east one turns with the cube.
  expect_near(rotated_normal(*turn, cube_face_normal(CubeFace::south)), {0, 0, -1}, "south");
  expect_near(rotated_normal(*turn, cube_face_normal(CubeFace::east)), {0, -1, 0}, "east");
  // The x angle keeps its sign, y and z turn the other way round.
  cube.rotation = {90, 0, 0};
  expect_near(rotated_normal(*cube_rotation(cube), {0, 1, 0}), {0, 0, 1}, "x");
  cube.rotation = {0, 90, 0};
  expect_near(rotated_normal(*cube_rotation(cube), {1, 0, 0}), {0, 0, 1}, "y");
}

TEST(RotatedNormal, ScalesToUnitLengthButLeavesAZeroLengthAlone) {
  const Affine doubled = uniform_scale(2.0f);
  EXPECT_EQ(rotated_normal(doubled, {0, 1, 0}), (ModelVec3{0, 1, 0}));
  // This matrix drops y, so the normal shrinks to zero length; dividing by that length would give
  // NaN.
  const Affine flat{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  EXPECT_EQ(rotated_normal(flat, {0, 1, 0}), (ModelVec3{0, 0, 0}));
}

TEST(FaceUvSpan, GivesFractionsOfTheTextureAndOfOneSheetFrame) {
  struct Case {
    const char* what;
    FaceUv face;
    float width;
    float height;
    float frames;
    FaceUvSpan span;
  };
  // In the first case u runs from 4/64 to 8/64, and v ends at 2/32 halved by the two frames, 1/32.
  // Negative sizes reverse the span instead of being reordered, and a zero texture size gives
  // zeros instead of a division by zero.
  const Case cases[] = {
      {"two frames", {1, 4, 0, 4, 2}, 64, 32, 2, {1.0f / 16, 1.0f / 8, 0, 1.0f / 32}},
      {"one frame", {1, 4, 8, 4, 2}, 64, 32, 1, {1.0f / 16, 1.0f / 8, 0.25f, 0.3125f}},
      {"mirrored", {1, 8, 8, -4, -8}, 16, 16, 1, {0.5f, 0.25f, 0.5f, 0}},
      {"no texture size", {1, 4, 8, 4, 2}, 0, 0, 1, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FaceUvSpan span = face_uv_span(c.face, c.width, c.height, c.frames);
    EXPECT_FLOAT_EQ(span.ua, c.span.ua);
    EXPECT_FLOAT_EQ(span.ub, c.span.ub);
    EXPECT_FLOAT_EQ(span.va, c.span.va);
    EXPECT_FLOAT_EQ(span.vb, c.span.vb);
  }
  // The first corner takes the far u (ub) with the near v (va), so u runs backwards along the top
  // edge.
  const std::array<ModelVec2, 4> uvs = face_corner_uvs({1, 2, 3, 4});
  EXPECT_EQ(uvs, (std::array<ModelVec2, 4>{{{2, 3}, {1, 3}, {1, 4}, {2, 4}}}));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
