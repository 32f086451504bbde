#include "controller/pose_blend_lanes.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "controller/pose_blend.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brisklume {

namespace {

// Four floats in one register, through the compilers' vector extension (plain SSE on x86): a
// position or a scale in lanes 0-2 with lane 3 at 0, or one value of four bones of a rotation
// mix. Each lane takes the IEEE operation the scalar form takes, so its bits are the scalar ones.
using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));

constexpr Int4 kSignBits = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};

constexpr float kLargestAngle = 1.0e6f;
constexpr float kLargestValue = 1.0e18f;

Float4 lanes(const std::array<float, 3>& v) {
  return Float4{v[0], v[1], v[2], 0.0f};
}

// `yes` in the lanes where `mask` is set, `no` in the others.
Float4 select(Int4 mask, Float4 yes, Float4 no) {
  return reinterpret_cast<Float4>((mask & reinterpret_cast<Int4>(yes)) |
                                  (~mask & reinterpret_cast<Int4>(no)));
}

Float4 lerp_lanes(Float4 a, Float4 b, float w) {
  return a + (b - a) * w;
}

// Bones whose rotations are mixed side by side; a list folds in groups of this many.
constexpr std::size_t kMixGroup = 8;
constexpr std::size_t kLaneCount = 4;

// One value of each bone of a group: bone k in element k. The arithmetic between the library
// calls loads four bones' values into the lanes of a Float4 and runs them together; the library
// calls run one element at a time in tight loops.
struct alignas(16) GroupValues {
  // Each step writes every element it hands on, so a group costs no clearing.
  std::array<float, kMixGroup> of;

  Float4 block(std::size_t first) const {
    Float4 v;
    std::memcpy(&v, &of[first], sizeof v);
    return v;
  }
  void set_block(std::size_t first, Float4 v) { std::memcpy(&of[first], &v, sizeof v); }
};

using GroupTriple = std::array<GroupValues, 3>;      // x, y, z
using GroupQuaternion = std::array<GroupValues, 4>;  // w, x, y, z

// The rotation mixes of a group of bones, each step for every bone before the next step starts:
// the mixes do not depend on one another, so the library calls of one bone overlap with those of
// the next.
struct MixGroup {
  std::size_t count = 0;
  std::array<GroupTriple, 2> cos;  // of the half angles in radians of a and b
  std::array<GroupTriple, 2> sin;  // the half angles themselves until their sines replace them
  std::array<GroupQuaternion, 2> quaternion;  // of a and of b, b turned the shorter way when asked
  GroupValues d;                              // qa . qb
  GroupTriple mixed;                          // the plain linear mix of the angles
  GroupQuaternion q;                          // the mixed quaternion on the normalised path
  GroupValues slerp_a;                        // on the slerp path, the factors of qa and qb
  GroupValues slerp_b;
  GroupTriple atan2_y;  // the arguments of the plain angles' library calls, then their results
  GroupTriple atan2_x;
  GroupTriple result;  // the mixed Euler angles in degrees
};

// The cosines start at 1: an axis at 0 takes no library call, its cosine is 1 and its sine the
// zero itself, sign kept.
void set_unit_cosines(MixGroup& group) {
  for (std::size_t r = 0; r < 2; ++r) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
      for (std::size_t first = 0; first < group.count; first += kLaneCount) {
        group.cos[r][axis].set_block(first, Float4{} + 1.0f);
      }
    }
  }
}

void take_cos_sin(MixGroup& group) {
  for (std::size_t r = 0; r < 2; ++r) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
      GroupValues& cos = group.cos[r][axis];
      GroupValues& sin = group.sin[r][axis];
      for (std::size_t k = 0; k < group.count; ++k) {
        const float half = sin.of[k];
        if (half != 0.0f) {
          cos.of[k] = std::cos(half);
          sin.of[k] = std::sin(half);
        }
      }
    }
  }
}

// Whether every lane of a comparison's mask is set.
bool all_lanes(Int4 mask) {
#if defined(__SSE2__)
  return _mm_movemask_ps(reinterpret_cast<__m128>(mask)) == 0xF;
#else
  return (mask[0] & mask[1] & mask[2] & mask[3]) != 0;
#endif
}

