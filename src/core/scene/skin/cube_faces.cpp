/*
 * Computes the geometry and texture coordinates of a model cube's faces. A cube becomes an
 * axis-aligned box, and a table of low and high picks selects each face's corners from it. Callers
 * then turn corners about the pivot and normals about the origin with the same matrix, if the cube
 * has a rotation at all. Texture spans are computed apart from the box and meet the corners only
 * through their shared order.
 */
#include "scene/skin/cube_faces.hpp"

#include <cmath>
#include <cstdint>

#include "model/texture_uv.hpp"
#include "scene/rig/pose_math.hpp"

namespace brisklume {
namespace {

// Which end of the box each corner takes on x, y and z: 0 the low end, 1 the high one.
using CornerPick = std::array<std::uint8_t, 3>;

// Rows are indexed by the CubeFace value, so their order must follow the enum. Corner order is
// tied to face_corner_uvs: changing the picks of one row alone would turn or mirror that face's
// texture.
struct FaceRow {
  ModelVec3 normal;
  std::array<CornerPick, kQuadCorners> corners;
};

// By CubeFace: south, north, east, west, up, down.
constexpr std::array<FaceRow, kCubeFaceCount> kFaceRows = {{
    {{0, 0, -1}, {{{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}}},
    {{0, 0, 1}, {{{1, 1, 1}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}}}},
    {{1, 0, 0}, {{{1, 1, 0}, {1, 1, 1}, {1, 0, 1}, {1, 0, 0}}}},
    {{-1, 0, 0}, {{{0, 1, 1}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}}}},
    {{0, 1, 0}, {{{1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}}}},
    {{0, -1, 0}, {{{1, 0, 1}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}}}},
}};

const FaceRow& face_row(CubeFace face) {
  // The checked access throws std::out_of_range for a value outside the table instead of reading
  // past it.
  return kFaceRows.at(static_cast<std::size_t>(face));
}

}  // namespace

CubeBox cube_box(const ModelCube& cube) {
  const ModelVec3& o = cube.origin;
  const ModelVec3& s = cube.size;
  const float i = cube.inflate;
  CubeBox box{o[0] - i, o[0] + s[0] + i, o[1] - i, o[1] + s[1] + i, o[2] - i, o[2] + s[2] + i};
  // Replaces the inflated z extents rather than widening them: origin z 5, size 0 and inflate 0.5
  // give 4.99 to 5.01, while x and y keep their inflate.
  if (std::fabs(s[2]) < kFlatCubeSize) {
    box.z0 = o[2] - kFlatCubeHalfDepth;
    box.z1 = o[2] + kFlatCubeHalfDepth;
  }
  return box;
}

ModelVec3 cube_face_normal(CubeFace face) {
  return face_row(face).normal;
}

std::array<ModelVec3, kQuadCorners> cube_face_corners(const CubeBox& box, CubeFace face) {
  std::array<ModelVec3, kQuadCorners> corners{};
  const FaceRow& row = face_row(face);
  for (std::size_t k = 0; k < kQuadCorners; ++k) {
    const CornerPick& pick = row.corners[k];
    corners[k] = {pick[0] ? box.x1 : box.x0, pick[1] ? box.y1 : box.y0, pick[2] ? box.z1 : box.z0};
  }
  return corners;
}

std::optional<Affine> cube_rotation(const ModelCube& cube) {
  const ModelVec3& r = cube.rotation;
  // The comparison is exact, so even a tiny angle yields a matrix, while negative zero counts as
  // zero.
  if (r[0] == 0.0f && r[1] == 0.0f && r[2] == 0.0f) return std::nullopt;
  return euler_rotation(r[0], r[1], r[2]);
}

ModelVec3 rotate_about_pivot(const Affine& rotation, const ModelVec3& pivot,
                             const ModelVec3& point) {
  // The pivot is taken off before the turn and added back after it, so a point on the pivot stays
  // where it is.
  const ModelVec3 turned = transform_direction(
      rotation, {point[0] - pivot[0], point[1] - pivot[1], point[2] - pivot[2]});
  return {turned[0] + pivot[0], turned[1] + pivot[1], turned[2] + pivot[2]};
}

ModelVec3 unit_or_zero(const ModelVec3& v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Dividing a zero vector by its length would give NaN, so it is returned as it came.
  if (length == 0.0f) return v;
  return {v[0] / length, v[1] / length, v[2] / length};
}

ModelVec3 rotated_normal(const Affine& rotation, const ModelVec3& normal) {
  return unit_or_zero(transform_direction(rotation, normal));
}

FaceUvSpan face_uv_span(const FaceUv& face, float texture_width, float texture_height,
                        float frames) {
  // This places the face on the first frame of the sheet: with 4 frames, a v fraction of 0.5
  // becomes 0.125. u is untouched because frames stack vertically.
  return {uv_fraction(face.u, texture_width), uv_fraction(face.u + face.width, texture_width),
          uv_fraction(face.v, texture_height) / frames,
          uv_fraction(face.v + face.height, texture_height) / frames};
}

FaceUvSpan face_uv_span(const FaceUv& face, float texture_width, float texture_height, float frames,
                        std::uint32_t frame) {
  // Passing 1 as the frame count keeps v undivided until the frame offset is added. A v fraction
  // of 0.5 on frame 2 of 4 gives (0.5 + 2) / 4 = 0.625.
  FaceUvSpan span = face_uv_span(face, texture_width, texture_height, 1.0f);
  const auto k = static_cast<float>(frame);
  span.va = (span.va + k) / frames;
  span.vb = (span.vb + k) / frames;
  return span;
}

std::array<ModelVec2, kQuadCorners> face_corner_uvs(const FaceUvSpan& span) {
  // The first two corners share va and the last two vb, while u runs ub, ua, ua, ub around the
  // quad.
  return {{{span.ub, span.va}, {span.ua, span.va}, {span.ua, span.vb}, {span.ub, span.vb}}};
}

}  // namespace brisklume
