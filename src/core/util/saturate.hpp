#pragma once
// Float to integer conversion that saturates: above the range gives the largest value, below the
// smallest, NaN gives 0. A plain static_cast is undefined outside the range.
#include <cmath>
#include <concepts>
#include <limits>
#include <utility>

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

}  // namespace brisklume
