#include "controller/pose_blend.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "util/float_math.hpp"

namespace brisklume {

namespace {

constexpr float kNearlyParallel = kBlendNearlyParallel;
constexpr float kPi = kBlendPi;
constexpr float kTwoPi = kBlendTwoPi;
constexpr float kRadiansPerDegree = kBlendRadiansPerDegree;
constexpr float kDegreesPerRadian = kBlendDegreesPerRadian;

struct Quaternion {
  float w = 1.0f;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

using Angles = std::array<float, 3>;

// std::round, bit for bit, but inline: without SSE4.1 the compiler calls libm. Below 2^23 the
// whole part is exact through an integer and the fraction left is exact too; NaN, infinities
// and larger values (all whole already) go to std::round.
float round_half_away(float x) {
  const float magnitude = std::fabs(x);
  if (!(magnitude < 0x1p23f)) return std::round(x);
  float whole = static_cast<float>(static_cast<std::int32_t>(magnitude));
  if (magnitude - whole >= 0.5f) whole += 1.0f;
  return std::copysign(whole, x);
}

struct CosSin {
  float cos = 1.0f;
  float sin = 0.0f;
};

// The cosine and sine of an angle in radians. Rotations often leave an axis at 0, whose cosine
// is 1 and whose sine is the zero itself (sign kept): those take no library call.
CosSin cos_sin(float radians) {
  if (radians == 0.0f) return {1.0f, radians};
  return {std::cos(radians), std::sin(radians)};
}

// Qz(-z) * Qy(-y) * Qx(x) of Euler angles in degrees: the Y and Z angles turn the other way.
Quaternion from_euler(const Angles& degrees) {
  const auto [cx, sx] = cos_sin(degrees[0] * kRadiansPerDegree / 2.0f);
  const auto [cy, sy] = cos_sin(-degrees[1] * kRadiansPerDegree / 2.0f);
  const auto [cz, sz] = cos_sin(-degrees[2] * kRadiansPerDegree / 2.0f);
  return {cz * cy * cx + sz * sy * sx, cz * cy * sx - sz * sy * cx, cz * sy * cx + sz * cy * sx,
          sz * cy * cx - cz * sy * sx};
}

float quaternion_dot(const Quaternion& a, const Quaternion& b) {
  return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}

Quaternion scaled_sum(const Quaternion& a, float fa, const Quaternion& b, float fb) {
  return {a.w * fa + b.w * fb, a.x * fa + b.x * fb, a.y * fa + b.y * fb, a.z * fa + b.z * fb};
}

Quaternion normalised_quaternion(const Quaternion& q) {
  const float length = std::sqrt(quaternion_dot(q, q));
  return {q.w / length, q.x / length, q.y / length, q.z / length};
}

Angles lerp_angles(const Angles& a, const Angles& b, float w) {
  return {a[0] + (b[0] - a[0]) * w, a[1] + (b[1] - a[1]) * w, a[2] + (b[2] - a[2]) * w};
}

// Moves each angle by whole turns to the one nearest `target`; the squared distance left.
float unwrap_towards(Angles& radians, const Angles& target) {
  float distance = 0.0f;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    radians[axis] += kTwoPi * round_half_away((target[axis] - radians[axis]) / kTwoPi);
    const float off = radians[axis] - target[axis];
    distance += off * off;
  }
  return distance;
}

// The Euler angles (degrees) of `q` nearest to the plain mix `mixed` of the two rotations. Both
// angle triples that give `q` are unwrapped towards the mix and the nearer one wins.
Angles to_euler_near(const Quaternion& q, const Angles& mixed) {
  const float x = std::atan2(2.0f * (q.w * q.x + q.y * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
  const float y = std::asin(clamp_nan(2.0f * (q.w * q.y - q.x * q.z), -1.0f, 1.0f));
  const float z = std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
  const Angles target{mixed[0] * kRadiansPerDegree, -mixed[1] * kRadiansPerDegree,
                      -mixed[2] * kRadiansPerDegree};
  const Angles plain{x, y, z};
  Angles first = plain;
  float first_distance = unwrap_towards(first, target);
  if (!std::isfinite(first_distance)) {
    first = plain;
    first_distance = std::numeric_limits<float>::infinity();
  }
  Angles second{x + kPi, kPi - y, z + kPi};
  const float second_distance = unwrap_towards(second, target);
  const Angles& chosen = second_distance < first_distance ? second : first;
  return {chosen[0] * kDegreesPerRadian, -chosen[1] * kDegreesPerRadian,
          -chosen[2] * kDegreesPerRadian};
}

Angles blend_rotation(const Angles& a, const Angles& b, float w, bool shortest) {
  const Quaternion qa = from_euler(a);
  Quaternion qb = from_euler(b);
  float d = quaternion_dot(qa, qb);
  if (shortest && d < 0.0f) {
    qb = scaled_sum(qb, -1.0f, qb, 0.0f);
    d = -d;
  }
  const Angles mixed = lerp_angles(a, b, w);
  Quaternion q;
  if (d > kNearlyParallel) {
    q = normalised_quaternion(scaled_sum(qa, 1.0f - w, qb, w));
  } else if (d < -kNearlyParallel) {
    return mixed;
  } else {
    const float theta = std::acos(d);
    const float sin_theta = std::sin(theta);
    q = scaled_sum(qa, std::sin((1.0f - w) * theta) / sin_theta, qb,
                   std::sin(w * theta) / sin_theta);
  }
  return to_euler_near(q, mixed);
}

}  // namespace

float sample_blend_curve(std::span<const CurvePoint> points, float x) {
  if (points.empty()) return x;
  if (x <= points.front().time) return points.front().value;
  if (x >= points.back().time) return points.back().value;
  if (std::isnan(x)) return x;
  const auto after = std::upper_bound(points.begin(), points.end(), x,
                                      [](float t, const CurvePoint& p) { return t < p.time; });
  const CurvePoint& a = *(after - 1);
  const CurvePoint& b = *after;
  const float span = b.time - a.time;
  if (!(span > 0.0f)) return b.value;
  return a.value + (x - a.time) * (b.value - a.value) / span;
}

float blend_transition_weight(const BlendTransition& blend, float elapsed) {
  float weight = 0.0f;
  switch (blend.kind) {
    case BlendKind::kNone:
      return 0.0f;
    case BlendKind::kSeconds:
      if (!(blend.seconds > 0.0f)) return 0.0f;
      weight = 1.0f - elapsed / blend.seconds;
      break;
    case BlendKind::kCurve:
      if (blend.curve.empty() || !(elapsed <= blend.curve.back().time)) return 0.0f;
      weight = sample_blend_curve(blend.curve, elapsed);
      break;
  }
  if (std::isnan(weight)) return 0.0f;
  return clamp_nan(weight, 0.0f, 1.0f);
}

PoseAccumulator blend_bone_transform(const PoseAccumulator& a, const PoseAccumulator& b, float w,
                                     bool shortest) {
  if (w <= 0.0f) return a;
  if (w >= 1.0f) return b;
  PoseAccumulator out;
  out.rotation =
      a.rotation == b.rotation ? a.rotation : blend_rotation(a.rotation, b.rotation, w, shortest);
  out.position = lerp_angles(a.position, b.position, w);
  out.scale = lerp_angles(a.scale, b.scale, w);
  return out;
}

}  // namespace brisklume
