#pragma once
// Float helpers with the library's NaN rules: min and max ignore a NaN operand (they return the
// other one), clamp of NaN stays NaN. std::min/std::max/std::clamp do not behave this way.
#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>

namespace brisklume {

inline float nan_min(float a, float b) {
  return std::fmin(a, b);
}
inline float nan_max(float a, float b) {
  return std::fmax(a, b);
}
inline double nan_min(double a, double b) {
  return std::fmin(a, b);
}
inline double nan_max(double a, double b) {
  return std::fmax(a, b);
}

// Clamps into [lo, hi]; NaN stays NaN.
template <class Float>
Float clamp_nan(Float value, Float lo, Float hi) {
  if (value != value) return value;
  if (value < lo) return lo;
  if (value > hi) return hi;
  return value;
}

// Rounds a double to the nearest float the way the hardware does (beyond the float range to an
// infinity, NaN stays NaN) without the undefined behaviour of a cast of an out-of-range value.
inline float narrow_to_float(double value) {
  // From FLT_MAX plus half its last place on, round-to-nearest-even gives infinity.
  constexpr double kOverflow = 0x1.ffffffp127;
  if (value >= kOverflow) return std::numeric_limits<float>::infinity();
  if (value <= -kOverflow) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

// IEEE total order: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
inline bool total_order_less(float a, float b) {
  return std::strong_order(a, b) < 0;
}
inline bool total_order_less(double a, double b) {
  return std::strong_order(a, b) < 0;
}

}  // namespace brisklume
