#pragma once
// Float helpers with the library's NaN rules: min and max ignore a NaN operand (they return the
// other one), clamp of NaN stays NaN. std::min/std::max/std::clamp do not behave this way. Also
// inline stand-ins for libm calls of the Molang math functions, with the same bits.
#include <bit>
#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace brisklume {

// Positive infinity as a float: the "never" and "without end" of times, lengths and bounds.
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Negative infinity as a float: the time before every other, of a thing that never happened.
inline constexpr float kMinusInfinity = -std::numeric_limits<float>::infinity();
// A quiet NaN as a float: a value that is not set.
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

namespace float_math_detail {

template <std::floating_point Float>
using FloatBits = std::conditional_t<sizeof(Float) == 8, std::uint64_t, std::uint32_t>;

// A signalling NaN has the top fraction bit clear.
template <std::floating_point Float>
bool is_signaling_nan(Float x) {
  constexpr auto kQuietBit = FloatBits<Float>{1} << (std::numeric_limits<Float>::digits - 2);
  return x != x && (std::bit_cast<FloatBits<Float>>(x) & kQuietBit) == 0;
}

// Min or max when at least one operand is NaN, as the C library gives it: the other operand when
// the NaN is quiet; a quiet NaN when both are NaN or either signals (the sum quiets it).
template <std::floating_point Float>
[[gnu::cold, gnu::noinline]] Float nan_min_max_unordered(Float a, Float b) {
  if ((a != a && b != b) || is_signaling_nan(a) || is_signaling_nan(b)) return a + b;
  return a != a ? b : a;
}

template <std::floating_point Float>
Float nan_min(Float a, Float b) {
  if (std::isunordered(a, b)) [[unlikely]] {
    return nan_min_max_unordered(a, b);
  }
  return a < b ? a : b;
}
template <std::floating_point Float>
Float nan_max(Float a, Float b) {
  if (std::isunordered(a, b)) [[unlikely]] {
    return nan_min_max_unordered(a, b);
  }
  return a > b ? a : b;
}

}  // namespace float_math_detail

// The same bits as std::fmin and std::fmax of the C library, equal operands giving the second
// (so the sign of a zero result is b's), but inline: without SSE4.1 the compiler calls libm for
// them, and it may also swap their operands, which changes the sign of a zero result.
inline float nan_min(float a, float b) {
  return float_math_detail::nan_min(a, b);
}
inline float nan_max(float a, float b) {
  return float_math_detail::nan_max(a, b);
}
inline double nan_min(double a, double b) {
  return float_math_detail::nan_min(a, b);
}
inline double nan_max(double a, double b) {
  return float_math_detail::nan_max(a, b);
}

// fast_fmod works out quotients below this itself, so that each product fits in 53 bits.
inline constexpr double kFastFmodMaxQuotient = 0x1p26;
// ...and dividends below this, so that no product overflows.
inline constexpr double kFastFmodMaxDividend = 0x1p1023;

// std::fmod, bit for bit. The remainder is always exact, so any exact way to it gives the same
// bits: small quotients, the common case, skip the slow libm loop. NaN, infinite and zero
// operands and huge quotients go to std::fmod.
inline double fast_fmod(double x, double y) {
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  if (ax < ay) return x;
  // Exact: ax is within a factor of two of ay. A zero result takes x's sign.
  if (ax < ay + ay) return std::copysign(ax - ay, x);
  const double quotient = ax / ay;
  if (quotient < kFastFmodMaxQuotient && ax < kFastFmodMaxDividend) {
    // The rounded quotient is never below the whole quotient and at most one above it. With
    // ay split into 26 high and 27 low bits both products are exact, the first difference is
    // exact as q * high is within a factor of two of ax, and the second because the remainder
    // it gives is representable.
    const double q = static_cast<double>(static_cast<std::int32_t>(quotient));
    constexpr std::uint64_t kLowBits = (std::uint64_t{1} << 27) - 1;
    const double high = std::bit_cast<double>(std::bit_cast<std::uint64_t>(ay) & ~kLowBits);
    const double low = ay - high;
    double r = (ax - q * high) - q * low;
    if (r < 0.0) r += ay;
    return std::copysign(r, x);
  }
  return std::fmod(x, y);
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
