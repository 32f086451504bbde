// The functions of the math root, by exact value. Expected values of hash, noise, fbm, pow and
// hsv were computed independently from the same definitions in Python.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "molang/eval.hpp"
#include "molang/function_table.hpp"
#include "molang/math_functions.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Runs one function as a program would, with the number of values given as the argument count, so
// optional arguments can be left out. The slots beyond that count stay zero. The list must fit in
// MathArguments, because the copy does not check its length.
double call(MathFunction function, std::vector<double> given) {
  MathArguments args{};
  for (std::size_t i = 0; i < given.size(); ++i) args[i] = given[i];
  const std::optional<double> result = call_math_function(function, args, given.size());
  EXPECT_TRUE(result.has_value()) << math_function_info(function).name;
  // A function without a value has already failed the test above. The odd number keeps the run
  // going and is unlikely to match an expected result.
  return result.value_or(-12345.0);
}

// Same value, with NaN equal to NaN and -0.0 different from 0.0.
bool same(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  // Comparing bits is stricter than ==, which holds 0.0 and -0.0 equal. It allows no tolerance
  // either, so a result that is off in its last bit fails.
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

struct Case {
  MathFunction function;
  std::vector<double> args;
  double expected;
};

TEST(MolangMath, ExactValues) {
  using F = MathFunction;
  // Some rows pin the order of steps. Clamp of 5 with bounds 10 and 0 takes min(5, 0) = 0 and then
  // max(0, 10) = 10, so the low bound wins when the bounds are crossed. Hsv of hue 725 leaves 5
  // degrees, where green is 255 * 5 / 60 = 21.25, rounded to 21, which gives 16711680 + 21 * 256 =
  // 16717056.
  const std::vector<Case> cases = {
      {F::kAbs, {-0.0}, 0.0},
      {F::kAbs, {-3.5}, 3.5},
      {F::kSin, {90}, 1.0},
      {F::kSin, {0}, 0.0},
      {F::kCos, {180}, -1.0},
      {F::kAtan, {1}, 45.0},
      {F::kAtan2, {1, 0}, 90.0},
      {F::kAtan2, {0, -1}, 180.0},
      {F::kAsin, {2}, 90.0},
      {F::kAsin, {kNaN}, 90.0},
      {F::kAcos, {kNaN}, 0.0},
      {F::kAcos, {-5}, 180.0},
      {F::kClamp, {5, 10, 0}, 10.0},
      {F::kClamp, {kNaN, 0, 1}, 1.0},
      {F::kClamp, {kNaN, 1, 0}, 1.0},
      {F::kClamp, {0.5, kNaN, kNaN}, 0.5},
      {F::kMin, {kNaN, 3}, 3.0},
      {F::kMax, {3, kNaN}, 3.0},
      {F::kMax, {-1, 2}, 2.0},
      {F::kFloorMod, {-1, 3}, 2.0},
      {F::kFloorMod, {1, -3}, -2.0},
      {F::kFloorMod, {-3, 3}, -0.0},
      {F::kFloorMod, {5, 0}, 0.0},
      {F::kMod, {-1, 3}, -1.0},
      {F::kMod, {5, 0}, 0.0},
      {F::kMod, {5.5, 2}, 1.5},
      {F::kMod, {5, kNaN}, kNaN},
      {F::kRound, {-2.5}, -2.0},
      {F::kRound, {2.5}, 3.0},
      {F::kRound, {-0.2}, 0.0},
      {F::kTrunc, {-2.5}, -2.0},
      {F::kTrunc, {-0.5}, -0.0},
      {F::kCeil, {-0.5}, -0.0},
      {F::kFloor, {-0.5}, -1.0},
      {F::kFrac, {-0.25}, 0.75},
      {F::kSign, {-0.0}, 0.0},
      {F::kSign, {kNaN}, 0.0},
      {F::kSign, {-3}, -1.0},
      {F::kSign, {1e-300}, 1.0},
      {F::kPow, {2, 10}, 1024.0},
      {F::kPow, {2, -2}, 0.25},
      {F::kPow, {-8, 1.0 / 3.0}, kNaN},
      {F::kPow, {kNaN, 0}, 1.0},
      {F::kPow, {0, -1}, kInf},
      {F::kPow, {-2, 3}, -8.0},
      // Repeated squaring, which differs from a correctly rounded power in the last bits.
      {F::kPow, {3.7, 17}, 4564879408.260354},
      {F::kPow, {0.9, 1023}, 1.5491274745138183e-47},
      {F::kPow, {4, 0.5}, 2.0},
      {F::kSmoothstep, {1, 1, 1}, 1.0},
      {F::kSmoothstep, {1, 1, 0.5}, 0.0},
      {F::kSmoothstep, {0, 2, 1}, 0.5},
      {F::kSmoothstep, {0, 1, kNaN}, 1.0},
      {F::kSmoothstep, {0, 1, 7}, 1.0},
      {F::kStep, {1, 1}, 1.0},
      {F::kStep, {1, 0.5}, 0.0},
      {F::kStep, {kNaN, 1}, 0.0},
      {F::kHsv, {0, 1, 1}, 16711680.0},
      {F::kHsv, {120, 1, 1}, 65280.0},
      {F::kHsv, {240, 1, 1}, 255.0},
      {F::kHsv, {kInf, 1, 1}, 16711680.0},
      {F::kHsv, {kNaN, 1, 1}, 16711680.0},
      {F::kHsv, {725, 1, 1}, 16717056.0},
      {F::kHsv, {-90, 1, 0.5}, 4194432.0},
      {F::kHsv, {30, 0.5, 0.8}, 13408614.0},
      {F::kHsv, {0, kNaN, kNaN}, 16711680.0},
      {F::kHsv, {0, 0, 7}, 16777215.0},
      {F::kBayer, {1, 0}, 0.5},
      {F::kBayer, {-1, 0}, 0.625},
      {F::kBayer, {0, 1}, 0.75},
      {F::kBayer, {7.9, 3.2}, 5 * 0.0625},
      {F::kBayer, {kNaN, kNaN}, 0.0},
      {F::kLerp, {0, 10, 0.5}, 5.0},
      {F::kLerp, {0, 10, 2}, 20.0},
      {F::kLerprotate, {350, 10, 0.5}, 360.0},
      {F::kLerprotate, {0, 90, 2}, 90.0},
      {F::kLerprotate, {10, 350, 1}, -10.0},
      {F::kLerprotate, {0, 90, kNaN}, 90.0},
      {F::kHermiteBlend, {0.5}, 0.5},
      {F::kHermiteBlend, {2}, -4.0},
      {F::kLn, {0}, -kInf},
      {F::kLn, {-1}, kNaN},
      {F::kExp, {0}, 1.0},
      {F::kSqrt, {-1}, kNaN},
      {F::kSqrt, {9}, 3.0},
      {F::kHash, {1, 2, 3}, 0.6539732217788696},
      {F::kHash, {1.9, 2.5, 3.1}, 0.6539732217788696},
      {F::kHash, {0, 0, 0}, 0.0},
      {F::kHash, {-1, -7, 1e12}, 0.9703740477561951},
      {F::kNoise, {0.3, 0.7}, 0.3012410870513916},
      {F::kNoise, {-1.25, 3.5, 9}, 0.1387274069711566},
      {F::kFbm, {0.3, 0.7, 3}, 0.284089102784293},
      {F::kFbm, {0.3, 0.7, 3.9, 5}, 0.6126592866810389},
  };
  for (const Case& c : cases) {
    const double result = call(c.function, c.args);
    std::string args;
    for (double a : c.args) args += std::to_string(a) + " ";
    EXPECT_TRUE(same(result, c.expected)) << math_function_info(c.function).name << "(" << args
                                          << ") = " << result << ", expected " << c.expected;
  }
}

// The functions as first written, on libm's fmin, fmax and fmod, to check the inline helpers
// that replaced those calls. The calls go through pointers, so that the compiler neither folds
// them nor swaps the operands of fmin and fmax.
namespace on_libm {

// These names hide the global functions inside this namespace, so the unqualified calls below go
// through the pointers. It is the pointer that is volatile, so it is read again at each call.
double (*volatile fmin)(double, double) = &::fmin;
double (*volatile fmax)(double, double) = &::fmax;
double (*volatile fmod)(double, double) = &::fmod;

// The order of the two calls decides the edge cases. A NaN x is dropped by fmin, which yields hi,
// so limit(NaN, 0, 1) is 1. With crossed bounds fmax comes last and yields lo.
double limit(double x, double lo, double hi) {
  return fmax(fmin(x, hi), lo);
}

double floor_mod(double a, double b) {
  // fmod by zero would give NaN; this also catches -0.0.
  if (b == 0.0) return 0.0;
  const double r = fmod(a, b);
  // fmod takes the sign of a, so a remainder on the other side of zero is moved by one b: for -1
  // and 3 it is -1 + 3 = 2, for 1 and -3 it is 1 - 3 = -2. A zero remainder is left alone and
  // keeps the sign of a, so -3 and 3 give -0.0.
  if (r != 0.0 && std::signbit(r) != std::signbit(b)) return r + b;
  return r;
}

double hsv(double h, double s, double v) {
  double hue = 0.0;
  // A NaN or infinite hue stays at 0, which is red. fmod would turn it into NaN.
  if (std::isfinite(h)) {
    double r = fmod(h, 360.0);
    // Brings negative hues into the circle, as -90 to 270. A tiny negative such as -1e-300 rounds
    // to exactly 360, so hue can reach 6.0; the fmod in channel folds that back to 0.
    if (r < 0.0) r += 360.0;
    hue = r / 60.0;
  }
  const double saturation = limit(s, 0.0, 1.0);
  const double value = limit(v, 0.0, 1.0);
  const double chroma = saturation * value;
  // The offset n shifts the hue so that one formula serves all three channels. For hue -90,
  // saturation 1 and value 0.5, hue is 4.5. Red has k = 3.5 and f = 0.5, so 0.25 * 255 rounds to
  // 64. Green has k = 1.5 and f = 1, so 0. Blue has k = 5.5 and f = 0, so 128. Packed, that is 64
  // * 65536 + 128 = 4194432.
  const auto channel = [&](double n) -> std::uint64_t {
    const double k = fmod(n + hue, 6.0);
    const double f = limit(fmin(k, 4.0 - k), 0.0, 1.0);
    return saturate_cast<std::uint32_t>(std::floor((value - chroma * f) * 255.0 + 0.5));
  };
  // Red sits in the high byte, then green, then blue. The largest result, 16777215, is exact in a
  // double.
  return static_cast<double>((channel(5.0) << 16) | (channel(3.0) << 8) | channel(1.0));
}

double lerprotate(double a, double b, double t) {
  // Gives the shorter way round, from -180 up to but not including 180. The inner fmod lies
  // between -360 and 360, and adding 540 makes it positive for the outer one. From 350 to 10: -340
  // + 540 = 200, minus 180 is 20. An exact half turn comes out as -180.
  const double d = fmod(fmod(b - a, 360.0) + 540.0, 360.0) - 180.0;
  // The sum is not wrapped, so half way from 350 to 10 is 360 and not 0. A NaN t counts as 1.
  return a + limit(t, 0.0, 1.0) * d;
}

double smoothstep(double edge0, double edge1, double x) {
  // Equal edges would divide by zero below, so they act as a hard step. Here a NaN x compares
  // false and gives 0, while with distinct edges it is limited to 1 and gives 1.
  if (edge0 == edge1) return x >= edge0 ? 1.0 : 0.0;
  const double t = limit((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

}  // namespace on_libm

TEST(MolangMath, InlineHelpersGiveWhatTheLibmCallsGave) {
  using F = MathFunction;
  // Angles and fractions at the wrap points of the formulas, signed zeros, NaN, infinities.
  std::vector<double> values = {0.0,      -0.0,   0.5,   1.0,     -1.0,  0.25,   4.0,
                                5.999999, 6.0,    180.0, 359.9,   360.0, -360.0, 540.0,
                                720.0,    -725.5, 1e300, -1e-300, kNaN,  kInf,   -kInf};
  // The fixed seed makes a failure repeat on the next run.
  std::mt19937_64 random(17);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  // The exponent cycles from -2 to 5, so the magnitudes spread from below 0.01 up to 100000.
  for (int i = 0; i < 40; ++i) values.push_back(unit(random) * std::pow(10.0, i % 8 - 2));
  const auto expect_same = [](double ours, double theirs, const char* what, double a, double b,
                              double c) {
    EXPECT_TRUE(same(ours, theirs))
        << what << "(" << a << ", " << b << ", " << c << ") = " << ours << ", on libm " << theirs;
  };
  // Each pair and triple is tried in both orders, which matters for min and max of 0.0 and -0.0
  // and for crossed clamp bounds.
  for (const double a : values) {
    for (const double b : values) {
      expect_same(math_floor_mod(a, b), on_libm::floor_mod(a, b), "floor_mod", a, b, 0);
      expect_same(call(F::kMod, {a, b}), b == 0.0 ? 0.0 : on_libm::fmod(a, b), "mod", a, b, 0);
      // The % operator of the language has to agree with the mod function, including 0 for a zero
      // divisor.
      expect_same(molang_binary_value(MolangBinaryOp::kRem, a, b),
                  b == 0.0 ? 0.0 : on_libm::fmod(a, b), "%", a, b, 0);
      expect_same(call(F::kMin, {a, b}), on_libm::fmin(a, b), "min", a, b, 0);
      expect_same(call(F::kMax, {a, b}), on_libm::fmax(a, b), "max", a, b, 0);
      for (const double c : values) {
        expect_same(math_hsv(a, b, c), on_libm::hsv(a, b, c), "hsv", a, b, c);
        expect_same(math_lerprotate(a, b, c), on_libm::lerprotate(a, b, c), "lerprotate", a, b, c);
        expect_same(math_smoothstep(a, b, c), on_libm::smoothstep(a, b, c), "smoothstep", a, b, c);
        expect_same(call(F::kClamp, {a, b, c}), on_libm::limit(a, b, c), "clamp", a, b, c);
      }
    }
    // Limiting comes before acos, so inputs outside -1 to 1 never reach it. NaN is limited to 1,
    // hence 0 degrees here and 90 for asin.
    expect_same(call(F::kAcos, {a}), std::acos(on_libm::limit(a, -1.0, 1.0)) * kRadiansToDegrees,
                "acos", a, 0, 0);
    expect_same(call(F::kAsin, {a}), std::asin(on_libm::limit(a, -1.0, 1.0)) * kRadiansToDegrees,
                "asin", a, 0, 0);
  }
  // Hues, saturations and angles as programs give them, wide and narrow.
  std::uniform_real_distribution<double> wide(-5000.0, 5000.0);
  for (int i = 0; i < 100000; ++i) {
    const double h = wide(random);
    // The shift gives a range of -0.5 to 1.5, so that both ends of the limiting are exercised as
    // well as the values between.
    const double s = unit(random) + 0.5;
    const double v = unit(random) + 0.5;
    expect_same(math_hsv(h, s, v), on_libm::hsv(h, s, v), "hsv", h, s, v);
    const double target = wide(random);
    expect_same(math_lerprotate(h, target, s), on_libm::lerprotate(h, target, s), "lerprotate", h,
                target, s);
    // The product yields divisors of both signs, crowded towards zero, where the remainder takes
    // many turns.
    const double m = wide(random) * unit(random);
    expect_same(math_floor_mod(h, m), on_libm::floor_mod(h, m), "floor_mod", h, m, 0);
  }
}

TEST(MolangMath, NoiseAndFbmAgreeWithTheirParts) {
  // At whole coordinates noise is the corner hash.
  for (int i = -3; i <= 3; ++i) {
    EXPECT_EQ(math_noise(i, 2 * i, 4), math_hash(i, 2 * i, 4));
  }
  // Corners at the end of the 32-bit range wrap instead of overflowing.
  const double top = math_hash(2147483647, 0, 0);
  // The lowest 32-bit integer, written as a difference because 2147483648 does not fit a 32-bit
  // int.
  const double wrapped = math_hash(-2147483647 - 1, 0, 0);
  // The point lies half way between the corner 2147483647 and the next one, which wraps to
  // -2147483648. The y coordinate is whole, so only these two corners count, each by half.
  EXPECT_EQ(math_noise(2147483647.5, 0.0, 0), top + (wrapped - top) * 0.5);
  const double x = 1.37;
  const double y = -4.2;
  // The optional seed counts only when given.
  EXPECT_EQ(call(MathFunction::kNoise, {x, y}), math_noise(x, y, 0));
  // The third slot holds 5.0, but the count of 2 says that no seed was given, so it must be
  // ignored. The next line does the same for the fourth slot of fbm.
  EXPECT_EQ(call_math_function(MathFunction::kNoise, {x, y, 5.0, 0.0}, 2), math_noise(x, y, 0));
  EXPECT_EQ(call_math_function(MathFunction::kFbm, {x, y, 1.0, 7.0}, 3), math_noise(x, y, 0));
  // Octaves: below one uses one, NaN and above eight use eight.
  EXPECT_EQ(call(MathFunction::kFbm, {x, y, 0.5}), math_noise(x, y, 0));
  // A single octave is plain noise with the same seed, without any rescaling.
  EXPECT_EQ(call(MathFunction::kFbm, {x, y, 1, 7}), math_noise(x, y, 7));
  EXPECT_EQ(call(MathFunction::kFbm, {x, y, 20}), call(MathFunction::kFbm, {x, y, 8}));
  EXPECT_EQ(call(MathFunction::kFbm, {x, y, kNaN}), call(MathFunction::kFbm, {x, y, 8}));
  // Shows that the eighth octave really counts. With a lower cap the two checks above would still
  // pass.
  EXPECT_NE(call(MathFunction::kFbm, {x, y, 7}), call(MathFunction::kFbm, {x, y, 8}));
}

TEST(MolangMath, WholeNumbersSaturate) {
  // Rounds down and not towards zero, so negative coordinates get cells of their own next to zero.
  EXPECT_EQ(math_whole(-0.5), -1);
  EXPECT_EQ(math_whole(1e10), 2147483647);
  EXPECT_EQ(math_whole(-1e10), -2147483647 - 1);
  EXPECT_EQ(math_whole(kNaN), 0);
  EXPECT_EQ(math_whole(-kInf), -2147483647 - 1);
}

TEST(MolangMath, RandomFunctionsHaveNoPointValue) {
  for (MathFunction f : {MathFunction::kDieRoll, MathFunction::kDieRollInteger,
                         MathFunction::kRandom, MathFunction::kRandomInteger}) {
    EXPECT_EQ(call_math_function(f, {1.0, 2.0, 3.0, 0.0}, 3), std::nullopt);
  }
  // An id one past the last function must be refused rather than looked up.
  EXPECT_EQ(call_math_function(static_cast<MathFunction>(kMathFunctionCount), {}, 0), std::nullopt);
  // Every other function has a value for every input.
  for (std::size_t id = 0; id < kMathFunctionCount; ++id) {
    const auto f = static_cast<MathFunction>(id);
    if (is_random_math_function(f)) continue;
    // Four arguments go to each function, even to those that take fewer. The value itself may be
    // NaN; what counts is that there is one.
    EXPECT_TRUE(call_math_function(f, {kNaN, kInf, -kInf, kNaN}, 4).has_value());
  }
}

// The first argument is the random fraction, passed in by the caller, which makes the results
// exact. Bounds may come in either order, and both ends can be drawn.
TEST(MolangMath, RandomIntegerCoversTheWholeRange) {
  EXPECT_EQ(math_random_integer(0.0, 1, 1), 1.0);
  EXPECT_EQ(math_random_integer(0.999, 1, 1), 1.0);
  EXPECT_EQ(math_random_integer(0.999, 3, 1), 3.0);
  EXPECT_TRUE(std::isnan(math_random_integer(0.5, kNaN, 4)));
  // Fractional bounds are rounded down, so 1.5 and 3.9 cover 1 to 3; the next line reaches the
  // upper end.
  EXPECT_EQ(math_random_integer(0.0, 1.5, 3.9), 1.0);
  EXPECT_EQ(math_random_integer(0.9999999, 1.5, 3.9), 3.0);
  // The range -2 to 1 holds four integers, and the fraction 0.5 starts the third of them, which is
  // 0.
  EXPECT_EQ(math_random_integer(0.5, -2, 1), 0.0);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
