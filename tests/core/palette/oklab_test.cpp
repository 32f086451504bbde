/*
 * Checks the colour conversions that recolouring rests on, then recolouring itself. A colour
 * travels from 8-bit ARGB through linear light to OKLab and OKLCH, and back through oklch_to_argb,
 * which takes alpha separately and lowers chroma when the result does not fit sRGB. The recolour
 * tests take the plain tone table as their baseline and compare tones in OKLCH, with tolerances
 * for rounding to 8 bits.
 */
#include "palette/oklab.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "palette/recolor.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using Colors = std::vector<std::uint32_t>;

// The shift is 16 for red, 8 for green and 0 for blue. The result is a signed int so that
// rgb_distance can subtract two channels without wrapping.
int channel(std::uint32_t color, int shift) {
  return static_cast<int>((color >> shift) & 0xFF);
}

// The largest difference of the red, green and blue channels.
int rgb_distance(std::uint32_t a, std::uint32_t b) {
  // Taking the maximum, not the sum, makes a limit of 1 mean at most one step in each channel.
  // Alpha is left out and checked separately.
  int most = 0;
  for (int shift : {16, 8, 0})
    most = std::max(most, std::abs(channel(a, shift) - channel(b, shift)));
  return most;
}

TEST(SrgbTable, IsTheSrgbTransferFunction) {
  const SrgbToLinearTable& table = build_srgb_table();
  // Both calls must return the same object, so the table is shared and not rebuilt per call.
  EXPECT_EQ(&table, &build_srgb_table());
  EXPECT_EQ(table[0], 0.0);
  // 10 / 255 = 0.0392 lies on the linear part of the sRGB curve and 11 / 255 = 0.0431 on the power
  // part, so these two entries sit on either side of the switch.
  EXPECT_EQ(table[10], 10 / 255.0 / 12.92);
  EXPECT_EQ(table[11], std::pow((11 / 255.0 + 0.055) / 1.055, 2.4));
  EXPECT_EQ(table[255], 1.0);
  // Strictly rising entries are what lets linear_to_srgb8 recover every index below.
  for (int i = 1; i < 256; ++i) EXPECT_LT(table[i - 1], table[i]) << i;
}

