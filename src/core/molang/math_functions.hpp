#pragma once
// What the functions of Molang's `math` root compute. Angles are degrees. No function fails:
// domain errors follow the floating-point rules of the standard functions, and whole-number
// conversions saturate. The four random functions need an evaluation context and are computed by
// the evaluator (molang/eval.hpp); call_math_function has no value for them.
//
//   MathArguments args{90.0};
//   std::optional<double> one = call_math_function(MathFunction::kSin, args, 1);
//
// The interval evaluation calls the same functions for point values, so a constant folded at
// load time always equals what the evaluator computes at run time.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "molang/function_table.hpp"
#include "util/float_math.hpp"

namespace brisklume {

// The argument slots of one call; slots beyond the given arguments hold 0.0.
using MathArguments = std::array<double, kMathMaxArguments>;

// Degrees to radians and back, each the double nearest the exact factor.
inline constexpr double kDegreesToRadians = 0.017453292519943295;
inline constexpr double kRadiansToDegrees = 57.29577951308232;

// Above this whole exponent `pow` leaves repeated squaring for the standard pow.
inline constexpr double kMathPowMaxWholeExponent = 1024.0;
// `fbm` sums at least one and at most this many octaves.
inline constexpr int kMathFbmMaxOctaves = 8;

// The result of function `id` for the given argument slots; `count` is the number of arguments
// the call gave (it selects the optional seed of `noise` and `fbm`). No value for the random
// functions.
std::optional<double> call_math_function(MathFunction id, const MathArguments& args,
                                         std::size_t count);

// floor(x) clamped to the signed 32-bit range, NaN giving 0.
std::int32_t math_whole(double x);

// The integer hash of three whole numbers, mapped to [0, 1) with 24 bits. Also the corner hash
// of `noise`.
double math_hash(std::int32_t i, std::int32_t j, std::int32_t k);

// Value noise in [0, 1) with smooth interpolation between the hashes of whole corners.
double math_noise(double x, double y, std::int32_t seed);

// a^b, by repeated squaring for whole exponents of magnitude up to kMathPowMaxWholeExponent (so
// small integer powers are exact), else the standard pow.
double math_pow(double a, double b);

// base^k by repeated squaring.
double math_pow_whole(double base, std::uint32_t k);

// The whole number from floor(lo) to floor(hi) inclusive that the draw `r` in [0, 1) selects;
// an empty or NaN span counts as one number.
double math_random_integer(double r, double lo, double hi);

// Limits x to [lo, hi] the Molang way: NaN-ignoring min with hi, then max with lo, so a NaN x
// gives hi and lo wins when lo > hi.
inline double math_limit(double x, double lo, double hi) {
  return nan_max(nan_min(x, hi), lo);
}

inline double math_lerp(double a, double b, double t) {
  return a + (b - a) * t;
}

// The smooth step polynomial 3t^2 - 2t^3 of t in [0, 1].
inline double math_smooth(double t) {
  return t * t * (3.0 - 2.0 * t);
}

inline double math_sign(double x) {
  if (x > 0.0) return 1.0;
  if (x < 0.0) return -1.0;
  return 0.0;
}

// The functions with more to them, out of line.
double math_floor_mod(double a, double b);
double math_bayer(double x, double y);
double math_fbm(double x, double y, double octaves, std::int32_t seed);
double math_hsv(double h, double s, double v);
double math_lerprotate(double a, double b, double t);
double math_smoothstep(double edge0, double edge1, double x);

// The same as a plain number, inline for the evaluator's hot path: 0.0 where there is no value.
[[gnu::always_inline]] inline double math_function_value(MathFunction id, const MathArguments& args,
                                                         std::size_t count) {
  const double x = args[0];
  const double y = args[1];
  const double z = args[2];
  switch (id) {
    case MathFunction::kAbs:
      return std::fabs(x);
    case MathFunction::kAcos:
      return std::acos(math_limit(x, -1.0, 1.0)) * kRadiansToDegrees;
    case MathFunction::kAsin:
      return std::asin(math_limit(x, -1.0, 1.0)) * kRadiansToDegrees;
    case MathFunction::kAtan:
      return std::atan(x) * kRadiansToDegrees;
    case MathFunction::kAtan2:
      return std::atan2(x, y) * kRadiansToDegrees;
    case MathFunction::kBayer:
      return math_bayer(x, y);
    case MathFunction::kCeil:
      return std::ceil(x);
    case MathFunction::kClamp:
      return math_limit(x, y, z);
    case MathFunction::kCos:
      return std::cos(x * kDegreesToRadians);
    case MathFunction::kExp:
      return std::exp(x);
    case MathFunction::kFbm:
      return math_fbm(x, y, z, count >= 4 ? math_whole(args[3]) : 0);
    case MathFunction::kFloor:
      return std::floor(x);
    case MathFunction::kFloorMod:
      return math_floor_mod(x, y);
    case MathFunction::kFrac:
      return x - std::floor(x);
    case MathFunction::kHash:
      return math_hash(math_whole(x), math_whole(y), math_whole(z));
    case MathFunction::kHermiteBlend:
      return 3.0 * x * x - 2.0 * x * x * x;
    case MathFunction::kHsv:
      return math_hsv(x, y, z);
    case MathFunction::kLerp:
      return math_lerp(x, y, z);
    case MathFunction::kLerprotate:
      return math_lerprotate(x, y, z);
    case MathFunction::kLn:
      return std::log(x);
    case MathFunction::kMax:
      return nan_max(x, y);
    case MathFunction::kMin:
      return nan_min(x, y);
    case MathFunction::kMod:
      return y == 0.0 ? 0.0 : fast_fmod(x, y);
    case MathFunction::kNoise:
      return math_noise(x, y, count >= 3 ? math_whole(z) : 0);
    case MathFunction::kPow:
      return math_pow(x, y);
    case MathFunction::kRound:
      return std::floor(x + 0.5);
    case MathFunction::kSign:
      return math_sign(x);
    case MathFunction::kSin:
      return std::sin(x * kDegreesToRadians);
    case MathFunction::kSmoothstep:
      return math_smoothstep(x, y, z);
    case MathFunction::kSqrt:
      return std::sqrt(x);
    case MathFunction::kStep:
      return x <= y ? 1.0 : 0.0;
    case MathFunction::kTrunc:
      return std::trunc(x);
    case MathFunction::kDieRoll:
    case MathFunction::kDieRollInteger:
    case MathFunction::kRandom:
    case MathFunction::kRandomInteger:
      break;
  }
  return 0.0;
}

}  // namespace brisklume
