#pragma once
// The 3x4 transforms the scene shares with the host: 12 floats stored row by row, (m00, m01, m02,
// tx), (m10, m11, m12, ty), (m20, m21, m22, tz), acting on column vectors as M·p + t. A product
// reads both sides as 4x4 matrices with the implicit last row (0, 0, 0, 1).
//
//   Affine world = compose_affine(parent, local);
//   Affine scaled = about_pivot(pivot, uniform_scale(2.0f));   // T(pivot)·S·T(-pivot)
//   if (std::optional<Affine> inverse = invert_affine(world)) ...
//
// Everything is single precision and evaluated term by term in the order written here, so that
// the same inputs give the same bits on every compiler we build with.
#include <array>
#include <optional>

#include "model/geometry_model.hpp"

namespace brisklume {

using Affine = std::array<float, 12>;

inline constexpr Affine kIdentityAffine{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// The smallest determinant magnitude invert_affine accepts: below it the inverse's entries grow
// past anything a pose can use.
inline constexpr float kSmallestInvertibleDeterminant = 1e-12f;

// T(offset).
Affine translation(const ModelVec3& offset);

// S(factor, factor, factor).
Affine uniform_scale(float factor);

// A·B. Each entry is a[r][0]·b[0][c] + a[r][1]·b[1][c] + a[r][2]·b[2][c], added left to right,
// plus a[r][3] in the translation column.
Affine compose_affine(const Affine& a, const Affine& b);

// M·p + t, and the 3x3 part alone applied to a direction.
ModelVec3 transform_point(const Affine& m, const ModelVec3& p);
ModelVec3 transform_direction(const Affine& m, const ModelVec3& v);

// The 3x3 part of M with a zero translation.
Affine rotation_part(const Affine& m);

// T(pivot)·M·T(-pivot): M applied about the pivot instead of the origin.
Affine about_pivot(const ModelVec3& pivot, const Affine& m);

// The determinant of M's 3x3 part, expanded along its first row.
float affine_determinant(const Affine& m);

// The smallest uniform scale uniform_scale_of counts as valid.
inline constexpr float kSmallestUniformScale = 1e-6f;

struct UniformScale {
  bool valid = false;
  float scale = 0.0f;
};

// The uniform scale of M: the cube root of its determinant, valid when finite and above
// kSmallestUniformScale (a mirrored or flattened M has none).
UniformScale uniform_scale_of(const Affine& m);

// The inverse of M, or none when the determinant of its 3x3 part is not finite or smaller in
// magnitude than kSmallestInvertibleDeterminant (a flattened axis would give infinities). The
// inverse's 3x3 part is the adjugate divided by the determinant, its translation -(inverse)·t.
std::optional<Affine> invert_affine(const Affine& m);

}  // namespace brisklume
