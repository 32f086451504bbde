// The inline stand-ins of float_math.hpp against the C library, bit for bit. The library is
// called through pointers so that the compiler can neither fold the calls nor swap the operands
// of fmin and fmax, which it treats as commutative.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "util/float_math.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

double (*volatile libm_fmin)(double, double) = &::fmin;
double (*volatile libm_fmax)(double, double) = &::fmax;
float (*volatile libm_fminf)(float, float) = &::fminf;
float (*volatile libm_fmaxf)(float, float) = &::fmaxf;
double (*volatile libm_fmod)(double, double) = &::fmod;

std::uint64_t bits(double x) {
  return std::bit_cast<std::uint64_t>(x);
}
std::uint32_t bits(float x) {
  return std::bit_cast<std::uint32_t>(x);
}
double from_bits(std::uint64_t b) {
  return std::bit_cast<double>(b);
}

// The value through memory the compiler cannot see into, so that it cannot fold a call on a
// constant (it folds a signalling NaN without quieting it).
template <class Float>
Float opaque(Float x) {
  volatile Float copy = x;
  return copy;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();
constexpr double kSmallest = std::numeric_limits<double>::min();

// Zeros, subnormals, the ends of the range, infinities, quiet and signalling NaNs of both signs
// and with payloads.
const std::vector<double>& special_doubles() {
  static const std::vector<double> values = {
      0.0,
      -0.0,
      kTiny,
      -kTiny,
      from_bits(0x000fffffffffffff),
      kSmallest,
      -kSmallest,
      0.5,
      1.0,
      -1.0,
      1.5,
      -2.5,
      3.0,
      6.0,
      360.0,
      -360.0,
      0x1p52,
      -0x1p52,
      0x1p1023,
      kMax,
      -kMax,
      kInf,
      -kInf,
      from_bits(0x7ff8000000000000),  // quiet NaN
      from_bits(0xfff8000000000000),  // negative quiet NaN
      from_bits(0x7ff8000000000123),  // quiet NaN with a payload
      from_bits(0x7ff0000000000001),  // signalling NaN
      from_bits(0xfff4000000000000),  // negative signalling NaN
  };
  return values;
}

// NaN results match when both are NaN and either input was NaN in both places (any NaN will do
// there); otherwise the bits match.
template <class Float>
void expect_same_bits(Float ours, Float theirs, bool any_nan, const char* what, Float a, Float b) {
  if (any_nan && ours != ours && theirs != theirs) return;
  EXPECT_EQ(bits(ours), bits(theirs)) << what << "(" << std::hexfloat << a << ", " << b << ")";
}

template <class Float>
void expect_min_max_like_libm(Float a, Float b, Float (*lib_min)(Float, Float),
                              Float (*lib_max)(Float, Float)) {
  a = opaque(a);
  b = opaque(b);
  const bool both_nan = a != a && b != b;
  expect_same_bits(nan_min(a, b), lib_min(a, b), both_nan, "min", a, b);
  expect_same_bits(nan_max(a, b), lib_max(a, b), both_nan, "max", a, b);
}

TEST(FastFloatMath, MinAndMaxGiveTheBitsOfTheCLibrary) {
  for (const double a : special_doubles()) {
    for (const double b : special_doubles()) {
      expect_min_max_like_libm(a, b, libm_fmin, libm_fmax);
      expect_min_max_like_libm(narrow_to_float(a), narrow_to_float(b), libm_fminf, libm_fmaxf);
    }
  }
  // Signalling float NaNs, which the conversion from double quiets.
  for (const std::uint32_t nan : {0x7f800001u, 0xffa00000u, 0x7fc00000u}) {
    for (const float other : {0.0f, -0.0f, 1.0f, -std::numeric_limits<float>::infinity()}) {
      expect_min_max_like_libm(std::bit_cast<float>(nan), other, libm_fminf, libm_fmaxf);
      expect_min_max_like_libm(other, std::bit_cast<float>(nan), libm_fminf, libm_fmaxf);
    }
  }
  // Random bit patterns, NaNs included, and pairs that differ only in sign or are equal.
  std::mt19937_64 random(7);
  for (int i = 0; i < 300000; ++i) {
    const std::uint64_t x = random();
    std::uint64_t y = random();
    if (i % 3 == 1) y = x ^ (random() & 0x8000000000000000);
    expect_min_max_like_libm(from_bits(x), from_bits(y), libm_fmin, libm_fmax);
    expect_min_max_like_libm(std::bit_cast<float>(static_cast<std::uint32_t>(x)),
                             std::bit_cast<float>(static_cast<std::uint32_t>(y)), libm_fminf,
                             libm_fmaxf);
  }
}

void expect_fmod_like_libm(double x, double y) {
  x = opaque(x);
  y = opaque(y);
  expect_same_bits(fast_fmod(x, y), libm_fmod(x, y), x != x && y != y, "fmod", x, y);
}

TEST(FastFloatMath, FmodGivesTheBitsOfTheCLibrary) {
  for (const double x : special_doubles()) {
    for (const double y : special_doubles()) expect_fmod_like_libm(x, y);
  }
  std::mt19937_64 random(11);
  const auto sign = [&] { return (random() & 1) != 0 ? 1.0 : -1.0; };
  // A double of either sign with a random significand and a binary exponent in [lo, hi].
  const auto scaled = [&](int lo, int hi) {
    const double significand = 1.0 + static_cast<double>(random() >> 12) * 0x1p-52;
    return sign() * std::ldexp(significand, lo + static_cast<int>(random() % (hi - lo + 1)));
  };
  const auto whole = [&](std::uint64_t below) { return static_cast<double>(random() % below); };
  for (int i = 0; i < 200000; ++i) {
    const double y = scaled(-1000, 1000);
    // Quotients below one, two, the limit of the exact path and far beyond it.
    expect_fmod_like_libm(y * 0.75, y);
    expect_fmod_like_libm(scaled(-1000, 1000), y);
    expect_fmod_like_libm(y * (1.0 + static_cast<double>(random() >> 11) * 0x1p-53), y);
    expect_fmod_like_libm(sign() * y * whole(std::uint64_t{1} << 27), y);
    // Just beside whole multiples, where a rounded quotient goes one up.
    const double multiple = y * whole(std::uint64_t{1} << 26);
    expect_fmod_like_libm(std::nextafter(multiple, kInf), y);
    expect_fmod_like_libm(std::nextafter(multiple, -kInf), y);
    expect_fmod_like_libm(y * (whole(64) + 0.5), y);
    // Subnormal divisors, and angles as the Molang functions wrap them.
    const double subnormal = from_bits(random() & 0x800fffffffffffff);
    expect_fmod_like_libm(subnormal * whole(100000), subnormal);
    expect_fmod_like_libm(scaled(-20, 20) * whole(4000), sign() * 360.0);
    expect_fmod_like_libm(from_bits(random()), from_bits(random()));
  }
  // Around the limits of the exact path.
  for (const double x : {0x1p26, 0x1.fffffffffffffp25, 0x1.0000000000001p26, 0x1p1023,
                         0x1.fffffffffffffp1022, kMax}) {
    for (const double y : {1.0, 1.5, 0x1.fffffffffffffp-1, 0x1p-1074, 3.0, 0x1.8p1022}) {
      expect_fmod_like_libm(x, y);
      expect_fmod_like_libm(-x, y);
      expect_fmod_like_libm(x, -y);
    }
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