// Whether any lane of a comparison's mask is set.
bool any_lane(Int4 mask) {
#if defined(__SSE2__)
  return _mm_movemask_ps(reinterpret_cast<__m128>(mask)) != 0;
#else
  return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
#endif
}

// The square root of each lane, rounded as std::sqrt rounds it (IEEE).
Float4 sqrt_lanes(Float4 v) {
#if defined(__SSE2__)
  return reinterpret_cast<Float4>(_mm_sqrt_ps(reinterpret_cast<__m128>(v)));
#else
  for (std::size_t lane = 0; lane < kLaneCount; ++lane) v[lane] = std::sqrt(v[lane]);
  return v;
#endif
}

// ((v0 + v1) + v2) + v3 in each lane, the order of the scalar dot product.
Float4 dot_in_order(const std::array<Float4, 4>& a, const std::array<Float4, 4>& b) {
  return ((a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]) + a[3] * b[3];
}

// Qz(-z) * Qy(-y) * Qx(x) of each lane's half angles, as w, x, y, z:
//   w = cz cy cx + sz sy sx    x = cz cy sx - sz sy cx
//   y = cz sy cx + sz cy sx    z = sz cy cx - cz sy sx
std::array<Float4, 4> quaternion_block(const GroupTriple& cos, const GroupTriple& sin,
                                       std::size_t first) {
  const Float4 cx = cos[0].block(first);
  const Float4 cy = cos[1].block(first);
  const Float4 cz = cos[2].block(first);
  const Float4 sx = sin[0].block(first);
  const Float4 sy = sin[1].block(first);
  const Float4 sz = sin[2].block(first);
  return {cz * cy * cx + sz * sy * sx, cz * cy * sx - sz * sy * cx, cz * sy * cx + sz * cy * sx,
          sz * cy * cx - cz * sy * sx};
}

std::array<Float4, 4> quaternion_block(const GroupQuaternion& q, std::size_t first) {
  return {q[0].block(first), q[1].block(first), q[2].block(first), q[3].block(first)};
}

void set_quaternion_block(GroupQuaternion& q, std::size_t first,
                          const std::array<Float4, 4>& value) {
  for (std::size_t c = 0; c < 4; ++c) q[c].set_block(first, value[c]);
}

// The quaternions, their dot product and, where a block has lanes in which the two are nearly
// parallel, the normalised linear mix (worked out in every lane of the block, kept where it
// applies). The slerp factors start at 0 for the lanes that take another path.
void mix_quaternions(MixGroup& group, float w, bool shortest) {
  for (std::size_t first = 0; first < group.count; first += kLaneCount) {
    const std::array<Float4, 4> qa = quaternion_block(group.cos[0], group.sin[0], first);
    std::array<Float4, 4> qb = quaternion_block(group.cos[1], group.sin[1], first);
    Float4 d = dot_in_order(qa, qb);
    if (shortest) {
      const Int4 turned = d < 0.0f;
      for (Float4& c : qb) c = select(turned, c * -1.0f + c * 0.0f, c);
      d = select(turned, -d, d);
    }
    set_quaternion_block(group.quaternion[0], first, qa);
    set_quaternion_block(group.quaternion[1], first, qb);
    group.d.set_block(first, d);
    if (any_lane(d > kBlendNearlyParallel)) {
      std::array<Float4, 4> sum;
      for (std::size_t c = 0; c < 4; ++c) sum[c] = qa[c] * (1.0f - w) + qb[c] * w;
      const Float4 squared_length = dot_in_order(sum, sum);
      const Float4 length = sqrt_lanes(squared_length);
      for (Float4& c : sum) c /= length;
      set_quaternion_block(group.q, first, sum);
    }
    group.slerp_a.set_block(first, Float4{});
    group.slerp_b.set_block(first, Float4{});
  }
}

bool takes_slerp(float d) {
  return !(d > kBlendNearlyParallel) && !(d < -kBlendNearlyParallel);
}

