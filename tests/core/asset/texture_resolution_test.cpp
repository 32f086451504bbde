// Painting an indexed texture in a colorway: which pixels take a tone, how their alpha is
// scaled, and which keep what is stored.
#include "asset/texture_resolution.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "util/fault.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using Pixel = std::array<std::uint8_t, 4>;

// One slot whose base tones are opaque red, half-clear blue and clear green (a clear base tone
// divides by 255); colorway 0 gives it a quarter-opaque teal, opaque white and a half-opaque
// grey instead.
PaletteSet palette() {
  PaletteSet set;
  PaletteSlot slot;
  slot.id = "body";
  slot.tones = {0xFFFF0000u, 0x800000FFu, 0x0000FF00u};
  set.slots.push_back(slot);
  set.tone_counts = {3};
  Colorway teal;
  teal.name = "teal";
  teal.entries.push_back(
      {.tones = {0x40008080u, 0xFFFFFFFFu, 0x80808080u}, .given = {}, .slot = 0});
  set.colorways.push_back(teal);
  return set;
}

// A 2 x 2 texture of one stored pixel colour and alpha, with the given index map.
CosmeticTexture texture_of(std::optional<std::vector<std::uint8_t>> indices, std::uint8_t alpha) {
  CosmeticTexture texture{
      .name = "t", .pixels = {}, .indices = std::move(indices), .width = 2, .height = 2};
  for (int i = 0; i < 4; ++i) texture.pixels.insert(texture.pixels.end(), {10, 20, 30, alpha});
  return texture;
}

Pixel pixel(const std::vector<std::uint8_t>& rgba, std::size_t i) {
  return {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]};
}

std::vector<std::uint8_t> paint(const CosmeticTexture& texture,
                                std::optional<std::uint32_t> colorway) {
  std::vector<std::uint8_t> rgba(resolved_texture_size(texture), 0xEE);
  resolve_texture(palette(), texture, {.colorway = colorway, .custom = {}}, rgba);
  return rgba;
}

TEST(ResolveTexture, TonesTakeTheColourAndScaleTheStoredAlpha) {
  const struct {
    const char* label;
    std::optional<std::uint32_t> colorway;
    std::uint8_t index;
    std::uint8_t alpha;
    Pixel expected;
  } cases[] = {
      // Without a colorway the tone is the base tone itself: the alpha stays.
      {"own tone", std::nullopt, 2, 100, {0, 0, 255, 100}},
      // (a x t + v / 2) / v with a = 200, t = 64, v = 255.
      {"quarter over opaque", 0, 1, 200, {0, 128, 128, 50}},
      // a = 100, t = 255, v = 128: 199.7 rounds down.
      {"opaque over half", 0, 2, 100, {255, 255, 255, 199}},
      {"capped at 255", 0, 2, 200, {255, 255, 255, 255}},
      // The base tone is clear, so v = 255: a = 255, t = 128.
      {"clear base tone", 0, 3, 255, {128, 128, 128, 128}},
      // The table repeats the last tone to 16 tones a slot.
      {"repeated last tone", 0, 16, 255, {128, 128, 128, 128}},
      {"index 0 keeps", 0, 0, 77, {10, 20, 30, 77}},
      {"past the table keeps", 0, 17, 77, {10, 20, 30, 77}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<std::uint8_t> map(4, c.index);
    const std::vector<std::uint8_t> rgba = paint(texture_of(map, c.alpha), c.colorway);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(pixel(rgba, i), c.expected);
  }
}

TEST(ResolveTexture, ATextureWithoutAFullMapStaysAsStored) {
  const struct {
    const char* label;
    CosmeticTexture texture;
  } cases[] = {
      {"no map", texture_of(std::nullopt, 90)},
      {"short map", texture_of(std::vector<std::uint8_t>(3, 1), 90)},
      {"long map", texture_of(std::vector<std::uint8_t>(5, 1), 90)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(paint(c.texture, 0), c.texture.pixels);
  }
  // Pixels missing from a short list are written as 0, and the map is then not applied.
  CosmeticTexture short_pixels = texture_of(std::vector<std::uint8_t>(4, 1), 90);
  short_pixels.pixels.resize(12);
  const std::vector<std::uint8_t> rgba = paint(short_pixels, 0);
  EXPECT_EQ(pixel(rgba, 2), (Pixel{10, 20, 30, 90}));
  EXPECT_EQ(pixel(rgba, 3), (Pixel{0, 0, 0, 0}));
}

TEST(ResolveTexture, CustomColoursMoveOnlyCustomizableSlots) {
  PaletteSet set = palette();
  const CustomColor green{.slot = 0, .rgb = 0x00FF00};
  const CosmeticTexture texture = texture_of(std::vector<std::uint8_t>(4, 1), 255);
  std::vector<std::uint8_t> plain(16);
  resolve_texture(set, texture, {.colorway = std::nullopt, .custom = {&green, 1}}, plain);
  EXPECT_EQ(pixel(plain, 0), (Pixel{255, 0, 0, 255}));
  set.slots[0].customizable = true;
  std::vector<std::uint8_t> custom(16);
  resolve_texture(set, texture, {.colorway = std::nullopt, .custom = {&green, 1}}, custom);
  // The middle tone (blue) moves to green; the first tone moves by as much.
  const ToneTable moved = recolor_tone_table(set, {}, std::span(&green, 1));
  EXPECT_EQ(pixel(custom, 0), (Pixel{static_cast<std::uint8_t>(moved[0] >> 16),
                                     static_cast<std::uint8_t>(moved[0] >> 8),
                                     static_cast<std::uint8_t>(moved[0]), 255}));
  EXPECT_NE(pixel(custom, 0), pixel(plain, 0));
}

TEST(ResolveTexture, RefusesAnOutputOfTheWrongSize) {
  const CosmeticTexture texture = texture_of(std::nullopt, 1);
  std::vector<std::uint8_t> rgba(15, 0xEE);
  EXPECT_THROW(resolve_texture(palette(), texture, {}, rgba), Fault);
  EXPECT_EQ(rgba, std::vector<std::uint8_t>(15, 0xEE));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
