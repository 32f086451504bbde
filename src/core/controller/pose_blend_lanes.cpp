#include "controller/pose_blend_lanes.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "controller/pose_blend.hpp"
#include "util/float_math.hpp"

namespace brisklume {

namespace {

// Four floats in one register, through the compilers' vector extension (plain SSE on x86): an
// angle triple or a position in lanes 0-2 with lane 3 at 0, or a quaternion as w, x, y, z. Each
// lane takes the IEEE operation the scalar form takes, so its bits are the scalar ones.
using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));

constexpr Int4 kSignBits = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
// Negates lanes 1 and 3: x - y is x + (-y), bit for bit.
constexpr Int4 kOddSigns = {0, INT32_MIN, 0, INT32_MIN};

constexpr float kLargestAngle = 1.0e6f;
constexpr float kLargestValue = 1.0e18f;

Float4 lanes(const std::array<float, 3>& v) {
  return Float4{v[0], v[1], v[2], 0.0f};
}

Float4 with_signs(Float4 v, Int4 signs) {
  return reinterpret_cast<Float4>(reinterpret_cast<Int4>(v) ^ signs);
}

// ((v0 + v1) + v2) + v3, the order of the scalar dot product.
float sum_in_order(Float4 v) {
  return ((v[0] + v[1]) + v[2]) + v[3];
}

// Qz(-z) * Qy(-y) * Qx(x) of Euler angles in degrees, as w, x, y, z.
Float4 from_euler(Float4 degrees) {
  const Float4 halves =
      degrees * Float4{kBlendRadiansPerDegree, -kBlendRadiansPerDegree, -kBlendRadiansPerDegree,
                       0.0f} /
      2.0f;
  // An axis at 0 takes no library call: its cosine is 1 and its sine the zero itself, sign kept.
  Float4 c{1.0f, 1.0f, 1.0f, 1.0f};
  Float4 s = halves;
  for (int axis = 0; axis < 3; ++axis) {
    if (halves[axis] != 0.0f) {
      c[axis] = std::cos(halves[axis]);
      s[axis] = std::sin(halves[axis]);
    }
  }
  // Lanes 0-2 of c and s: x, y, z.
  const Float4 first = Float4{c[2], c[2], c[2], s[2]} * Float4{c[1], c[1], s[1], c[1]} *
                       Float4{c[0], s[0], c[0], c[0]};
  const Float4 second = Float4{s[2], s[2], s[2], c[2]} * Float4{s[1], s[1], c[1], s[1]} *
                        Float4{s[0], c[0], s[0], s[0]};
  return first + with_signs(second, kOddSigns);
}

// unwrap_towards of pose_blend, in lanes 0-2. The counts of turns stay below 2^23 (angles within
// a million degrees), where the conversion through an integer rounds exactly: half away from 0,
// + 1 where the fraction is at least a half.
float unwrap_towards(Float4& radians, Float4 target) {
  const Float4 turns = (target - radians) / kBlendTwoPi;
  const Float4 magnitude = reinterpret_cast<Float4>(reinterpret_cast<Int4>(turns) & ~kSignBits);
  const Float4 whole = __builtin_convertvector(__builtin_convertvector(magnitude, Int4), Float4);
  const Int4 halfway = magnitude - whole >= 0.5f;
  const Float4 up = reinterpret_cast<Float4>(halfway & reinterpret_cast<Int4>(Float4{} + 1.0f));
  const Float4 rounded = reinterpret_cast<Float4>(reinterpret_cast<Int4>(whole + up) |
                                                  (reinterpret_cast<Int4>(turns) & kSignBits));
  radians += kBlendTwoPi * rounded;
  const Float4 off = radians - target;
  const Float4 squares = off * off;
  return ((0.0f + squares[0]) + squares[1]) + squares[2];
}

// The Euler angles (degrees) of `q` nearest to the plain mix `mixed`, as pose_blend's.
Float4 to_euler_near(Float4 q, Float4 mixed) {
  const float w = q[0];
  const float x = q[1];
  const float y = q[2];
  const float z = q[3];
  const float ax = std::atan2(2.0f * (w * x + y * z), 1.0f - 2.0f * (x * x + y * y));
  const float ay = std::asin(clamp_nan(2.0f * (w * y - x * z), -1.0f, 1.0f));
  const float az = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (y * y + z * z));
  const Float4 target = mixed * Float4{kBlendRadiansPerDegree, -kBlendRadiansPerDegree,
                                       -kBlendRadiansPerDegree, 0.0f};
  Float4 first{ax, ay, az, 0.0f};
  const float first_distance = unwrap_towards(first, target);
  // x + pi, pi - y, z + pi
  Float4 second = Float4{ax, -ay, az, 0.0f} + Float4{kBlendPi, kBlendPi, kBlendPi, 0.0f};
  const float second_distance = unwrap_towards(second, target);
  const Float4 chosen = second_distance < first_distance ? second : first;
  return chosen *
         Float4{kBlendDegreesPerRadian, -kBlendDegreesPerRadian, -kBlendDegreesPerRadian, 0.0f};
}

Float4 lerp(Float4 a, Float4 b, float w) {
  return a + (b - a) * w;
}

Float4 blend_rotation(Float4 a, Float4 b, float w, bool shortest) {
  const Float4 qa = from_euler(a);
  Float4 qb = from_euler(b);
  float d = sum_in_order(qa * qb);
  if (shortest && d < 0.0f) {
    qb = qb * -1.0f + qb * 0.0f;
    d = -d;
  }
  const Float4 mixed = lerp(a, b, w);
  Float4 q;
  if (d > kBlendNearlyParallel) {
    const Float4 sum = qa * (1.0f - w) + qb * w;
    q = sum / std::sqrt(sum_in_order(sum * sum));
  } else if (d < -kBlendNearlyParallel) {
    return mixed;
  } else {
    const float theta = std::acos(d);
    const float sin_theta = std::sin(theta);
    q = qa * (std::sin((1.0f - w) * theta) / sin_theta) + qb * (std::sin(w * theta) / sin_theta);
  }
  return to_euler_near(q, mixed);
}

bool within_lane_range(const PoseAccumulator& pose) {
  for (std::size_t axis = 0; axis < 3; ++axis) {
    if (!(std::fabs(pose.rotation[axis]) < kLargestAngle) ||
        !(std::fabs(pose.position[axis]) < kLargestValue) ||
        !(std::fabs(pose.scale[axis]) < kLargestValue)) {
      return false;
    }
  }
  return true;
}

std::array<float, 3> first_three(Float4 v) {
  return {v[0], v[1], v[2]};
}

}  // namespace

PoseAccumulator blend_bone_lanes(const PoseAccumulator& a, const PoseAccumulator& b, float w,
                                 bool shortest) {
  if (w <= 0.0f) return a;
  if (w >= 1.0f) return b;
  if (std::isnan(w) || !within_lane_range(a) || !within_lane_range(b)) {
    return blend_bone_transform(a, b, w, shortest);
  }
  PoseAccumulator out;
  out.rotation = a.rotation == b.rotation
                     ? a.rotation
                     : first_three(blend_rotation(lanes(a.rotation), lanes(b.rotation), w, shortest));
  out.position = first_three(lerp(lanes(a.position), lanes(b.position), w));
  out.scale = first_three(lerp(lanes(a.scale), lanes(b.scale), w));
  return out;
}

}  // namespace brisklume
