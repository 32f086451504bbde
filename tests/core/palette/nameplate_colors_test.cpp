#include "palette/nameplate_colors.hpp"

#include <cstdint>
#include <initializer_list>
#include <ios>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "util/hash.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using Colors = std::vector<std::uint32_t>;

// FNV-1a of 8 little-endian bytes per value, written out byte by byte.
std::uint64_t fnv_of_words(const std::vector<std::uint64_t>& words) {
  std::string bytes;
  for (std::uint64_t word : words) {
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>((word >> (8 * i)) & 0xFF);
  }
  return fnv1a64(bytes);
}

// Slot 0 customizable (three stops, the middle one also present with another alpha), slot 1 not,
// and a colorway that gives slot 1 other stops.
PaletteSet plate_palettes() {
  PaletteSet set;
  const Colors fur = {0xFF402010u, 0xFFA06030u, 0xFFF0C090u, 0x40A06030u};
  set.slots.push_back(
      {.id = "fur", .name = "fur", .tones = fur, .ramp = fur, .customizable = true});
  set.slots.push_back({.id = "eyes",
                       .name = "eyes",
                       .tones = {0xFF102030u, 0xFF405060u},
                       .ramp = {0xFF102030u, 0xFF405060u}});
  set.tone_counts = {4, 2};
  set.colorways.push_back({"night", {{.tones = {0xFF000010u}, .given = {0xFF000010u}, .slot = 1}}});
  return set;
}

NameplateColors variant(ColorwayChoice choice) {
  NameplateColors colors;
  colors.colorway = choice;
  colors.tones = {1, 2, 3};  // stale: recolouring rebuilds them
  colors.ramps = {{4}};
  colors.text.candidates = {custom_color_ref(0)};
  colors.text.outline = {2, tone_color_ref(1, 0)};
  colors.badge.tint = tone_color_ref(0, 2);
  return colors;
}

// Colours given as (colour, how many times in a row).
Colors runs(std::initializer_list<std::pair<std::uint32_t, std::size_t>> parts) {
  Colors colors;
  for (const auto& [color, count] : parts) colors.insert(colors.end(), count, color);
  return colors;
}

TEST(RecolorNameplatePalette, WithoutCustomColoursThePaletteItself) {
  struct Case {
    ColorwayChoice choice;
    Colors tones;  // 16 per slot, a slot's last tone repeated
    std::vector<Colors> ramps;
  };
  const Case cases[] = {
      {{},
       runs({{0xFF402010u, 1},
             {0xFFA06030u, 1},
             {0xFFF0C090u, 1},
             {0x40A06030u, 13},
             {0xFF102030u, 1},
             {0xFF405060u, 15}}),
       {{0xFF402010u, 0xFFA06030u, 0xFFF0C090u, 0x40A06030u}, {0xFF102030u, 0xFF405060u}}},
      // The colorway gives slot 1 its own single tone.
      {{true, 0},
       runs({{0xFF402010u, 1},
             {0xFFA06030u, 1},
             {0xFFF0C090u, 1},
             {0x40A06030u, 13},
             {0xFF000010u, 16}}),
       {{0xFF402010u, 0xFFA06030u, 0xFFF0C090u, 0x40A06030u}, {0xFF000010u}}},
  };
  const PaletteSet set = plate_palettes();
  for (const Case& c : cases) {
    const NameplateColors original = variant(c.choice);
    const NameplateColors out = recolor_nameplate_palette(set, original, {});
    EXPECT_EQ(out.tones, c.tones) << c.choice.use;
    EXPECT_EQ(out.ramps, c.ramps) << c.choice.use;
    EXPECT_EQ(out.colorway.use, c.choice.use);
    EXPECT_EQ(out.text.candidates, original.text.candidates);
    EXPECT_EQ(out.text.outline.color, original.text.outline.color);
    EXPECT_EQ(out.badge.tint, original.badge.tint);
  }
}