bool takes_plain_mix(float d) {
  return d < -kBlendNearlyParallel;
}

// The angles between the quaternions go into slerp_a first, all of them before the sines that
// need them, so that the library calls of neighbouring bones overlap.
void take_slerp_factors(MixGroup& group, float w) {
  for (std::size_t k = 0; k < group.count; ++k) {
    if (takes_slerp(group.d.of[k])) group.slerp_a.of[k] = std::acos(group.d.of[k]);
  }
  for (std::size_t k = 0; k < group.count; ++k) {
    if (!takes_slerp(group.d.of[k])) continue;
    const float theta = group.slerp_a.of[k];
    const float sin_theta = std::sin(theta);
    group.slerp_a.of[k] = std::sin((1.0f - w) * theta) / sin_theta;
    group.slerp_b.of[k] = std::sin(w * theta) / sin_theta;
  }
}

// Clamps into [-1, 1] lane by lane; NaN stays NaN.
Float4 clamp_unit(Float4 v) {
  return select(v < -1.0f, Float4{} - 1.0f, select(v > 1.0f, Float4{} + 1.0f, v));
}

// The mixed quaternion of each lane (slerped where the dot product asks for it) and the
// arguments of its plain Euler angles:
//   x = atan2(2 (w x + y z), 1 - 2 (x x + y y))
//   y = asin(clamp(2 (w y - x z), -1, 1))
//   z = atan2(2 (w z + x y), 1 - 2 (y y + z z))
// Y takes asin: its clamped argument goes into atan2_y[1], and atan2_x[1] stays unused.
void set_plain_angle_arguments(MixGroup& group) {
  for (std::size_t first = 0; first < group.count; first += kLaneCount) {
    const std::array<Float4, 4> qa = quaternion_block(group.quaternion[0], first);
    const std::array<Float4, 4> qb = quaternion_block(group.quaternion[1], first);
    const Float4 fa = group.slerp_a.block(first);
    const Float4 fb = group.slerp_b.block(first);
    const Float4 d = group.d.block(first);
    // The slerp factors are 0 off the slerp path: the nearly parallel lanes take the normalised
    // mix instead, the opposite ones keep a zero quaternion that nothing reads.
    std::array<Float4, 4> q;
    for (std::size_t c = 0; c < 4; ++c) q[c] = qa[c] * fa + qb[c] * fb;
    const Int4 parallel = d > kBlendNearlyParallel;
    if (any_lane(parallel)) {
      const std::array<Float4, 4> normalised = quaternion_block(group.q, first);
      for (std::size_t c = 0; c < 4; ++c) q[c] = select(parallel, normalised[c], q[c]);
    }
    const auto [w, x, y, z] = q;
    group.atan2_y[0].set_block(first, 2.0f * (w * x + y * z));
    group.atan2_x[0].set_block(first, 1.0f - 2.0f * (x * x + y * y));
    group.atan2_y[1].set_block(first, clamp_unit(2.0f * (w * y - x * z)));
    group.atan2_y[2].set_block(first, 2.0f * (w * z + x * y));
    group.atan2_x[2].set_block(first, 1.0f - 2.0f * (y * y + z * z));
  }
}

// The plain Euler angles (radians, Y and Z as in the quaternion) into atan2_y. A zero over a
// positive x has the zero itself as atan2 (sign kept), and a zero its own asin: rotations about
// one axis leave the two others at zero, and those take no library call.
void take_plain_angles(MixGroup& group) {
  for (std::size_t k = 0; k < group.count; ++k) {
    if (takes_plain_mix(group.d.of[k])) continue;
    for (std::size_t axis = 0; axis < 3; axis += 2) {
      const float y = group.atan2_y[axis].of[k];
      const float x = group.atan2_x[axis].of[k];
      if (!(y == 0.0f && x > 0.0f)) group.atan2_y[axis].of[k] = std::atan2(y, x);
    }
    const float sine = group.atan2_y[1].of[k];
    if (sine != 0.0f) group.atan2_y[1].of[k] = std::asin(sine);
  }
}

