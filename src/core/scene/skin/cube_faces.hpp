#pragma once
// The quads of a model cube: its box, the four corners and the normal of each face, the cube's
// own rotation about its pivot and the texture coordinates of a face. Every mesh the scene builds
// from part models takes its corners, normals and uvs from here, so that they all agree.
//
//   const CubeBox box = cube_box(cube);
//   const std::optional<Affine> turn = cube_rotation(cube);
//   for (CubeFace face : faces whose present flag is set) {
//     for (const ModelVec3& corner : cube_face_corners(box, face))
//       position = turn ? rotate_about_pivot(*turn, cube.pivot, corner) : corner;
//     normal = turn ? rotated_normal(*turn, cube_face_normal(face)) : cube_face_normal(face);
//     uvs = face_corner_uvs(face_uv_span(cube.face(face), width, height, frames));
//   }
//
// Corners come in the order a face is drawn; its texture rectangle's (u, v) corner lands on the
// second corner and its v edge along the face's top (the up face's north edge, the down face's
// south edge).
#include <array>
#include <cstdint>
#include <optional>

#include "model/geometry_model.hpp"
#include "scene/rig/affine.hpp"

namespace brisklume {

inline constexpr std::size_t kQuadCorners = 4;

// A size below this is a flat cube: it gets kFlatCubeHalfDepth on either side instead, so that
// both of its faces have a depth to sort by. Only z is treated this way.
inline constexpr float kFlatCubeSize = 0.0001f;
inline constexpr float kFlatCubeHalfDepth = 0.01f;

// The cube's extents in model space before its rotation, inflate included.
struct CubeBox {
  float x0 = 0.0f;
  float x1 = 0.0f;
  float y0 = 0.0f;
  float y1 = 0.0f;
  float z0 = 0.0f;
  float z1 = 0.0f;
};

CubeBox cube_box(const ModelCube& cube);

// The face's outward normal before the cube's rotation.
ModelVec3 cube_face_normal(CubeFace face);

// The face's corners on the box, in drawing order.
std::array<ModelVec3, kQuadCorners> cube_face_corners(const CubeBox& box, CubeFace face);

// Rz(-z)·Ry(-y)·Rx(x) of the cube's rotation in degrees; none when all three angles are 0, as
// the cube then sits as it is whatever its pivot.
std::optional<Affine> cube_rotation(const ModelCube& cube);

// R·(point - pivot) + pivot.
ModelVec3 rotate_about_pivot(const Affine& rotation, const ModelVec3& pivot,
                             const ModelVec3& point);

// v divided by its length, unless the length is exactly 0.
ModelVec3 unit_or_zero(const ModelVec3& v);

// R·normal divided by its length, unless the length is 0.
ModelVec3 rotated_normal(const Affine& rotation, const ModelVec3& normal);

// A face's texture rectangle as fractions: u of the texture width, v of the height of one frame
// of a sheet of `frames` (at least 1) frames stacked vertically.
struct FaceUvSpan {
  float ua = 0.0f;
  float ub = 0.0f;
  float va = 0.0f;
  float vb = 0.0f;
};

FaceUvSpan face_uv_span(const FaceUv& face, float texture_width, float texture_height,
                        float frames);

// The same rectangle on sheet frame `frame`: v is (v / height + frame) / frames.
FaceUvSpan face_uv_span(const FaceUv& face, float texture_width, float texture_height, float frames,
                        std::uint32_t frame);

// The uvs of the face's corners, in the order of cube_face_corners.
std::array<ModelVec2, kQuadCorners> face_corner_uvs(const FaceUvSpan& span);

}  // namespace brisklume
