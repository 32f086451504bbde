/*
 * Builds, combines and inverts 3x4 row-major transforms held in 12 floats. Composite operations
 * are made from the small ones: about_pivot chains translations through compose_affine, and the
 * scale and inverse tests both rest on affine_determinant. In a product the right-hand transform
 * acts first. Nothing here keeps state, and failure is reported in the return value.
 */
#include "scene/rig/affine.hpp"

#include <cmath>
#include <cstddef>

namespace brisklume {

Affine translation(const ModelVec3& offset) {
  return {1, 0, 0, offset[0], 0, 1, 0, offset[1], 0, 0, 1, offset[2]};
}

Affine uniform_scale(float factor) {
  return {factor, 0, 0, 0, 0, factor, 0, 0, 0, 0, factor, 0};
}

Affine compose_affine(const Affine& a, const Affine& b) {
  Affine out;
  for (std::size_t r = 0; r < 3; ++r) {
    const float* row = &a[4 * r];
    for (std::size_t c = 0; c < 4; ++c) {
      float value = row[0] * b[c] + row[1] * b[4 + c] + row[2] * b[8 + c];
      if (c == 3) value += row[3];
      out[4 * r + c] = value;
    }
  }
  return out;
}

ModelVec3 transform_direction(const Affine& m, const ModelVec3& v) {
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[4] * v[0] + m[5] * v[1] + m[6] * v[2],
          m[8] * v[0] + m[9] * v[1] + m[10] * v[2]};
}

ModelVec3 transform_point(const Affine& m, const ModelVec3& p) {
  const ModelVec3 turned = transform_direction(m, p);
  return {turned[0] + m[3], turned[1] + m[7], turned[2] + m[11]};
}

Affine rotation_part(const Affine& m) {
  return {m[0], m[1], m[2], 0, m[4], m[5], m[6], 0, m[8], m[9], m[10], 0};
}

Affine about_pivot(const ModelVec3& pivot, const Affine& m) {
  const ModelVec3 back{-pivot[0], -pivot[1], -pivot[2]};
  // Read from the right: the pivot goes to the origin, m acts, the pivot goes back. With pivot y
  // 10 and scale 2, y 12 becomes 2, then 4, then 14.
  return compose_affine(compose_affine(translation(pivot), m), translation(back));
}

float affine_determinant(const Affine& m) {
  const float c00 = m[5] * m[10] - m[6] * m[9];
  const float c01 = m[6] * m[8] - m[4] * m[10];
  const float c02 = m[4] * m[9] - m[5] * m[8];
  return m[0] * c00 + m[1] * c01 + m[2] * c02;
}

UniformScale uniform_scale_of(const Affine& m) {
  const float scale = std::cbrt(affine_determinant(m));
  // A scale of 2 has determinant 8 and cube root 2. The cube root of a negative determinant is
  // negative, so a mirrored matrix fails the comparison.
  return {std::isfinite(scale) && scale > kSmallestUniformScale, scale};
}

std::optional<Affine> invert_affine(const Affine& m) {
  const float m00 = m[0], m01 = m[1], m02 = m[2];
  const float m10 = m[4], m11 = m[5], m12 = m[6];
  const float m20 = m[8], m21 = m[9], m22 = m[10];
  // Cofactors of the first row; the determinant is their expansion.
  const float c00 = m11 * m22 - m12 * m21;
  const float c01 = m12 * m20 - m10 * m22;
  const float c02 = m10 * m21 - m11 * m20;
  const float det = affine_determinant(m);
  // The finite test has to stay: NaN compares false with the limit and would pass. The magnitude
  // is compared so that mirrored matrices can still be inverted.
  if (!std::isfinite(det) || std::fabs(det) < kSmallestInvertibleDeterminant) return std::nullopt;

  Affine inv;
  inv[0] = c00 / det;
  inv[1] = (m02 * m21 - m01 * m22) / det;
  inv[2] = (m01 * m12 - m02 * m11) / det;
  // The first row's cofactors fill the first column, because the adjugate is the transposed
  // cofactor matrix.
  inv[4] = c01 / det;
  inv[5] = (m00 * m22 - m02 * m20) / det;
  inv[6] = (m02 * m10 - m00 * m12) / det;
  inv[8] = c02 / det;
  inv[9] = (m01 * m20 - m00 * m21) / det;
  inv[10] = (m00 * m11 - m01 * m10) / det;
  for (std::size_t r = 0; r < 3; ++r) {
    const float* row = &inv[4 * r];
    // Needs the finished 3x3 part of the inverse. Scale 2 with translation 6 inverts to scale 0.5
    // with translation -3.
    inv[4 * r + 3] = -(row[0] * m[3] + row[1] * m[7] + row[2] * m[11]);
  }
  return inv;
}

}  // namespace brisklume