// unwrap_towards of pose_blend for four bones at a time, one Float4 per axis. The counts
// of turns stay below 2^23 (angles within a million degrees), where the conversion through an
// integer rounds exactly: half away from 0, + 1 where the fraction is at least a half.
Float4 unwrap_lanes_towards(std::array<Float4, 3>& radians, const std::array<Float4, 3>& target) {
  Float4 distance{};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    const Float4 turns = (target[axis] - radians[axis]) / kBlendTwoPi;
    const Float4 magnitude = reinterpret_cast<Float4>(reinterpret_cast<Int4>(turns) & ~kSignBits);
    const Float4 whole = __builtin_convertvector(__builtin_convertvector(magnitude, Int4), Float4);
    const Int4 halfway = magnitude - whole >= 0.5f;
    const Float4 up = reinterpret_cast<Float4>(halfway & reinterpret_cast<Int4>(Float4{} + 1.0f));
    const Float4 rounded = reinterpret_cast<Float4>(reinterpret_cast<Int4>(whole + up) |
                                                    (reinterpret_cast<Int4>(turns) & kSignBits));
    radians[axis] += kBlendTwoPi * rounded;
    const Float4 off = radians[axis] - target[axis];
    distance += off * off;
  }
  return distance;
}

// The Euler angles (degrees) of the plain angles nearest to the plain mix, as pose_blend's: both
// angle triples that give the rotation are unwrapped towards the mix and the nearer one wins.
// The lanes whose quaternions are opposite take the plain mix itself.
void set_results(MixGroup& group) {
  constexpr std::array<float, 3> kToTarget{kBlendRadiansPerDegree, -kBlendRadiansPerDegree,
                                           -kBlendRadiansPerDegree};
  constexpr std::array<float, 3> kToDegrees{kBlendDegreesPerRadian, -kBlendDegreesPerRadian,
                                            -kBlendDegreesPerRadian};
  for (std::size_t first = 0; first < group.count; first += kLaneCount) {
    std::array<Float4, 3> mixed;
    std::array<Float4, 3> target;
    std::array<Float4, 3> plain;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      mixed[axis] = group.mixed[axis].block(first);
      target[axis] = mixed[axis] * kToTarget[axis];
      plain[axis] = group.atan2_y[axis].block(first);
    }
    std::array<Float4, 3> chosen = plain;
    const Float4 first_distance = unwrap_lanes_towards(chosen, target);
    // x + pi, pi - y, z + pi
    std::array<Float4, 3> second{plain[0] + kBlendPi, -plain[1] + kBlendPi, plain[2] + kBlendPi};
    const Float4 second_distance = unwrap_lanes_towards(second, target);
    const Int4 second_nearer = second_distance < first_distance;
    const Int4 plain_mix = group.d.block(first) < -kBlendNearlyParallel;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      const Float4 degrees = select(second_nearer, second[axis], chosen[axis]) * kToDegrees[axis];
      group.result[axis].set_block(first, select(plain_mix, mixed[axis], degrees));
    }
  }
}

// Mixes the rotations of the group's bones, w of the way from a to b, into their results. The
// operations of each mix are those of blend_bone_transform's rotation, in its order.
void mix_rotations(MixGroup& group, float w, bool shortest) {
  set_unit_cosines(group);
  take_cos_sin(group);
  mix_quaternions(group, w, shortest);
  take_slerp_factors(group, w);
  set_plain_angle_arguments(group);
  take_plain_angles(group);
  set_results(group);
}

// Puts a bone's rotations (Euler angles in degrees) into element k of the group: their half
// angles in radians, Y and Z turned the other way, and their plain mix.
void set_rotations(MixGroup& group, std::size_t k, const std::array<float, 3>& a,
                   const std::array<float, 3>& b, float w) {
  constexpr std::array<float, 3> kFactors{kBlendRadiansPerDegree, -kBlendRadiansPerDegree,
                                          -kBlendRadiansPerDegree};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    group.sin[0][axis].of[k] = a[axis] * kFactors[axis] / 2.0f;
    group.sin[1][axis].of[k] = b[axis] * kFactors[axis] / 2.0f;
    group.mixed[axis].of[k] = a[axis] + (b[axis] - a[axis]) * w;
  }
}

