#pragma once
// Small 3-vectors and unit quaternions of the effect geometry, in single precision. Directions
// that are too short or not finite to normalise give nothing, and the caller picks what to use
// instead.
#include <array>
#include <cmath>
#include <optional>

namespace brisklume {

using Vec3 = std::array<float, 3>;
using Quat = std::array<float, 4>;  // x, y, z, w

inline constexpr Quat kIdentityQuat = {0.0f, 0.0f, 0.0f, 1.0f};
// Lengths at or below this count as zero.
inline constexpr float kDegenerateLength = 1e-6f;

inline Vec3 operator+(Vec3 a, Vec3 b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline Vec3 operator*(Vec3 a, float s) {
  return {a[0] * s, a[1] * s, a[2] * s};
}
inline float dot(Vec3 a, Vec3 b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline float length(Vec3 a) {
  return std::sqrt(dot(a, a));
}
inline Vec3 lerp(Vec3 a, Vec3 b, float f) {
  return a + (b - a) * f;
}

// True for a length that can divide a vector: finite and above kDegenerateLength.
inline bool usable_length(float length) {
  return length > kDegenerateLength && std::isfinite(length);
}

inline std::optional<Vec3> normalised(Vec3 a) {
  const float l = length(a);
  if (!usable_length(l)) return std::nullopt;
  return a * (1.0f / l);
}

inline float quat_length(const Quat& q) {
  return std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
}

// The quaternion divided by its length; the identity when the length is degenerate.
inline Quat normalised_or_identity(const Quat& q) {
  const float l = quat_length(q);
  if (!usable_length(l)) return kIdentityQuat;
  return {q[0] / l, q[1] / l, q[2] / l, q[3] / l};
}

// The normalised linear blend from a to b, b turned to a's side of the sphere first.
inline Quat nlerp(const Quat& a, Quat b, float f) {
  if (a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3] < 0.0f) {
    for (float& c : b) c = -c;
  }
  Quat q;
  for (int i = 0; i < 4; ++i) q[i] = a[i] + (b[i] - a[i]) * f;
  return normalised_or_identity(q);
}

// v turned by the unit quaternion q.
inline Vec3 rotate(const Quat& q, Vec3 v) {
  const Vec3 u = {q[0], q[1], q[2]};
  const Vec3 t = cross(u, v) * 2.0f;
  return v + t * q[3] + cross(u, t);
}

}  // namespace brisklume
