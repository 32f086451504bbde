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
#include <cstddef>
#include <cstdint>
#include <optional>

#include "molang/function_table.hpp"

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

// The same as a plain number for the evaluator's hot path: 0.0 where there is no value.
double math_function_value(MathFunction id, const MathArguments& args, std::size_t count);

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

}  // namespace brisklume
