/*
 * Converts packed sRGB colours to OKLab and OKLCh and back. On the way in, each channel goes
 * through the lookup table to linear light, then through a matrix, a cube root and a second
 * matrix. The way back runs the inverse steps, and since an arbitrary lightness, chroma and hue
 * may have no sRGB equivalent, it first searches for a chroma that fits.
 */
#include "palette/oklab.hpp"

#include <cmath>
#include <numbers>

namespace brisklume {
namespace {

// Channels within this margin of 0..1 count as inside the sRGB gamut.
constexpr double kGamutMargin = 0.0001;
// Halvings of the chroma search for an out-of-gamut colour.
constexpr int kChromaSearchSteps = 16;

struct LinearRgb {
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
};

// Cubing undoes the cube roots of argb_to_oklab. The channels are not clamped here, because
// in_gamut needs to see how far they fall outside 0..1.
LinearRgb oklab_to_linear(double l, double a, double b) {
  const double l_ = l + 0.3963377774 * a + 0.2158037573 * b;
  const double m_ = l - 0.1055613458 * a - 0.0638541728 * b;
  const double s_ = l - 0.0894841775 * a - 1.2914855480 * b;
  const double lc = l_ * l_ * l_;
  const double mc = m_ * m_ * m_;
  const double sc = s_ * s_ * s_;
  return {
      4.0767416621 * lc - 3.3077115913 * mc + 0.2309699292 * sc,
      -1.2684380046 * lc + 2.6097574011 * mc - 0.3413193965 * sc,
      -0.0041960863 * lc - 0.7034186147 * mc + 1.7076147010 * sc,
  };
}

// The margin absorbs rounding in the matrices: a channel of 1.00005 still counts as inside and
// linear_to_srgb8 clamps it to 255, so a colour on the edge of the gamut keeps its chroma.
bool in_gamut(const LinearRgb& rgb) {
  const auto inside = [](double c) { return c >= -kGamutMargin && c <= 1.0 + kGamutMargin; };
  return inside(rgb.r) && inside(rgb.g) && inside(rgb.b);
}

// The direction of a hue in the a-b plane; a chroma search tries many chromas along one.
struct HueDirection {
  double cos = 1.0;
  double sin = 0.0;
};

LinearRgb at_chroma(double l, double chroma, HueDirection hue) {
  return oklab_to_linear(l, chroma * hue.cos, chroma * hue.sin);
}

}  // namespace

const SrgbToLinearTable& build_srgb_table() {
  static const SrgbToLinearTable table = [] {
    SrgbToLinearTable built{};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      // Entries 0 to 10 lie on the straight part of the curve (10 / 255 is about 0.0392), and from
      // 11 on the power applies.
      built[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return built;
  }();
  return table;
}

Oklab argb_to_oklab(std::uint32_t argb) {
  const double r = srgb_to_linear(static_cast<std::uint8_t>(argb >> 16));
  const double g = srgb_to_linear(static_cast<std::uint8_t>(argb >> 8));
  const double b = srgb_to_linear(static_cast<std::uint8_t>(argb));
  // Each row of weights sums to 1, so a grey gives three equal roots and its a and b come out at
  // almost 0.
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {
      0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
      1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
      0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s,
  };
}

Oklch oklab_to_oklch(Oklab lab) {
  double hue = std::atan2(lab.b, lab.a) * (180.0 / std::numbers::pi);
  if (hue < 0.0) hue += 360.0;
  // A tiny negative angle plus 360 can round to exactly 360, which has to become 0 to stay below
  // the upper end.
  if (hue >= 360.0) hue -= 360.0;
  return {lab.l, std::sqrt(lab.a * lab.a + lab.b * lab.b), hue};
}

std::uint8_t linear_to_srgb8(double linear) {
  if (linear <= 0.0) return 0;
  const double v =
      linear <= 0.04045 / 12.92 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
  // The range tests below come before the cast, since converting an out-of-range double to an
  // integer is undefined. A linear 0.2 gives about 123.56 and so 124.
  const double rounded = std::round(255.0 * v);
  if (!(rounded > 0.0)) return 0;  // NaN too
  if (rounded >= 255.0) return 255;
  return static_cast<std::uint8_t>(rounded);
}

std::uint32_t oklch_to_argb(Oklch lch, std::uint8_t alpha) {
  const double l = std::isfinite(lch.l) ? std::fmin(std::fmax(lch.l, 0.0), 1.0) : 0.0;
  double radians = lch.h * (std::numbers::pi / 180.0);
  if (!std::isfinite(radians)) radians = 0.0;
  const HueDirection hue{std::cos(radians), std::sin(radians)};
  const double chroma = std::isfinite(lch.c) && lch.c > 0.0 ? lch.c : 0.0;

  LinearRgb rgb = at_chroma(l, chroma, hue);
  if (!in_gamut(rgb)) {
    // Chroma 0 is a grey with all channels near l cubed, which fits for any l in 0..1, so low
    // starts inside the gamut and high outside. Each halving keeps it that way, and 16 of them
    // narrow a chroma of 0.4 to a gap of about 0.000006.
    double low = 0.0;
    double high = chroma;
    for (int step = 0; step < kChromaSearchSteps; ++step) {
      const double mid = (low + high) / 2.0;
      if (in_gamut(at_chroma(l, mid, hue))) {
        low = mid;
      } else {
        high = mid;
      }
    }
    // low is the largest chroma tested that fits; the last mid may have been outside.
    rgb = at_chroma(l, low, hue);
  }
  return std::uint32_t{alpha} << 24 | std::uint32_t{linear_to_srgb8(rgb.r)} << 16 |
         std::uint32_t{linear_to_srgb8(rgb.g)} << 8 | linear_to_srgb8(rgb.b);
}

}  // namespace brisklume
