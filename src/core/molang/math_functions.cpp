/*
 * Computes the Molang math functions that need more than a single expression. call_math_function
 * is the checked entry: it turns away the ids it has no value for and hands the rest to the inline
 * switch in the header, which calls back into the functions here. The noise functions build on
 * each other, with fbm summing octaves of noise and noise blending corner hashes. Results depend
 * on the arguments alone, as no state is kept between calls.
 */
#include "molang/math_functions.hpp"

#include <cmath>

#include "util/float_math.hpp"
#include "util/saturate.hpp"

namespace brisklume {

// The result takes the sign of the divisor: -1 by 3 leaves remainder -1 and gives 2, while 1 by -3
// gives -2. A zero divisor gives 0 instead of NaN.
double math_floor_mod(double a, double b) {
  if (b == 0.0) return 0.0;
  const double r = fast_fmod(a, b);
  if (r != 0.0 && std::signbit(r) != std::signbit(b)) return r + b;
  return r;
}

double math_bayer(double x, double y) {
  static constexpr std::array<std::uint8_t, 16> kMatrix{0, 8,  2, 10, 12, 4, 14, 6,
                                                        3, 11, 1, 9,  15, 7, 13, 5};
  // Masking the unsigned value wraps negative coordinates into the 4 by 4 tile as well: -1 becomes
  // 0xFFFFFFFF, and its low two bits give 3.
  const auto i = static_cast<std::uint32_t>(math_whole(x)) & 3u;
  const auto j = static_cast<std::uint32_t>(math_whole(y)) & 3u;
  return kMatrix[i + 4 * j] * 0.0625;
}

// Each octave doubles the frequency, halves the weight and uses the next seed. Dividing by the
// summed weights makes the result an average: two octaves give (n0 + 0.5 * n1) / 1.5.
double math_fbm(double x, double y, double octaves, std::int32_t seed) {
  // NaN octaves give the most.
  const int n = static_cast<int>(math_limit(std::floor(octaves), 1.0, kMathFbmMaxOctaves));
  double amplitude = 1.0;
  double sum = 0.0;
  double norm = 0.0;
  auto word = static_cast<std::uint32_t>(seed);
  for (int octave = 0; octave < n; ++octave) {
    sum += math_noise(x, y, static_cast<std::int32_t>(word)) * amplitude;
    norm += amplitude;
    x *= 2.0;
    y *= 2.0;
    amplitude *= 0.5;
    // Counted in unsigned arithmetic, so the largest seed wraps around instead of overflowing a
    // signed integer.
    ++word;
  }
  return sum / norm;
}

// Packs the colour as 0xRRGGBB in a double. Hue 0 with saturation and value 1 gives red 255, green
// 0 and blue 0, so 16711680. A hue that is not finite counts as 0, and a NaN saturation or value
// counts as 1.
double math_hsv(double h, double s, double v) {
  double hue = 0.0;
  if (std::isfinite(h)) {
    double r = fast_fmod(h, 360.0);
    if (r < 0.0) r += 360.0;
    hue = r / 60.0;
  }
  const double saturation = math_limit(s, 0.0, 1.0);
  const double value = math_limit(v, 0.0, 1.0);
  const double chroma = saturation * value;
  const auto channel = [&](double n) -> std::uint64_t {
    // n + hue is in [1, 12), where this is fmod(n + hue, 6) exactly and without a branch.
    const double sum = n + hue;
    const double k = sum - (sum >= 6.0 ? 6.0 : 0.0);
    const double f = math_limit(nan_min(k, 4.0 - k), 0.0, 1.0);
    // chroma * f <= value, so this is in [0.5, 255.5], where the conversion is floor.
    return static_cast<std::uint32_t>((value - chroma * f) * 255.0 + 0.5);
  };
  const std::uint64_t red = channel(5.0);
  const std::uint64_t green = channel(3.0);
  const std::uint64_t blue = channel(1.0);
  return static_cast<double>((red << 16) | (green << 8) | blue);
}

double math_lerprotate(double a, double b, double t) {
  // The signed turn from a to b, in [-180, 180). From 350 to 10 the difference is -340, then 200
  // after adding 540, then 20, so the angle moves forward through 360. Adding 540 keeps the second
  // remainder from being negative. The returned angle is not wrapped.
  const double d = fast_fmod(fast_fmod(b - a, 360.0) + 540.0, 360.0) - 180.0;
  return a + math_limit(t, 0.0, 1.0) * d;
}

double math_smoothstep(double edge0, double edge1, double x) {
  // Equal edges would divide by zero, so the ramp becomes a hard step at the edge.
  if (edge0 == edge1) return x >= edge0 ? 1.0 : 0.0;
  return math_smooth(math_limit((x - edge0) / (edge1 - edge0), 0.0, 1.0));
}

std::int32_t math_whole(double x) {
  return saturate_cast<std::int32_t>(std::floor(x));
}

// Unsigned multiplication wraps by definition, so any inputs are valid. The final shift keeps 24
// bits, which a double holds exactly, and the largest result stays just below 1.
double math_hash(std::int32_t i, std::int32_t j, std::int32_t k) {
  std::uint32_t h = (static_cast<std::uint32_t>(i) * 0x27d4eb2du) ^
                    (static_cast<std::uint32_t>(j) * 0x165667b1u) ^
                    (static_cast<std::uint32_t>(k) * 0x5bd1e995u);
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  h *= 0x297a2d39u;
  return static_cast<double>((h ^ (h >> 15)) >> 8) * 0x1p-24;
}

double math_noise(double x, double y, std::int32_t seed) {
  const std::int32_t i = math_whole(x);
  const std::int32_t j = math_whole(y);
  // The neighbouring corners wrap at the ends of the 32-bit range.
  const auto next = [](std::int32_t n) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(n) + 1u);
  };
  // The smoothed position inside the cell. At a whole coordinate the weight is 0 and the corner's
  // own hash comes through, so neighbouring cells meet without a jump.
  const double u = math_smooth(x - i);
  const double w = math_smooth(y - j);
  const double bottom = math_lerp(math_hash(i, j, seed), math_hash(next(i), j, seed), u);
  const double top = math_lerp(math_hash(i, next(j), seed), math_hash(next(i), next(j), seed), u);
  return math_lerp(bottom, top, w);
}

