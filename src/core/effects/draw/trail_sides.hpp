#pragma once
// The half-width vectors of every point of a trail run and the lengths of its segments, worked
// out four points at a time with SSE2 where the target has it. Each lane takes the same float
// operations in the same order as trail_side_offset does for one point (and length() for one
// segment), so the values are the same to the bit.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "effects/draw/effect_geometry.hpp"

namespace brisklume {

// Structure of arrays: the vector of point i is {x[i], y[i], z[i]}, and bit i of `usable` says
// whether the point has one (where trail_side_offset gives none, the floats mean nothing).
struct TrailRunSides {
  std::array<float, kMostTrailRunPoints> x;
  std::array<float, kMostTrailRunPoints> y;
  std::array<float, kMostTrailRunPoints> z;
  std::uint64_t usable;
  // segment[i]: the length from point i to point i + 1, below the point count less one.
  std::array<float, kMostTrailRunPoints> segment;

  bool has(std::size_t i) const { return ((usable >> i) & 1u) != 0; }
  Vec3 side(std::size_t i) const { return {x[i], y[i], z[i]}; }
};

// The vectors of the run's points (at most kMostTrailRunPoints of them), as trail_side_offset
// gives them for each index, and the lengths of its segments. `sides` need not be initialised.
void trail_run_sides(std::span<const TrailPoint> points, Vec3 camera, const EffectTrail& trail,
                     float anchor_scale, TrailRunSides& sides);

}  // namespace brisklume
