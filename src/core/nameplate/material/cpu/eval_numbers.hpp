#pragma once
// The number conversions of material evaluation: every float to integer step saturates and takes
// NaN to 0, and whole-number wrapping is floored, so that no input reaches undefined behaviour
// and negative positions repeat patterns the same way as positive ones.
#include <cmath>
#include <cstdint>

#include "util/float_math.hpp"
#include "util/saturate.hpp"

namespace brisklume {

// Truncated toward zero and clamped; NaN gives 0.
inline std::int32_t eval_int32(double v) {
  return saturate_cast<std::int32_t>(v);
}
inline std::int64_t eval_int64(double v) {
  return saturate_cast<std::int64_t>(v);
}
// max(v, 0) truncated and clamped to the unsigned 64-bit range; NaN gives 0.
inline std::uint64_t eval_index(double v) {
  return saturate_cast<std::uint64_t>(nan_max(v, 0.0));
}

// Below 2^52 in magnitude, where doubles still have fractions: floor(v) as an integer, which is
// then eval_int64(std::floor(v)) exactly. False for larger numbers, infinities and NaN, which the
// caller takes through the saturating conversions. The truncation, stepped down where it rounded
// up, is the floor without a call or a rounding mode.
inline bool eval_small_floor(double v, std::int64_t& whole) {
  constexpr double kWholeFrom = 4503599627370496.0;  // 2^52: every double from here is whole
  if (!(std::fabs(v) < kWholeFrom)) return false;
  whole = static_cast<std::int64_t>(v);
  whole -= static_cast<double>(whole) > v ? 1 : 0;
  return true;
}

// a - n * floor(a / n) for n > 0: a result in 0..n-1 (wrap(-1, 4) is 3).
inline std::int64_t eval_wrap(std::int64_t a, std::int64_t n) {
  // For a power of two that is the low bits of a in two's complement, and no division.
  if ((n & (n - 1)) == 0) return a & (n - 1);
  const std::int64_t r = a % n;
  return r < 0 ? r + n : r;
}

}  // namespace brisklume
