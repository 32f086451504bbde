/*
 * Computes repeatable noise from integer hashes alone, with no tables and no stored state, so
 * equal arguments give equal results. value_noise splits a position into a lattice cell and a
 * fraction, hashes the cell's four corners and blends them. fractal_noise sums such layers, each
 * twice as fine and half as strong as the one before.
 */
#include "nameplate/material/cpu/value_noise.hpp"

#include <cmath>

#include "nameplate/material/cpu/eval_numbers.hpp"

namespace brisklume {

namespace {

// The lattice coordinate after `ix` and the pair's first coordinate on a repeating lattice.
struct LatticePair {
  std::int32_t first;
  std::int32_t second;
};

// Wraps both corners, so the last cell blends into the first: with period 4, i = 3 gives {3, 0}. A
// period of 0 or less leaves the lattice unbounded.
LatticePair lattice_pair(std::int32_t i, std::int32_t period) {
  // i + 1 in wrapping 32-bit arithmetic; C++20 defines the conversion back.
  const auto next = static_cast<std::int32_t>(static_cast<std::uint32_t>(i) + 1u);
  if (period <= 0) return {i, next};
  return {static_cast<std::int32_t>(eval_wrap(i, period)),
          static_cast<std::int32_t>(eval_wrap(next, period))};
}

std::int32_t doubled_period(std::int32_t period) {
  // Widened before doubling, as a signed 32-bit overflow would be undefined; 0 stays 0 and so
  // keeps meaning no repeat.
  return saturate_cast<std::int32_t>(std::int64_t{period} * 2);
}

}  // namespace

double lattice_hash(std::int32_t ix, std::int32_t iy, std::int32_t seed) {
  std::uint32_t h = static_cast<std::uint32_t>(ix) * 0x27D4EB2Du ^
                    static_cast<std::uint32_t>(iy) * 0x165667B1u ^
                    static_cast<std::uint32_t>(seed) * 0x5BD1E995u;
  h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
  h = (h ^ (h >> 12)) * 0x297A2D39u;
  h ^= h >> 15;
  // The top 24 bits over 2^24: the largest result is 16777215 / 16777216, so 1 is never reached.
  return static_cast<double>(h >> 8) / 16777216.0;
}

double value_noise(double x, double y, std::int32_t period_x, std::int32_t period_y,
                   std::int32_t seed) {
  const double cx = std::floor(x);
  const double cy = std::floor(y);
  const double fx = x - cx;
  const double fy = y - cy;
  const LatticePair px = lattice_pair(eval_int32(cx), period_x);
  const LatticePair py = lattice_pair(eval_int32(cy), period_y);
  // The weight's slope is 0 at both ends, so neighbouring cells join without a crease; fx = 0.25
  // gives 0.0625 * 2.5 = 0.15625.
  const double sx = fx * fx * (3.0 - 2.0 * fx);
  const double sy = fy * fy * (3.0 - 2.0 * fy);
  const double top = lattice_hash(px.first, py.first, seed) * (1.0 - sx) +
                     lattice_hash(px.second, py.first, seed) * sx;
  const double bottom = lattice_hash(px.first, py.second, seed) * (1.0 - sx) +
                        lattice_hash(px.second, py.second, seed) * sx;
  return top * (1.0 - sy) + bottom * sy;
}

double fractal_noise(double x, double y, std::int32_t period_x, std::int32_t period_y,
                     std::int32_t seed, std::int32_t octaves) {
  auto seed_bits = static_cast<std::uint32_t>(seed);
  double amplitude = 1.0;
  double sum = 0.0;
  double total = 0.0;
  const std::int32_t count = octaves > 1 ? octaves : 1;
  for (std::int32_t octave = 0; octave < count; ++octave) {
    sum += value_noise(x, y, period_x, period_y, static_cast<std::int32_t>(seed_bits)) * amplitude;
    total += amplitude;
    x *= 2.0;
    y *= 2.0;
    // Periods grow with the position, so each octave still repeats over the same stretch of the
    // caller's x and y.
    period_x = doubled_period(period_x);
    period_y = doubled_period(period_y);
    amplitude *= 0.5;
    ++seed_bits;
  }
  return sum / total;
}

}  // namespace brisklume
