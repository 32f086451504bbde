/*
 * Feeds hand-made inputs to the calculations behind drawn effects and compares the results with
 * values worked out beforehand: colours from gradients and palettes, rotation and scale from
 * matrices, switch bits at a past time, and the sideways offset of a trail. Most tests are tables
 * of cases that share one input. The palette tests also tie functions together, since a tint is
 * looked up in the tone list built before it, and a list written over old storage must equal a
 * newly built one.
 */
#include "effects/draw/effect_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "effects/draw/effect_colors.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

TEST(GradientColor, PicksAndBlendsStops) {
  // Colours are 0xAARRGGBB. At 0.375 the blend is half of 0xFFFF0000 and half of 0x0000FF00, so
  // alpha, red and green are each 127.5 and round up to 0x80.
  const std::vector<GradientStop> stops = {
      {0.0f, 0xFF000000u}, {0.25f, 0xFFFF0000u}, {0.5f, 0x0000FF00u}, {1.0f, 0xFF0000FFu}};
  struct Case {
    const char* name;
    float position;
    std::uint32_t color;
  };
  const Case cases[] = {{"before the first", -1.0f, 0xFF000000u},
                        {"NaN", std::nanf(""), 0xFF000000u},
                        {"after the last", 2.0f, 0xFF0000FFu},
                        {"on a stop", 0.25f, 0xFFFF0000u},
                        // Halfway between red and transparent green: every channel rounds half up.
                        {"blended", 0.375f, 0x80808000u},
                        {"late pair", 0.75f, 0x80008080u}};
  for (const Case& c : cases) EXPECT_EQ(gradient_color(stops, c.position), c.color) << c.name;
  // With no stops the colour is white, and a single stop gives its colour at 0.9 although it sits
  // at 0.
  EXPECT_EQ(gradient_color({}, 0.5f), kWhiteColor);
  EXPECT_EQ(gradient_color(std::span(stops).first(1), 0.9f), 0xFF000000u);
}

TEST(EffectToneList, TonesThenBaseColours) {
  PaletteSet palettes;
  palettes.slots.push_back({.id = "a", .tones = {1, 2, 3, 4, 5}, .ramp = {1, 2, 3, 4, 5}});
  palettes.slots.push_back({.id = "b", .tones = {9}, .ramp = {9}});
  palettes.colorways.push_back({"dark", {{{7, 8}, {7, 8}, 1}}});
  const std::vector<std::uint32_t> tones = effect_tone_list(palettes, {}, {});
  // Each slot takes 16 tones, and one base colour per slot follows them: 2 * 16 + 2 = 34. Tone t
  // of slot s is at 16 * s + t, and the base colour of slot s is at 32 + s.
  ASSERT_EQ(tones.size(), 34u);
  EXPECT_EQ(tones[4], 5u);
  EXPECT_EQ(tones[15], 5u);  // a short ramp repeats its last tone
  EXPECT_EQ(tones[32], 3u);  // the middle of five colours
  EXPECT_EQ(tones[33], 9u);
  const std::vector<std::uint32_t> dark = effect_tone_list(palettes, {true, 0}, {});
  EXPECT_EQ(dark[33], 7u);  // the colorway's two colours: index (2 - 1) / 2 = 0

  struct Case {
    const char* name;
    TintPalette tint;
    std::uint32_t color;
  };
  // Tone 200 is held to 15, where the short ramp repeats its last tone, 5. Slot 2 must be refused
  // by its number: 2 * 16 + 0 = 32 still lies inside the list and would give slot a's base colour,
  // 3.
  const Case cases[] = {{"tone", {0, 2}, 3u},
                        {"tone past 15", {0, 200}, 5u},
                        {"base colour", {1, std::nullopt}, 9u},
                        {"slot outside", {2, 0}, kWhiteColor}};
  for (const Case& c : cases) EXPECT_EQ(palette_tint_color(tones, c.tint), c.color) << c.name;
}

// The scene writes a list over the storage of one that another key had.
TEST(EffectToneList, WrittenOverAnOldListLikeANewOne) {
  PaletteSet palettes;
  palettes.slots.push_back({.id = "a",
                            .tones = {0xFF102030u, 0xFF405060u, 0xFF708090u},
                            .ramp = {0xFF102030u, 0xFF405060u, 0xFF708090u},
                            .customizable = true});
  palettes.slots.push_back({.id = "b",
                            .tones = {0xFF000000u, 0xFF555555u, 0xFFAAAAAAu, 0xFFFFFFFFu},
                            .ramp = {0xFF000000u, 0xFFFFFFFFu},
                            .interpolate = true,
                            .steps = 4});
  palettes.colorways.push_back({"dark", {{{0xFF000000u, 0xFF202020u}, {0xFF000000u}, 1}}});
  struct Case {
    const char* name;
    ColorwayChoice choice;
    std::vector<CustomColor> custom;
  };
  const Case cases[] = {
      {"plain", {}, {}}, {"colorway", {true, 0}, {}}, {"custom colour", {}, {{0, 0x3366CCu}}}};
  for (const Case& c : cases) {
    // The old list is longer than the 34 entries needed and full of a marker value. The comparison
    // covers size and content, so a leftover tail or an entry that was skipped makes it fail.
    std::vector<std::uint32_t> list(100, 0xDEADBEEFu);
    write_effect_tone_list(palettes, c.choice, c.custom, list);
    EXPECT_EQ(list, effect_tone_list(palettes, c.choice, c.custom)) << c.name;
  }
}

