#include "controller/pose_blend_lanes.hpp"

#include <algorithm>
#include <array>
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
      degrees *
      Float4{kBlendRadiansPerDegree, -kBlendRadiansPerDegree, -kBlendRadiansPerDegree, 0.0f} / 2.0f;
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

// The Euler angles (radians, Y and Z as in the quaternion) of `q`, before any unwrapping.
Float4 plain_angles(Float4 q) {
  const float w = q[0];
  const float x = q[1];
  const float y = q[2];
  const float z = q[3];
  const float ax = std::atan2(2.0f * (w * x + y * z), 1.0f - 2.0f * (x * x + y * y));
  const float ay = std::asin(clamp_nan(2.0f * (w * y - x * z), -1.0f, 1.0f));
  const float az = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (y * y + z * z));
  return Float4{ax, ay, az, 0.0f};
}

// The Euler angles (degrees) of the plain angles of a quaternion nearest to the plain mix
// `mixed`, as pose_blend's: both angle triples that give the rotation are unwrapped towards the
// mix and the nearer one wins.
Float4 nearest_angles(Float4 plain, Float4 mixed) {
  const Float4 target = mixed * Float4{kBlendRadiansPerDegree, -kBlendRadiansPerDegree,
                                       -kBlendRadiansPerDegree, 0.0f};
  Float4 first = plain;
  const float first_distance = unwrap_towards(first, target);
  // x + pi, pi - y, z + pi
  Float4 second =
      with_signs(plain, Int4{0, INT32_MIN, 0, 0}) + Float4{kBlendPi, kBlendPi, kBlendPi, 0.0f};
  const float second_distance = unwrap_towards(second, target);
  const Float4 chosen = second_distance < first_distance ? second : first;
  return chosen *
         Float4{kBlendDegreesPerRadian, -kBlendDegreesPerRadian, -kBlendDegreesPerRadian, 0.0f};
}

Float4 lerp(Float4 a, Float4 b, float w) {
  return a + (b - a) * w;
}

// How a rotation mix goes on once the two quaternions are known.
enum class MixPath : std::uint8_t {
  kNormalised,  // nearly parallel: a normalised linear mix, then the Euler angles
  kSlerp,       // a slerp, then the Euler angles
  kPlainAngles  // opposite: the plain linear mix of the angles is the answer
};

// One bone's rotation mix, carried from step to step. Each step writes what the next ones read,
// so a group of mixes starts uninitialised: a list of bones costs no clearing.
struct RotationMix {
  Float4 a;  // Euler angles in degrees, lane 3 at 0
  Float4 b;
  Float4 qa;  // their quaternions, w, x, y, z
  Float4 qb;
  Float4 mixed;   // the plain linear mix of the angles
  Float4 q;       // the mixed quaternion
  Float4 result;  // the mixed Euler angles in degrees
  float d;        // qa . qb, once b is turned the shorter way when asked
  float theta;    // the angle between them, on the slerp path
  MixPath path;
};

// Mixes the rotations of `mixes`, w of the way from a to b, into their results. Each step runs
// for every mix before the next step starts: the mixes do not depend on one another, so the
// processor overlaps the library calls of one bone with those of the next. The operations of a
// mix are those of blend_bone_transform's rotation, in its order.
void mix_rotations(std::span<RotationMix> mixes, float w, bool shortest) {
  for (RotationMix& mix : mixes) {
    mix.qa = from_euler(mix.a);
    mix.qb = from_euler(mix.b);
  }
  for (RotationMix& mix : mixes) {
    mix.d = sum_in_order(mix.qa * mix.qb);
    if (shortest && mix.d < 0.0f) {
      mix.qb = mix.qb * -1.0f + mix.qb * 0.0f;
      mix.d = -mix.d;
    }
    mix.mixed = lerp(mix.a, mix.b, w);
    if (mix.d > kBlendNearlyParallel) {
      mix.path = MixPath::kNormalised;
      const Float4 sum = mix.qa * (1.0f - w) + mix.qb * w;
      mix.q = sum / std::sqrt(sum_in_order(sum * sum));
    } else if (mix.d < -kBlendNearlyParallel) {
      mix.path = MixPath::kPlainAngles;
      mix.result = mix.mixed;
    } else {
      mix.path = MixPath::kSlerp;
    }
  }
  for (RotationMix& mix : mixes) {
    if (mix.path == MixPath::kSlerp) mix.theta = std::acos(mix.d);
  }
  for (RotationMix& mix : mixes) {
    if (mix.path != MixPath::kSlerp) continue;
    const float sin_theta = std::sin(mix.theta);
    mix.q = mix.qa * (std::sin((1.0f - w) * mix.theta) / sin_theta) +
            mix.qb * (std::sin(w * mix.theta) / sin_theta);
  }
  for (RotationMix& mix : mixes) {
    if (mix.path != MixPath::kPlainAngles) mix.result = plain_angles(mix.q);
  }
  for (RotationMix& mix : mixes) {
    if (mix.path != MixPath::kPlainAngles) mix.result = nearest_angles(mix.result, mix.mixed);
  }
}

