#include "molang/interval_math.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "molang/eval_context.hpp"
#include "molang/math_functions.hpp"
#include "util/float_math.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

constexpr double kDoubleNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Noise looks up the hash of the whole numbers around a point; beyond the 32-bit range its whole
// number saturates, the point's offset from it is no longer within [0, 1) and the smoothed
// interpolation leaves [0, 1) by any amount.
constexpr double kNoiseWholeLow = -2147483648.0;
constexpr double kNoiseWholeHigh = 2147483648.0;  // exclusive
// fbm doubles its coordinates once per octave after the first.
constexpr double kFbmCoordinateScale = 1 << (kMathFbmMaxOctaves - 1);

double point_value(MathFunction function, double x) {
  return call_math_function(function, MathArguments{x}, 1).value_or(kDoubleNaN);
}

// A function that never decreases, applied to both ends.
std::optional<Interval> increasing(MathFunction function, Interval x) {
  return Interval::make(point_value(function, x.lo), point_value(function, x.hi));
}

std::optional<Interval> sum(Interval a, std::optional<Interval> b) {
  if (!b) return std::nullopt;
  return Interval::make(a.lo + b->lo, a.hi + b->hi);
}

// The random functions compute lo + (hi - lo) × r; when hi - lo can overflow, the value can be
// infinite or NaN.
bool finite_spread(Interval from, Interval to) {
  return std::isfinite(to.hi - from.lo) && std::isfinite(to.lo - from.hi);
}

// The whole-number draws use the span floor(hi) - floor(lo) + 1 (limited to at least 1); an
// infinite span makes the value infinite.
bool finite_whole_span(Interval from, Interval to) {
  return std::isfinite(std::floor(to.hi) - std::floor(from.lo) + 1.0);
}

bool within_noise_grid(Interval x, double scale) {
  return x.lo * scale >= kNoiseWholeLow && x.hi * scale < kNoiseWholeHigh;
}

double clamp01(double x) {
  return nan_max(nan_min(x, 1.0), 0.0);
}

std::optional<Interval> floor_mod(Interval a, Interval b) {
  const double m = nan_max(std::fabs(b.lo), std::fabs(b.hi));
  if (b.lo >= 0.0) return Interval{0.0, a.lo >= 0.0 ? nan_min(a.hi, m) : m};
  if (b.hi <= 0.0) return Interval{-m, 0.0};
  return Interval{-m, m};
}

std::optional<Interval> hermite_blend(Interval x) {
  const std::optional<Interval> square =
      interval_hull(std::array{x.lo * x.lo, x.lo * x.hi, x.hi * x.hi});
  if (!square) return std::nullopt;
  const std::optional<Interval> cube = interval_product(*square, x);
  const std::optional<Interval> u = interval_product(*square, Interval{3.0, 3.0});
  if (!cube || !u) return std::nullopt;
  const std::optional<Interval> w = interval_product(*cube, Interval{2.0, 2.0});
  if (!w) return std::nullopt;
  return Interval::make(u->lo - w->hi, u->hi - w->lo);
}

// A run cannot roll more often than this: each roll costs a step of the run.
constexpr std::uint32_t kMaxRollsOfARun = kMolangStepsPerEvaluation;

// The sum of `count` rolls, each in `roll`, where the count is truncated and never negative. The
// evaluator adds the rolls one at a time, and rounded addition never decreases when an addend
// grows, so the sum lies between the same number of lowest and of highest rolls added the same
// way: ten rolls of 0.1 add up to 0.9999999999999999, not 1.
std::optional<Interval> rolls(Interval count, Interval roll) {
  const auto fewest = saturate_cast<std::uint32_t>(count.lo);
  const auto most = saturate_cast<std::uint32_t>(count.hi);
  if (most <= kMaxRollsOfARun) {
    double lowest = kInf;
    double highest = -kInf;
    double low_sum = 0.0;
    double high_sum = 0.0;
    for (std::uint32_t n = 0; n <= most; ++n) {
      if (n >= fewest) {
        lowest = nan_min(lowest, low_sum);
        highest = nan_max(highest, high_sum);
      }
      low_sum += roll.lo;
      high_sum += roll.hi;
    }
    return Interval::make(lowest, highest);
  }
  // Only runs that abort roll this often; bound them anyway, by the product widened by the
  // rounding error of a sum of `most` terms, (n - 1)·u / (1 - (n - 1)·u) times the sum of their
  // magnitudes with u = 2^-53. Doubling covers the denominator and the rounding of the bound.
  const std::optional<Interval> product =
      interval_product(Interval{static_cast<double>(fewest), static_cast<double>(most)}, roll);
  if (!product) return std::nullopt;
  const double n = static_cast<double>(most);
  const double error = 2.0 * n * 0x1p-53 * n * nan_max(std::fabs(roll.lo), std::fabs(roll.hi)) +
                       std::numeric_limits<double>::denorm_min();
  return Interval::make(product->lo - error, product->hi + error);
}