TEST(MatrixRotation, TurnsOfScaledMatrices) {
  const float h = std::sqrt(0.5f);
  struct Case {
    const char* name;
    EffectMatrix m;
    Quat q;
  };
  // Matrices are three rows of four with the translation last in each row, so the axes are
  // columns. Their lengths (1/16, 2, 3) must not affect the result. The half turns have w = 0,
  // which rules out a method that divides by w.
  const Case cases[] = {
      {"identity at 1/16", {0.0625f, 0, 0, 5, 0, 0.0625f, 0, 6, 0, 0, 0.0625f, 7}, kIdentityQuat},
      {"90 degrees about y", {0, 0, 2, 0, 0, 2, 0, 0, -2, 0, 0, 0}, {0, h, 0, h}},
      {"180 degrees about x", {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0}, {1, 0, 0, 0}},
      {"180 degrees about z", {-3, 0, 0, 0, 0, -3, 0, 0, 0, 0, 3, 0}, {0, 0, 1, 0}},
      {"a zero column stays the unit axis", {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, kIdentityQuat},
  };
  for (const Case& c : cases) {
    const Quat q = matrix_rotation(c.m);
    // Components are compared with their sign, although q and -q are the same rotation, so a
    // change that flips the sign of the result fails here.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], c.q[i], 1e-6f) << c.name << " " << i;
  }
  const float nan = std::nanf("");
  EXPECT_EQ(matrix_rotation({nan, nan, nan, 0, nan, nan, nan, 0, nan, nan, nan, 0}), kIdentityQuat);
  // The one entry that is not zero is in the second row of the first column, so the scale can't
  // come from the diagonal alone. A length of 1/16 is scale 1, hence 0.125 * 16 = 2.
  EXPECT_FLOAT_EQ(anchor_scale({0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 0, 0, 0}), 2.0f);
}

TEST(EffectSignalMask, SwitchStatesAtEarlierTimes) {
  // The zeros mean that the other switches are off since time 0. The cases ask about later times,
  // so those switches add no bits.
  SignalBlock signals{};
  signals[kSignalJumpStart] = std::nanf("");
  signals[kSignalValuesStart + 0] = 1.0f;  // sneaking since 5 s
  signals[0] = 5.0f;
  signals[kSignalValuesStart + kChannelIsInOcean] = 1.0f;  // in the ocean since 1 s
  signals[signal_edge_slot(kChannelIsInOcean)] = 1.0f;
  signals[kSignalValuesStart + 17] = 1.0f;  // a number, never a bit
  signals[kSignalJumpStart] = 6.0f;         // jumping since 6 s
  signals[kSignalJumpChange] = 6.0f;
  // Off since 3 s, so it reads as on at any time before.
  signals[kSignalValuesStart + 2] = 0.0f;
  signals[2] = 3.0f;
  struct Case {
    float time;
    std::uint32_t mask;
  };
  // A switch has its present value from its change time on and the opposite before it. At 2.5 s
  // switch 2 still reads as on, because it went off at 3 s, and switch 0 reads as off until 5 s.
  const Case cases[] = {{0.5f, 1u << 2},
                        {2.5f, 1u << 2 | 1u << 21},
                        {5.5f, 1u << 0 | 1u << 21},
                        {7.0f, 1u << 0 | 1u << 21 | kJumpMaskBit}};
  for (const Case& c : cases) EXPECT_EQ(effect_signal_mask(signals, c.time), c.mask) << c.time;
}

TEST(TrailSideOffset, HalfWidthAcrossTheLineOfSight) {
  EffectTrail trail;
  trail.fade = 1.0f;
  trail.width_start = 1.0f;
  trail.width_end = 0.0f;
  // Points run from newest to oldest, each with its age. With a fade of 1 the width at age 0.5 is
  // halfway from 1 to 0. Points 1 and 2 share a place, so the side found at point 1 has to draw on
  // point 0.
  const TrailPoint points[] = {{{0, 0, 0}, 0.0f}, {{-1, 0, 0}, 0.5f}, {{-1, 0, 0}, 1.0f}};
  const Vec3 camera = {0, 10, 0};
  struct Case {
    std::size_t index;
    float scale;
    std::optional<Vec3> offset;
  };
  const Case cases[] = {{0, 1.0f, Vec3{0, 0, 0.5f}},
                        {1, 2.0f, Vec3{0, 0, 0.5f}},  // halfway along: width 0.5, scale 2
                        {2, 1.0f, std::nullopt},      // no direction to its older neighbour
                        {3, 1.0f, std::nullopt}};
  for (const Case& c : cases) {
    const std::optional<Vec3> offset = trail_side_offset(points, c.index, camera, trail, c.scale);
    // The assertion stops the test on a mismatch, so the expected offset is not read below when
    // the case has none.
    ASSERT_EQ(offset.has_value(), c.offset.has_value()) << c.index;
    if (!offset) continue;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR((*offset)[i], (*c.offset)[i], 1e-6f) << c.index;
  }
  // A camera on the trail's line gives no side.
  EXPECT_FALSE(trail_side_offset(points, 0, {5, 0, 0}, trail, 1.0f));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