Float4 abs_lanes(Float4 v) {
  return reinterpret_cast<Float4>(reinterpret_cast<Int4>(v) & ~kSignBits);
}

bool within_lane_range(const PoseAccumulator& pose) {
  const Int4 inside = (abs_lanes(lanes(pose.rotation)) < kLargestAngle) &
                      (abs_lanes(lanes(pose.position)) < kLargestValue) &
                      (abs_lanes(lanes(pose.scale)) < kLargestValue);
  return (inside[0] & inside[1] & inside[2]) != 0;
}

std::array<float, 3> first_three(Float4 v) {
  return {v[0], v[1], v[2]};
}

// Adds lanes 0-2 of `v` into `into`.
void add_into(std::array<float, 3>& into, Float4 v) {
  into = first_three(lanes(into) + v);
}

// Mixes the positions and scales of one bone and folds them into `into`.
void fold_blended_position_and_scale(PoseAccumulator& into, const PoseAccumulator& a,
                                     const PoseAccumulator& b, float w) {
  add_into(into.position, lerp(lanes(a.position), lanes(b.position), w));
  into.scale = first_three(lanes(into.scale) * lerp(lanes(a.scale), lanes(b.scale), w));
}

// Bones whose rotations are mixed side by side; a list folds in groups of this many.
constexpr std::size_t kMixGroup = 8;

}  // namespace

PoseAccumulator blend_bone_lanes(const PoseAccumulator& a, const PoseAccumulator& b, float w,
                                 bool shortest) {
  if (w <= 0.0f) return a;
  if (w >= 1.0f) return b;
  if (std::isnan(w) || !within_lane_range(a) || !within_lane_range(b)) {
    return blend_bone_transform(a, b, w, shortest);
  }
  PoseAccumulator out;
  if (a.rotation == b.rotation) {
    out.rotation = a.rotation;
  } else {
    RotationMix mix;
    mix.a = lanes(a.rotation);
    mix.b = lanes(b.rotation);
    mix_rotations({&mix, 1}, w, shortest);
    out.rotation = first_three(mix.result);
  }
  out.position = first_three(lerp(lanes(a.position), lanes(b.position), w));
  out.scale = first_three(lerp(lanes(a.scale), lanes(b.scale), w));
  return out;
}

void fold_blended_poses(std::span<PoseAccumulator> into, std::span<const PoseAccumulator> previous,
                        std::span<const PoseAccumulator> current, float w, bool shortest) {
  const std::size_t count = std::min({into.size(), previous.size(), current.size()});
  // At w <= 0 or w >= 1 a blend is one of its poses; a NaN weight takes the scalar blend.
  if (!(w > 0.0f && w < 1.0f)) {
    for (std::size_t i = 0; i < count; ++i) {
      fold_pose(into[i], blend_bone_transform(previous[i], current[i], w, shortest));
    }
    return;
  }
  std::array<RotationMix, kMixGroup> mixes;
  std::array<PoseAccumulator*, kMixGroup> targets;
  for (std::size_t start = 0; start < count; start += kMixGroup) {
    const std::size_t end = std::min(count, start + kMixGroup);
    std::size_t mixing = 0;
    for (std::size_t i = start; i < end; ++i) {
      const PoseAccumulator& a = previous[i];
      const PoseAccumulator& b = current[i];
      if (!within_lane_range(a) || !within_lane_range(b)) {
        fold_pose(into[i], blend_bone_transform(a, b, w, shortest));
        continue;
      }
      fold_blended_position_and_scale(into[i], a, b, w);
      if (a.rotation == b.rotation) {
        add_into(into[i].rotation, lanes(a.rotation));
        continue;
      }
      mixes[mixing].a = lanes(a.rotation);
      mixes[mixing].b = lanes(b.rotation);
      targets[mixing] = &into[i];
      ++mixing;
    }
    mix_rotations({mixes.data(), mixing}, w, shortest);
    for (std::size_t k = 0; k < mixing; ++k) add_into(targets[k]->rotation, mixes[k].result);
  }
}

}  // namespace brisklume