TEST(LinearToSrgb8, InvertsTheTableAndClamps) {
  const SrgbToLinearTable& table = build_srgb_table();
  for (int i = 0; i < 256; ++i) EXPECT_EQ(linear_to_srgb8(table[i]), i) << i;
  EXPECT_EQ(linear_to_srgb8(-1.0), 0);
  EXPECT_EQ(linear_to_srgb8(2.0), 255);
  // NaN fails every ordered comparison, so a plain clamp could let it through to the integer
  // conversion, where the result is undefined.
  EXPECT_EQ(linear_to_srgb8(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(linear_to_srgb8(std::numeric_limits<double>::infinity()), 255);
  // Halfway between 0 and 1 in sRGB units rounds away from zero.
  EXPECT_EQ(linear_to_srgb8(0.5 / 255.0 / 12.92), 1);
}

TEST(Oklab, KnownColours) {
  struct Case {
    std::uint32_t argb;
    Oklab lab;
  };
  const std::vector<Case> cases = {
      {0xFFFF0000u, {0.62796, 0.22486, 0.12585}},
      {0x00FF0000u, {0.62796, 0.22486, 0.12585}},  // alpha ignored
      {0xFF00FF00u, {0.86644, -0.23389, 0.17950}},
      {0xFF0000FFu, {0.45201, -0.03246, -0.31153}},
      {0xFFFFFFFFu, {1.0, 0.0, 0.0}},
      {0xFF000000u, {0.0, 0.0, 0.0}},
  };
  for (const Case& c : cases) {
    const Oklab lab = argb_to_oklab(c.argb);
    EXPECT_NEAR(lab.l, c.lab.l, 1e-5) << std::hex << c.argb;
    EXPECT_NEAR(lab.a, c.lab.a, 1e-5) << std::hex << c.argb;
    EXPECT_NEAR(lab.b, c.lab.b, 1e-5) << std::hex << c.argb;
  }
  // Chroma is the length of (a, b): sqrt(0.22486² + 0.12585²) = 0.25768. Blue has both negative,
  // which gives an angle of about -95.95 degrees, and adding 360 yields the 264.05 expected below.
  const Oklch red = oklab_to_oklch(argb_to_oklab(0xFFFF0000u));
  EXPECT_NEAR(red.c, 0.25768, 1e-5);
  EXPECT_NEAR(red.h, 29.2339, 1e-3);
  // Hues are brought into 0..360.
  EXPECT_NEAR(oklab_to_oklch(argb_to_oklab(0xFF0000FFu)).h, 264.052, 1e-3);
}

TEST(OklchToArgb, RoundTripsSrgbColours) {
  // Steps of 15 land on both 0 and 255, so the 18 values per channel include the corners of the
  // gamut, where rounding could push a colour outside.
  for (int r = 0; r < 256; r += 15) {
    for (int g = 0; g < 256; g += 15) {
      for (int b = 0; b < 256; b += 15) {
        // The top byte stays 0, so the 5A found in the result can only come from the alpha
        // argument.
        const std::uint32_t rgb = static_cast<std::uint32_t>(r << 16 | g << 8 | b);
        const std::uint32_t back = oklch_to_argb(oklab_to_oklch(argb_to_oklab(rgb)), 0x5A);
        EXPECT_EQ(back >> 24, 0x5Au);
        EXPECT_LE(rgb_distance(back, rgb), 1) << std::hex << rgb << " " << back;
      }
    }
  }
}

TEST(OklchToArgb, OutOfGamutLosesChromaOnly) {
  // A chroma of 0.5 is about twice that of pure red, well outside sRGB.
  const Oklch wanted{0.7, 0.5, 30.0};
  const std::uint32_t got = oklch_to_argb(wanted, 0xFF);
  const Oklch fitted = oklab_to_oklch(argb_to_oklab(got));
  EXPECT_NEAR(fitted.l, 0.7, 0.005);
  EXPECT_NEAR(fitted.h, 30.0, 1.0);
  EXPECT_LT(fitted.c, 0.5);
  EXPECT_GT(fitted.c, 0.15);  // it keeps as much as the gamut allows, not grey

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Unusable input still gives a defined colour: NaN lightness becomes black, lightness is clamped
  // to 0..1, NaN or negative chroma counts as 0, and an infinite hue counts as 0 degrees.
  EXPECT_EQ(oklch_to_argb({nan, 0.1, 30.0}, 0xFF), 0xFF000000u);
  EXPECT_EQ(oklch_to_argb({2.0, 0.0, 0.0}, 0x12), 0x12FFFFFFu);
  EXPECT_EQ(oklch_to_argb({-1.0, 0.0, 0.0}, 0xFF), 0xFF000000u);
  EXPECT_EQ(oklch_to_argb({0.5, nan, 30.0}, 0xFF), oklch_to_argb({0.5, 0.0, 0.0}, 0xFF));
  EXPECT_EQ(oklch_to_argb({0.5, -0.2, 30.0}, 0xFF), oklch_to_argb({0.5, 0.0, 0.0}, 0xFF));
  EXPECT_EQ(oklch_to_argb({0.6, 0.1, inf}, 0xFF), oklch_to_argb({0.6, 0.1, 0.0}, 0xFF));
}

// One customizable slot of five tones (middle tone 2), one plain slot and one one-tone slot.
PaletteSet recolour_palettes() {
  PaletteSet set;
  set.slots.push_back({.id = "fur",
                       .name = "fur",
                       .tones = {0xFF3A1F10u, 0x80704020u, 0xFFA06030u, 0xFFC89060u, 0xFFF0D0A0u},
                       .ramp = {0xFF3A1F10u, 0x80704020u, 0xFFA06030u, 0xFFC89060u, 0xFFF0D0A0u},
                       .customizable = true});
  set.slots.push_back({.id = "eyes",
                       .name = "eyes",
                       .tones = {0xFF102030u, 0xFF405060u},
                       .ramp = {0xFF102030u, 0xFF405060u}});
  set.slots.push_back({.id = "gem",
                       .name = "gem",
                       .tones = {0x40112233u},
                       .ramp = {0x40112233u},
                       .customizable = true});
  // The counts have to match the tone lists above, slot by slot.
  set.tone_counts = {5, 2, 1};
  return set;
}

// Every slot owns 16 consecutive entries, so slot 1 covers entries 16 to 31.
Colors row(const ToneTable& table, std::size_t slot) {
  return Colors(table.begin() + static_cast<std::ptrdiff_t>(slot * 16),
                table.begin() + static_cast<std::ptrdiff_t>(slot * 16 + 16));
}

TEST(RecolorToneTable, OnlyCustomizableSlotsNamedByAPairChange) {
  const PaletteSet set = recolour_palettes();
  const ToneTable plain = tone_table(set, {});
  EXPECT_EQ(recolor_tone_table(set, {}, {}), plain);
  // None of these may change anything: slot 1 is not customizable, and 3 and 200 name no slot of
  // this set.
  const std::vector<CustomColor> elsewhere = {{1, 0x00FF00u}, {3, 0x00FF00u}, {200, 0xFF0000u}};
  EXPECT_EQ(recolor_tone_table(set, {}, elsewhere), plain);

  // Red then blue for the same slot: blue counts. The middle tone takes the RGB exactly.
  const std::vector<CustomColor> twice = {{0, 0xFF0000u}, {0, 0xAB0000FFu}};
  const ToneTable blue = recolor_tone_table(set, {}, twice);
  // The AB alpha of the custom colour is dropped; the FF comes from the tone it replaces.
  EXPECT_EQ(blue[2], 0xFF0000FFu);
  EXPECT_EQ(row(blue, 1), row(plain, 1));
  EXPECT_EQ(row(blue, 2), row(plain, 2));
  // Every other tone keeps its alpha, its lightness step from the middle tone and turns blue.
  const Oklch base = oklab_to_oklch(argb_to_oklab(plain[2]));
  const Oklch target = oklab_to_oklch(argb_to_oklab(0xFF0000FFu));
  for (std::size_t i : {0u, 1u, 3u, 4u}) {
    EXPECT_EQ(blue[i] >> 24, plain[i] >> 24) << i;
    const Oklch before = oklab_to_oklch(argb_to_oklab(plain[i]));
    const Oklch after = oklab_to_oklch(argb_to_oklab(blue[i]));
    // Lightness moves by the difference between the custom colour and the old middle tone, clamped
    // because a light or dark tone can run past the end of the range.
    EXPECT_NEAR(after.l, std::clamp(before.l + target.l - base.l, 0.0, 1.0), 0.01) << i;
    EXPECT_LT(std::abs(after.h - target.h), 25.0) << i;
  }
  // Entries past the last tone repeat it, so they have to follow its new colour.
  for (std::size_t i = 5; i < 16; ++i) EXPECT_EQ(blue[i], blue[4]) << i;
}

TEST(RecolorToneTable, GreyOneToneAndSameColourCases) {
  const PaletteSet set = recolour_palettes();
  const ToneTable plain = tone_table(set, {});

  // A grey custom colour greys every other tone.
  const ToneTable grey = recolor_tone_table(set, {}, std::vector<CustomColor>{{0, 0x808080u}});
  EXPECT_EQ(grey[2], 0xFF808080u);
  for (std::size_t i : {0u, 1u, 3u, 4u}) {
    EXPECT_EQ(channel(grey[i], 16), channel(grey[i], 8)) << i;
    EXPECT_EQ(channel(grey[i], 8), channel(grey[i], 0)) << i;
  }
  // Losing all chroma must not flatten the ramp: darker tones stay darker on both sides of the
  // middle.
  EXPECT_LT(channel(grey[0], 0), channel(grey[1], 0));
  EXPECT_LT(channel(grey[3], 0), channel(grey[4], 0));

  // The middle tone as custom colour changes nothing beyond the precision of the round trip.
  const ToneTable same = recolor_tone_table(set, {}, std::vector<CustomColor>{{0, 0xA06030u}});
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(same[i] >> 24, plain[i] >> 24) << i;
    EXPECT_LE(rgb_distance(same[i], plain[i]), 1) << i;
  }

  // A one-tone slot becomes the custom colour with its own alpha everywhere.
  const ToneTable gem = recolor_tone_table(set, {}, std::vector<CustomColor>{{2, 0x77FEDCBAu}});
  // The single tone is its own middle tone, so it takes the RGB FEDCBA exactly; its alpha 40 stays
  // and the 77 is ignored.
  EXPECT_EQ(row(gem, 2), Colors(16, 0x40FEDCBAu));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
