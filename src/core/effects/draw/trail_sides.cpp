#include "effects/draw/trail_sides.hpp"

#include <algorithm>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brisklume {
namespace {

#if defined(__SSE2__)

// The run's coordinates and ages as columns, with a copy of the first point in front and copies
// of the last behind: the newer neighbour of point i is entry i, the point itself entry i + 1 and
// its older neighbour entry i + 2, the clamping at both ends of the run included. The copies
// behind also fill every entry a block of four reads past the run, so no lane reads an unwritten
// float.
struct PaddedColumns {
  static constexpr std::size_t kSize = kMostTrailRunPoints + 4;
  std::array<float, kSize> x;
  std::array<float, kSize> y;
  std::array<float, kSize> z;
  std::array<float, kSize> age;

  void set(std::size_t at, const TrailPoint& point) {
    x[at] = point.position[0];
    y[at] = point.position[1];
    z[at] = point.position[2];
    age[at] = point.age;
  }
};

struct Lanes {
  __m128 x;
  __m128 y;
  __m128 z;
};

Lanes load_lanes(const PaddedColumns& columns, std::size_t at) {
  return {_mm_loadu_ps(columns.x.data() + at), _mm_loadu_ps(columns.y.data() + at),
          _mm_loadu_ps(columns.z.data() + at)};
}

Lanes difference(const Lanes& a, const Lanes& b) {
  return {_mm_sub_ps(a.x, b.x), _mm_sub_ps(a.y, b.y), _mm_sub_ps(a.z, b.z)};
}

// length() in four lanes.
__m128 length_lanes(const Lanes& v) {
  return _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(v.x, v.x), _mm_mul_ps(v.y, v.y)),
                                _mm_mul_ps(v.z, v.z)));
}

// normalised() in four lanes: the vector times one over its length, and the lanes where that
// length is usable (above kDegenerateLength and finite; NaN fails both compares).
Lanes normalised_lanes(const Lanes& v, __m128& usable) {
  const __m128 l = length_lanes(v);
  usable = _mm_and_ps(_mm_cmpgt_ps(l, _mm_set1_ps(kDegenerateLength)),
                      _mm_cmple_ps(l, _mm_set1_ps(std::numeric_limits<float>::max())));
  const __m128 inverse = _mm_div_ps(_mm_set1_ps(1.0f), l);
  return {_mm_mul_ps(v.x, inverse), _mm_mul_ps(v.y, inverse), _mm_mul_ps(v.z, inverse)};
}

void simd_run_sides(std::span<const TrailPoint> points, Vec3 camera_at, const EffectTrail& trail,
                    float anchor_scale, TrailRunSides& sides) {
  const std::size_t n = points.size();
  const std::size_t blocks_end = (n + 3) / 4 * 4;
  PaddedColumns columns;
  columns.set(0, points[0]);
  for (std::size_t i = 0; i < n; ++i) columns.set(i + 1, points[i]);
  for (std::size_t at = n + 1; at <= blocks_end + 1; ++at) columns.set(at, points[n - 1]);

  const Lanes camera = {_mm_set1_ps(camera_at[0]), _mm_set1_ps(camera_at[1]),
                        _mm_set1_ps(camera_at[2])};
  const __m128 fade = _mm_set1_ps(trail.fade);
  const __m128 width_start = _mm_set1_ps(trail.width_start);
  const __m128 width_span = _mm_set1_ps(trail.width_end - trail.width_start);
  const __m128 scale = _mm_set1_ps(anchor_scale);
  std::uint64_t usable = 0;
  for (std::size_t i = 0; i < blocks_end; i += 4) {
    const Lanes newer = load_lanes(columns, i);
    const Lanes point = load_lanes(columns, i + 1);
    const Lanes older = load_lanes(columns, i + 2);
    __m128 tangent_usable;
    const Lanes tangent = normalised_lanes(difference(newer, older), tangent_usable);
    __m128 toward_usable;
    const Lanes toward = normalised_lanes(difference(camera, point), toward_usable);
    // The older neighbour is the next point, but for the last point, whose lane is not read.
    _mm_storeu_ps(sides.segment.data() + i, length_lanes(difference(older, point)));
    // cross(tangent, toward)
    const Lanes across = {
        _mm_sub_ps(_mm_mul_ps(tangent.y, toward.z), _mm_mul_ps(tangent.z, toward.y)),
        _mm_sub_ps(_mm_mul_ps(tangent.z, toward.x), _mm_mul_ps(tangent.x, toward.z)),
        _mm_sub_ps(_mm_mul_ps(tangent.x, toward.y), _mm_mul_ps(tangent.y, toward.x))};
    __m128 side_usable;
    const Lanes side = normalised_lanes(across, side_usable);
    // clamp_nan(age / fade, 0, 1): max keeps its second operand when either is NaN.
    const __m128 age = _mm_loadu_ps(columns.age.data() + i + 1);
    const __m128 along =
        _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_setzero_ps(), _mm_div_ps(age, fade)));
    const __m128 width =
        _mm_mul_ps(_mm_add_ps(width_start, _mm_mul_ps(width_span, along)), scale);
    const __m128 half = _mm_div_ps(width, _mm_set1_ps(2.0f));
    _mm_storeu_ps(sides.x.data() + i, _mm_mul_ps(side.x, half));
    _mm_storeu_ps(sides.y.data() + i, _mm_mul_ps(side.y, half));
    _mm_storeu_ps(sides.z.data() + i, _mm_mul_ps(side.z, half));
    const __m128 all = _mm_and_ps(_mm_and_ps(tangent_usable, toward_usable), side_usable);
    usable |= static_cast<std::uint64_t>(_mm_movemask_ps(all)) << i;
  }
  // Lanes past the run read copies of its last point; they have no vector.
  sides.usable = n < 64 ? usable & ((std::uint64_t{1} << n) - 1) : usable;
}

#endif

}  // namespace

void trail_run_sides(std::span<const TrailPoint> points, Vec3 camera, const EffectTrail& trail,
                     float anchor_scale, TrailRunSides& sides) {
  points = points.first(std::min(points.size(), kMostTrailRunPoints));
  sides.usable = 0;
  if (points.empty()) return;
#if defined(__SSE2__)
  simd_run_sides(points, camera, trail, anchor_scale, sides);
#else
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::optional<Vec3> side = trail_side_offset(points, i, camera, trail, anchor_scale);
    if (!side) continue;
    sides.x[i] = (*side)[0];
    sides.y[i] = (*side)[1];
    sides.z[i] = (*side)[2];
    sides.usable |= std::uint64_t{1} << i;
  }
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    sides.segment[i] = length(points[i + 1].position - points[i].position);
  }
#endif
}

}  // namespace brisklume