TEST(RecolorNameplatePalette, RampStopsMoveLikeTheirTones) {
  struct Case {
    std::uint32_t custom;
    Colors recoloured;  // slot 0's four tones
  };
  // Slot 0's middle tone 0xA06030 becomes the custom colour; the others keep their OKLab
  // lightness, chroma and hue distance from it. The last tone shares the middle tone's RGB, so
  // it comes back as the custom RGB with its own alpha.
  const Case cases[] = {
      // Both moved tones leave the sRGB gamut and lose chroma until they fit.
      {0x2060E0u, {0xFF00244Au, 0xFF2060E0u, 0xFFB0C0FFu, 0x402060E0u}},
      // A calmer blue keeps them inside: chroma and hue shift as they are.
      {0x4080A0u, {0xFF1A323Bu, 0xFF4080A0u, 0xFFAFD6F6u, 0x404080A0u}},
  };
  const PaletteSet set = plate_palettes();
  for (const Case& c : cases) {
    const std::vector<CustomColor> custom = {{0, c.custom}, {1, 0xFF0000u}};
    const NameplateColors out = recolor_nameplate_palette(set, variant({true, 0}), custom);
    const Colors& tones = c.recoloured;
    EXPECT_EQ(
        out.tones,
        runs({{tones[0], 1}, {tones[1], 1}, {tones[2], 1}, {tones[3], 13}, {0xFF000010u, 16}}))
        << std::hex << c.custom;
    // This slot's stops are its tones, so they move alike. Slot 1 is not customizable: its
    // colorway stops stay.
    EXPECT_EQ(out.ramps, (std::vector<Colors>{tones, {0xFF000010u}})) << std::hex << c.custom;
  }
}

TEST(HashCustomColors, FeedsCountsAndColoursAsEightBytesEach) {
  EXPECT_EQ(hash_custom_colors(NameplateColors{}), fnv_of_words({0}));
  NameplateColors colors;
  colors.tones = {0xFF000001u, 0x80FFFFFFu};
  colors.ramps = {{0xFF00FF00u}, {}, {1, 2}};
  EXPECT_EQ(hash_custom_colors(colors),
            fnv_of_words({2, 0xFF000001u, 0x80FFFFFFu, 1, 0xFF00FF00u, 0, 2, 1, 2}));
}

TEST(HashResolvedColors, FeedsEveryColourInUseInOrder) {
  NameplateToneTable table;
  for (std::uint32_t i = 0; i < 32; ++i) table.colors[i] = 0x10000000u * (i % 16) + i;
  table.tone_counts[0] = 16;
  const Colors custom = {0xAA000001u, 0xAA000002u};

  NameplateColors colors;
  EXPECT_EQ(hash_resolved_colors(custom, colors, table), kFnv1a64Offset);

  colors.ramps = {{}, {}, {0xFF0000F0u, 0xFF0000F8u}};
  colors.text.color = {2, tone_color_ref(0, 1)};
  colors.text.shadow = {2, tone_color_ref(0, 2)};
  colors.text.outline = {2, custom_color_ref(1)};
  colors.text.candidates = {tone_color_ref(0, 3), ramp_sample_ref(2, 1, 2)};
  colors.text.backdrop_hint = {tone_color_ref(1, 4)};
  colors.badge.tint = tone_color_ref(0, 5);
  colors.badge.decoration = 3;
  colors.badge.decoration_color = tone_color_ref(0, 6);
  colors.badge.candidates = {custom_color_ref(9)};
  EXPECT_EQ(hash_resolved_colors(custom, colors, table),
            fnv_of_words({table.colors[1], table.colors[2], 0xAA000002u, table.colors[3],
                          0xFF0000F8u, table.colors[20], table.colors[5], table.colors[6], 0}));

  // Settings not in use are not fed; hash_custom_colors never looks at them.
  NameplateColors unused = colors;
  unused.text.color.kind = 1;
  unused.text.shadow.kind = 0;
  unused.text.outline.kind = 1;
  unused.badge.decoration = 1;
  EXPECT_EQ(hash_resolved_colors(custom, unused, table),
            fnv_of_words({table.colors[3], 0xFF0000F8u, table.colors[20], table.colors[5], 0}));

  NameplateColors other_outline = colors;
  other_outline.text.outline.color = custom_color_ref(0);
  EXPECT_EQ(hash_custom_colors(other_outline), hash_custom_colors(colors));
  EXPECT_NE(hash_resolved_colors(custom, other_outline, table),
            hash_resolved_colors(custom, colors, table));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