// pow with a whole exponent e, |e| <= kMathPowMaxWholeExponent: repeated squaring, which is
// monotone in the base on each side of 0.
std::optional<Interval> whole_power(Interval x, double e) {
  const auto k = static_cast<std::uint32_t>(std::fabs(e));
  const double p1 = math_pow_whole(x.lo, k);
  const double p2 = math_pow_whole(x.hi, k);
  double lo = nan_min(p1, p2);
  double hi = nan_max(p1, p2);
  const bool straddles_even = x.lo < 0.0 && x.hi > 0.0 && k % 2 == 0;
  if (straddles_even) {
    lo = nan_min(lo, 0.0);
    hi = nan_max(hi, 0.0);
  }
  const std::optional<Interval> power = Interval::make(lo, hi);
  if (!power || e >= 0.0) return power;
  // A negative exponent is the reciprocal of the power, and 1 / 0 is infinite: a power that
  // reaches 0, even one that is exactly 0 (a base near 0 underflows), has no bounded
  // reciprocal. This is not the "/" operator, which divides by zero to 0.
  if (power->lo <= 0.0 && power->hi >= 0.0) return std::nullopt;
  const double r1 = 1.0 / power->lo;
  const double r2 = 1.0 / power->hi;
  return Interval::make(nan_min(r1, r2), nan_max(r1, r2));
}

std::optional<Interval> power(Interval x, Interval y) {
  if (y.is_point() && y.lo == std::floor(y.lo) && std::fabs(y.lo) <= kMathPowMaxWholeExponent) {
    return whole_power(x, y.lo);
  }
  // Any other exponent: only a base that stays at or above 0, where the power is monotone in
  // each argument, so its extremes lie at the corners.
  if (x.lo < 0.0 || (x.lo == 0.0 && y.lo <= 0.0)) return std::nullopt;
  return interval_hull(std::array{math_pow(x.lo, y.lo), math_pow(x.lo, y.hi), math_pow(x.hi, y.lo),
                                  math_pow(x.hi, y.hi)});
}

std::optional<Interval> exact(MathFunction function,
                              std::span<const Interval, kMathMaxArguments> arguments,
                              std::size_t count) {
  MathArguments values{};
  for (std::size_t i = 0; i < kMathMaxArguments; ++i) values[i] = arguments[i].lo;
  const std::optional<double> value = call_math_function(function, values, count);
  if (!value) return std::nullopt;
  return Interval::point(*value);
}

// atan2 tells the two zeros apart (atan2(0, -1) is 180, atan2(-0, -1) is -180), but an interval
// whose end is zero does not say which zero its values are: 0 * math.random(-1, 1) is either. So
// every zero argument is tried with both signs.
std::optional<Interval> exact_either_zero(MathFunction function,
                                          std::span<const Interval, kMathMaxArguments> arguments,
                                          std::size_t count) {
  std::array<double, 1u << kMathMaxArguments> results{};
  std::size_t result_count = 0;
  for (unsigned signs = 0; signs < results.size(); ++signs) {
    MathArguments values{};
    bool repeated = false;
    for (std::size_t i = 0; i < kMathMaxArguments; ++i) {
      const bool negative = (signs >> i) & 1u;
      values[i] = arguments[i].lo;
      if (values[i] == 0.0) {
        values[i] = negative ? -0.0 : 0.0;
      } else if (negative) {
        repeated = true;  // a sign choice for an argument that is not zero
      }
    }
    if (repeated) continue;
    const std::optional<double> value = call_math_function(function, values, count);
    if (!value) return std::nullopt;
    results[result_count++] = *value;
  }
  return interval_hull(std::span<const double>(results.data(), result_count));
}

}  // namespace

