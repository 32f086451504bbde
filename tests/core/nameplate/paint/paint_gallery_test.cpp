// Painted layers drawn into a PNG under the test's temporary folder to look at
// (nameplate_paint_gallery.png), one row each: bodies with 1 to 4 rings, gradient, blend and
// sweep fills, flags with a triangle, a chevron and a circle, and a body with art. Colour words
// get a colour of their own for the picture (a hue per slot, lighter by tone, row or phase); the
// picture is not compared, only checked to hold every layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/texture/png_builder.hpp"
#include "nameplate/paint/paint_layers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Each plate pixel becomes a 3 x 3 block in the PNG, so an 84 pixel wide row comes out 252 wide.
constexpr int kScale = 3;
// Room for a body of 14 rows with 8 above and 8 below it, so four rings stay clear of the next
// row.
constexpr std::int32_t kRowHeight = 30;
// The 68 columns of a body with kMargin on both sides.
constexpr std::int32_t kWidth = 84;
constexpr std::int32_t kMargin = 8;  // left of each body, room for its rings

// Scales a hue by a light of 100 to 255 out of 255: with four shades, shade 0 gives 100, shade 1
// gives 151 and shade 3 the full hue. Slots past 4 wrap round the five hues. The shade has to stay
// below the number of shades, or a bright channel would spill into the next one; a single shade
// divides by 1 instead of 0.
std::uint32_t slot_hue(std::uint32_t slot, std::uint32_t shade, std::uint32_t shades) {
  static const std::uint32_t hues[] = {0xE04040, 0x40A0E0, 0x50C050, 0xE0C040, 0xB060E0};
  const std::uint32_t hue = hues[slot % 5];
  const std::uint32_t light = 100 + 155 * shade / (shades > 1 ? shades - 1 : 1);
  std::uint32_t rgb = 0;
  for (int channel = 0; channel < 3; ++channel) {
    const std::uint32_t c = (hue >> (8 * channel)) & 0xFF;
    rgb |= (c * light / 255) << (8 * channel);
  }
  return rgb;
}

// A picture colour for a colour word: tones and blends by slot, anything else by its bits.
std::uint32_t gallery_color(ColorRef word) {
  // Tone words count 16 to a slot, so 18 is slot 1, tone 2. Four shades match the four tones the
  // test gives each slot.
  if (word < 512) return slot_hue(word / 16, word % 16, 4);
  // A top nibble of 2 marks a blend word: slot in bits 21 to 25, row in bits 11 to 20, number of
  // rows in the low 11 bits.
  if ((word >> 28) == 2) {
    return slot_hue((word >> 21) & 31, (word >> 11) & 1023, word & 2047);
  }
  // The multiplication scatters neighbouring words over unlike colours, and the shift leaves 24
  // bits for red, green and blue.
  return (word * 0x9E3779B1u) >> 8;
}

struct Gallery {
  std::int32_t height = 0;
  std::string rgb{};
  // Counts plate pixels, not the blocks in the image, and counts a pixel again when it is painted
  // over.
  std::size_t drawn = 0;  // pixels

  explicit Gallery(std::size_t rows) : height(static_cast<std::int32_t>(rows) * kRowHeight) {
    // The body of the constructor runs after height is set, which this size depends on; three
    // bytes a pixel, all starting as dark grey.
    rgb.assign(static_cast<std::size_t>(kWidth * kScale * height * kScale * 3), '\x18');
  }

  void pixel(std::int32_t x, std::int32_t y, std::uint32_t color) {
    // What falls outside the picture is dropped before it is counted, so drawn holds visible
    // pixels only.
    if (x < 0 || y < 0 || x >= kWidth || y >= height) return;
    ++drawn;
    for (int dy = 0; dy < kScale; ++dy) {
      for (int dx = 0; dx < kScale; ++dx) {
        const std::size_t at =
            static_cast<std::size_t>((y * kScale + dy) * kWidth * kScale + x * kScale + dx);
        rgb[3 * at] = static_cast<char>(color >> 16);
        rgb[3 * at + 1] = static_cast<char>(color >> 8);
        rgb[3 * at + 2] = static_cast<char>(color);
      }
    }
  }

  // Rects and strips are half-open, and both are shifted by the margin, so a ring at coordinate -4
  // lands 4 pixels inside the row's corner.
  void draw(const PaintedLayer& layer, std::int32_t row) {
    const std::int32_t ox = kMargin;
    const std::int32_t oy = row * kRowHeight + kMargin;
    for (const PaintedRect& r : layer.rects) {
      for (std::int32_t y = r.y0; y < r.y1; ++y) {
        for (std::int32_t x = r.x0; x < r.x1; ++x) pixel(ox + x, oy + y, gallery_color(r.color));
      }
    }
    for (const PaintedStrip& s : layer.strips) {
      for (std::int32_t y = s.y0; y < s.y1; ++y) {
        for (std::int32_t x = s.x0; x < s.x1; ++x) {
          // A strip stores the phase of its first row or column only; each further one adds 1. A
          // strip of phase 3 shows shade (3 + 2) % 4 = 1 two columns on.
          const std::int32_t phase = s.phase + (s.down_rows ? y - s.y0 : x - s.x0);
          pixel(ox + x, oy + y, slot_hue(s.slot, static_cast<std::uint32_t>(phase % 4), 4));
        }
      }
    }
  }

  void write(const std::string& path) const {
    testing::PngSpec spec;
    spec.width = static_cast<std::uint32_t>(kWidth * kScale);
    spec.height = static_cast<std::uint32_t>(height * kScale);
    // Colour type 2 is RGB without alpha, which matches the three bytes a pixel in rgb.
    spec.color_type = 2;
    spec.pixels = rgb;
    // The temporary stream closes at the end of this statement, so the caller can open the file
    // right after.
    std::ofstream(path, std::ios::binary) << testing::build_png(spec);
  }
};