// Walks the bits of k from the lowest while base is squared. For k = 5 the result takes base,
// skips base^2 and takes base^4. For k = 0 it is 1 whatever the base.
double math_pow_whole(double base, std::uint32_t k) {
  double result = 1.0;
  while (k > 0) {
    if ((k & 1u) != 0) result *= base;
    base *= base;
    k >>= 1;
  }
  return result;
}

double math_pow(double a, double b) {
  // A NaN or infinite exponent fails this test and goes to std::pow. The magnitude is taken before
  // the unsigned conversion, and a negative exponent then inverts the result: 2 to the -2 is 1 /
  // 4.
  if (b == std::floor(b) && std::fabs(b) <= kMathPowMaxWholeExponent) {
    const double r = math_pow_whole(a, static_cast<std::uint32_t>(std::fabs(b)));
    return b < 0.0 ? 1.0 / r : r;
  }
  return std::pow(a, b);
}

// For lo 1.5 and hi 4.2 the base is 1 and the span 4, so a draw of 0.99 gives floor(3.96) = 3 and
// the result 4. The cap at span - 1 keeps a product that rounds up to the span from passing hi.
double math_random_integer(double r, double lo, double hi) {
  const double base = std::floor(lo);
  const double span = nan_max(std::floor(hi) - base + 1.0, 1.0);
  return base + nan_min(std::floor(r * span), span - 1.0);
}

std::optional<double> call_math_function(MathFunction id, const MathArguments& args,
                                         std::size_t count) {
  // Ids outside the table are refused here because the inline switch would answer them with a
  // plain 0.0.
  if (is_random_math_function(id) || static_cast<std::size_t>(id) >= kMathFunctionCount) {
    return std::nullopt;
  }
  return math_function_value(id, args, count);
}

}  // namespace brisklume