// Sets the group's bones to the first `count` elements. The steps run whole blocks of four
// lanes: the lanes after the last bone of its block mix zero angles, and later blocks are unused.
void set_count(MixGroup& group, std::size_t count) {
  group.count = count;
  for (std::size_t k = count; k % kLaneCount != 0; ++k) set_rotations(group, k, {}, {}, 0.0f);
}

std::array<float, 3> result_of(const MixGroup& group, std::size_t k) {
  return {group.result[0].of[k], group.result[1].of[k], group.result[2].of[k]};
}

Float4 abs_lanes(Float4 v) {
  return reinterpret_cast<Float4>(reinterpret_cast<Int4>(v) & ~kSignBits);
}

// A pose is nine floats in a row: rotation, position, scale.
static_assert(sizeof(PoseAccumulator) == 9 * sizeof(float) &&
              offsetof(PoseAccumulator, position) == 3 * sizeof(float) &&
              offsetof(PoseAccumulator, scale) == 6 * sizeof(float));

// Floats first to first + 3 of a pose, first at most 5.
Float4 pose_floats(const PoseAccumulator& pose, std::size_t first) {
  Float4 v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(&pose) + first * sizeof(float), sizeof v);
  return v;
}

bool within_lane_range(const PoseAccumulator& pose) {
  // Floats 0-3: the rotation and the first position; 4-7: the rest but the last scale.
  const Int4 inside = (abs_lanes(pose_floats(pose, 0)) <
                       Float4{kLargestAngle, kLargestAngle, kLargestAngle, kLargestValue}) &
                      (abs_lanes(pose_floats(pose, 4)) < kLargestValue);
  return all_lanes(inside) && std::fabs(pose.scale[2]) < kLargestValue;
}

std::array<float, 3> first_three(Float4 v) {
  return {v[0], v[1], v[2]};
}

void add_into(std::array<float, 3>& into, const std::array<float, 3>& v) {
  for (std::size_t axis = 0; axis < 3; ++axis) into[axis] += v[axis];
}

// Mixes the positions and scales of one bone and folds them into `into`.
void fold_blended_position_and_scale(PoseAccumulator& into, const PoseAccumulator& a,
                                     const PoseAccumulator& b, float w) {
  // Floats 3-6 hold the position in lanes 0-2, floats 5-8 the scale in lanes 1-3; the lane
  // left over in each is computed and dropped.
  const Float4 position =
      pose_floats(into, 3) + lerp_lanes(pose_floats(a, 3), pose_floats(b, 3), w);
  const Float4 scale = pose_floats(into, 5) * lerp_lanes(pose_floats(a, 5), pose_floats(b, 5), w);
  into.position = {position[0], position[1], position[2]};
  into.scale = {scale[1], scale[2], scale[3]};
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
  if (a.rotation == b.rotation) {
    out.rotation = a.rotation;
  } else {
    MixGroup group;
    set_rotations(group, 0, a.rotation, b.rotation, w);
    set_count(group, 1);
    mix_rotations(group, w, shortest);
    out.rotation = result_of(group, 0);
  }
  out.position = first_three(lerp_lanes(lanes(a.position), lanes(b.position), w));
  out.scale = first_three(lerp_lanes(lanes(a.scale), lanes(b.scale), w));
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
  MixGroup group;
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
        add_into(into[i].rotation, a.rotation);
        continue;
      }
      set_rotations(group, mixing, a.rotation, b.rotation, w);
      targets[mixing] = &into[i];
      ++mixing;
    }
    if (mixing == 0) continue;
    set_count(group, mixing);
    mix_rotations(group, w, shortest);
    for (std::size_t k = 0; k < mixing; ++k) {
      add_into(targets[k]->rotation, result_of(group, k));
    }
  }
}

}  // namespace brisklume