FillRef tone_fill(std::uint8_t slot, std::uint8_t tone) {
  return FillRef::make(FillKind::color, 0, SweepAxis::x, tone_color_ref(slot, tone));
}

SpriteSheet gallery_art_sheet() {
  // 12 x 12: a frame of tone 3 with a lighter segment and corner studs; the inside transparent.
  SpriteSheet sheet;
  sheet.loaded = true;
  sheet.frame_width = 12;
  sheet.frame_height = 12;
  sheet.colors = {tone_color_ref(3, 0), tone_color_ref(3, 3), tone_color_ref(4, 3)};
  std::vector<std::uint8_t> cells;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      // The frame is two cells thick and its colours change every two columns: columns 4 and 5
      // take colour 0, 6 and 7 colour 1, so the segment from 4 to 8 holds one full period. Studs
      // are tested first because they overlap the edge.
      const bool edge = y < 2 || y >= 10 || x < 2 || x >= 10;
      const bool stud = (x < 3 || x >= 9) && (y < 3 || y >= 9);
      cells.push_back(stud ? 2 : edge ? static_cast<std::uint8_t>((x / 2) % 2) : 255);
    }
  }
  sheet.frames = {cells};
  return sheet;
}

TEST(PaintGallery, DrawsBodiesFillsFlagsAndArtIntoAPicture) {
  NameplateBundle bundle;
  const std::vector<std::uint32_t> four = {1, 2, 3, 4};
  for (int slot = 0; slot < 5; ++slot)
    bundle.palettes.slots.push_back({.tones = four, .ramp = four});
  bundle.sprites = {gallery_art_sheet()};
  NameplateFlag stripes;
  stripes.bands = {{tone_color_ref(1, 3), 1}, {tone_color_ref(0, 3), 2}, {tone_color_ref(2, 3), 1}};
  for (const OverlayKind kind :
       {OverlayKind::triangle, OverlayKind::chevron, OverlayKind::circle}) {
    NameplateFlag flag = stripes;
    flag.overlay =
        FlagOverlay{{tone_color_ref(3, 3), tone_color_ref(4, 2), tone_color_ref(0, 0)}, kind, 2};
    bundle.flags.push_back(flag);
  }
  // Variant n selects flag n, so the variant number stored with a flag row is also its flag.
  for (std::uint16_t flag = 0; flag < 3; ++flag) {
    NameplateVariant variant;
    variant.flag = flag;
    bundle.variants.push_back(variant);
  }
  const std::vector<FillRef> rings = {tone_fill(1, 3), tone_fill(2, 2), tone_fill(3, 1),
                                      tone_fill(4, 0)};
  const CornerRadii round{5, 5, 5, 5};
  std::vector<std::pair<BodyLayer, std::uint16_t>> rows;  // each body with its variant
  // The rings run from the body outwards, so each row adds one ring around those of the row
  // before.
  for (std::size_t n = 1; n <= 4; ++n) {
    rows.push_back({{.rings = {rings.begin(), rings.begin() + static_cast<std::ptrdiff_t>(n)},
                     .fill = tone_fill(0, 2),
                     .corners = round},
                    0});
  }
  rows.push_back(
      {{.rings = {rings[0]}, .fill = FillRef::make(FillKind::gradient, 1), .corners = round}, 0});
  rows.push_back({{.fill = FillRef::make(FillKind::blend, 2), .corners = round}, 0});
  rows.push_back({{.fill = FillRef::make(FillKind::sweep, 3, SweepAxis::x)}, 0});
  rows.push_back({{.fill = FillRef::make(FillKind::sweep, 4, SweepAxis::y), .corners = round}, 0});
  for (std::uint16_t flag = 0; flag < 3; ++flag) {
    rows.push_back({{.fill = FillRef::make(FillKind::flag)}, flag});
  }
  rows.push_back({{.rings = {rings[1]},
                   .fill = tone_fill(0, 1),
                   .art = {.left = 4,
                           .right = 4,
                           .top = 4,
                           .bottom = 4,
                           .segment = ArtSpan{4, 8},
                           .center = ArtSpan{2, 10},
                           .mode = BodyArtMode::plain}},
                  0});
  PlateInput input;
  input.line_count = 1;
  input.line_width[0] = 60;
  input.name_width = 60;
  input.background = {-1, -1, 68, 15};  // bodies of 68 x 14
  const PlateLayout layout = layout_plate(input);
  ASSERT_NE(layout.badge, kPlateVanilla);
  Gallery gallery(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    NameplateLayer layer;
    layer.content = rows[i].first;
    // The bundle holds one layer at a time, which is why paint_layers is asked for layer 0 on each
    // pass.
    bundle.layers = {layer};
    const PaintedLayer painted = paint_layers(bundle, 0, 0, layout, rows[i].second);
    EXPECT_FALSE(painted.rects.empty() && painted.strips.empty()) << "row " << i;
    gallery.draw(painted, static_cast<std::int32_t>(i));
  }
  // Rings lie outside their bodies, which lifts the count over the bare area of the twelve bodies,
  // 12 x 68 x 14 = 11424, although rounded corners leave some pixels out.
  EXPECT_GT(gallery.drawn, rows.size() * 68 * 14);
  const std::string path = ::testing::TempDir() + "nameplate_paint_gallery.png";
  gallery.write(path);
  EXPECT_TRUE(std::ifstream(path).good()) << path;
  std::cout << "paint gallery: " << path << "\n";
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