std::optional<Interval> interval_math_call(MathFunction function,
                                           std::span<const Interval, kMathMaxArguments> arguments,
                                           std::size_t count) {
  const bool all_points = std::all_of(arguments.begin(), arguments.end(),
                                      [](const Interval& a) { return a.is_point(); });
  // The random functions have no single value and always take their rule.
  if (all_points && function == MathFunction::kAtan2) {
    return exact_either_zero(function, arguments, count);
  }
  if (all_points && !is_random_math_function(function)) return exact(function, arguments, count);

  const Interval x = arguments[0];
  const Interval y = arguments[1];
  const Interval z = arguments[2];
  switch (function) {
    case MathFunction::kAbs:
      if (x.lo >= 0.0) return x;
      if (x.hi <= 0.0) return Interval{-x.hi, -x.lo};
      return Interval{0.0, nan_max(-x.lo, x.hi)};
    case MathFunction::kAcos:
      return Interval::make(point_value(function, x.hi), point_value(function, x.lo));
    case MathFunction::kAsin:
    case MathFunction::kAtan:
    case MathFunction::kCeil:
    case MathFunction::kExp:
    case MathFunction::kFloor:
    case MathFunction::kRound:
    case MathFunction::kSign:
    case MathFunction::kTrunc:
      return increasing(function, x);
    case MathFunction::kSqrt:
      if (x.lo < 0.0) return std::nullopt;
      return increasing(function, x);
    case MathFunction::kLn:
      if (x.lo <= 0.0) return std::nullopt;
      return interval_ln(x);
    case MathFunction::kAtan2:
      return Interval{-180.0, 180.0};
    case MathFunction::kBayer:
      return Interval{0.0, 0.9375};
    case MathFunction::kCos:
    case MathFunction::kSin:
      return Interval{-1.0, 1.0};
    case MathFunction::kFrac:
    case MathFunction::kHash:
    case MathFunction::kSmoothstep:
    case MathFunction::kStep:
      return kZeroToOne;
    case MathFunction::kNoise:
      if (!within_noise_grid(x, 1.0) || !within_noise_grid(y, 1.0)) return std::nullopt;
      return kZeroToOne;
    case MathFunction::kFbm:
      if (!within_noise_grid(x, kFbmCoordinateScale) ||
          !within_noise_grid(y, kFbmCoordinateScale)) {
        return std::nullopt;
      }
      return kZeroToOne;
    case MathFunction::kHsv:
      return Interval{0.0, 16777215.0};
    case MathFunction::kClamp:
      // max(min(value, high), low) never decreases in any argument.
      return Interval{nan_max(nan_min(x.lo, z.lo), y.lo), nan_max(nan_min(x.hi, z.hi), y.hi)};
    case MathFunction::kMax:
      return Interval{nan_max(x.lo, y.lo), nan_max(x.hi, y.hi)};
    case MathFunction::kMin:
      return Interval{nan_min(x.lo, y.lo), nan_min(x.hi, y.hi)};
    case MathFunction::kMod:
      // The same remainder as the "%" operator, zero divisor included.
      return interval_binary(MolangBinaryOp::kRem, x, y);
    case MathFunction::kFloorMod:
      return floor_mod(x, y);
    case MathFunction::kHermiteBlend:
      return hermite_blend(x);
    case MathFunction::kLerp:
      // a + (b - a) × t, the difference taken over independent ends.
      return sum(x, interval_product(Interval{y.lo - x.hi, y.hi - x.lo}, z));
    case MathFunction::kLerprotate:
      // The turn is limited to [-180, 180], but an overflowing b - a makes it NaN.
      if (!finite_spread(x, y)) return std::nullopt;
      return sum(x,
                 interval_product(Interval{-180.0, 180.0}, Interval{clamp01(z.lo), clamp01(z.hi)}));
    case MathFunction::kPow:
      return power(x, y);
    case MathFunction::kRandom:
      if (!finite_spread(x, y)) return std::nullopt;
      return Interval{nan_min(x.lo, y.lo), nan_max(x.hi, y.hi)};
    case MathFunction::kRandomInteger:
      if (!finite_whole_span(x, y)) return std::nullopt;
      return Interval::make(std::floor(x.lo), nan_max(std::floor(x.hi), std::floor(y.hi)));
    case MathFunction::kDieRoll:
      if (!finite_spread(y, z)) return std::nullopt;
      return rolls(x, Interval{nan_min(y.lo, z.lo), nan_max(y.hi, z.hi)});
    case MathFunction::kDieRollInteger:
      if (!finite_whole_span(y, z)) return std::nullopt;
      return rolls(x, Interval{std::floor(y.lo), nan_max(std::floor(y.hi), std::floor(z.hi))});
  }
  return std::nullopt;
}

}  // namespace brisklume
