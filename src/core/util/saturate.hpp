#pragma once
// Float to integer conversion that saturates: above the range gives the largest value, below the
// smallest, NaN gives 0. A plain static_cast is undefined outside the range.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <utility>

#include "util/fault.hpp"

namespace brisklume {

template <std::integral Int, std::floating_point Float>
constexpr Int saturate_cast(Float value) {
  using limits = std::numeric_limits<Int>;
  if (value != value) return 0;
  // The lower bound is zero or a power of two, exact in every float type. The upper bound rounds
  // up to a power of two for wide types, and every float below it converts without overflow.
  constexpr Float upper = static_cast<Float>(limits::max());
  constexpr Float lower = static_cast<Float>(limits::min());
  if (value >= upper) return limits::max();
  if (value <= lower) return limits::min();
  return static_cast<Int>(value);
}

// Integer to narrower integer, clamping to the target range.
template <std::integral To, std::integral From>
constexpr To saturate_cast(From value) {
  if (std::cmp_greater(value, std::numeric_limits<To>::max()))
    return std::numeric_limits<To>::max();
  if (std::cmp_less(value, std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
  return static_cast<To>(value);
}

}  // namespace brisklume

namespace brisklume {

// Unsigned sums and products that stop at the type's largest value instead of wrapping; counts
// that bound work stay meaningful however large hostile input makes them.
template <std::unsigned_integral Uint>
constexpr Uint saturating_add(Uint a, Uint b) {
  Uint sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<Uint>::max() : sum;
}

template <std::unsigned_integral Uint>
constexpr Uint saturating_mul(Uint a, Uint b) {
  Uint product = 0;
  return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<Uint>::max() : product;
}

// The same for signed 64-bit counts of frames and times: a result past either end stops there.
constexpr std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<std::int64_t>::max()
               : std::numeric_limits<std::int64_t>::min();
}

constexpr std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t difference = 0;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b < 0 ? std::numeric_limits<std::int64_t>::max()
               : std::numeric_limits<std::int64_t>::min();
}

constexpr std::int64_t saturating_mul(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min()
                            : std::numeric_limits<std::int64_t>::max();
}

// floor(v) saturated to 64 bits, NaN giving 0. Inside ±2^62 a truncation stepped down where it
// rounded up is the floor, without the library call std::floor is when SSE4.1 is not assumed;
// every double outside is already whole.
inline std::int64_t saturating_floor(double v) {
  if (!(v > -0x1p62 && v < 0x1p62)) return saturate_cast<std::int64_t>(v);
  const auto whole = static_cast<std::int64_t>(v);
  return static_cast<double>(whole) > v ? whole - 1 : whole;
}

// Division rounded towards minus infinity and towards plus infinity. A divisor of 0 is a fault;
// the one quotient past the range, the smallest value divided by -1, saturates.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  if (b == 0) throw Fault("floor_div by zero");
  if (b == -1) return saturating_sub(0, a);
  const std::int64_t quotient = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? quotient - 1 : quotient;
}

constexpr std::int64_t ceil_div(std::int64_t a, std::int64_t b) {
  if (b == 0) throw Fault("ceil_div by zero");
  if (b == -1) return saturating_sub(0, a);
  const std::int64_t quotient = a / b;
  return (a % b != 0 && (a < 0) == (b < 0)) ? quotient + 1 : quotient;
}

// The remainder of a by b taken into 0..|b| - 1, whatever the signs. A divisor of 0 is a fault.
constexpr std::int64_t nonnegative_mod(std::int64_t a, std::int64_t b) {
  if (b == 0) throw Fault("nonnegative_mod by zero");
  if (b == -1) return 0;
  const std::int64_t remainder = a % b;
  if (remainder >= 0) return remainder;
  return b > 0 ? remainder + b : remainder - b;
}

}  // namespace brisklume
