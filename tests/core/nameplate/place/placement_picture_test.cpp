// The realistic nameplate placed on a two-line plate, checked to stay on its canvas, and drawn
// into a PNG under the test's temporary folder to look at (nameplate_placement_<variant>.png):
// body rectangles in blue, the areas other layers hang from in green, the text rectangle in
// grey, the name box in white, sprite boxes in yellow, the badge in red, routes in magenta.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "core/texture/png_builder.hpp"
#include "nameplate/place/layer_rects.hpp"
#include "nameplate/place/layer_route.hpp"
#include "nameplate/place/sprite_placement.hpp"
#include "support/nameplate_zip_builder.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Each plate pixel becomes a 4 x 4 block; width and height below are already in image pixels.
constexpr int kScale = 4;

// An image of one canvas whose corner may be negative. Drawing paints over what is already there,
// so the order of calls decides which outline shows where several cross.
struct Picture {
  PlateRect canvas{};
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::string rgb{};
  // Gets one entry for each pixel that falls outside, so one box over the edge adds its name many
  // times.
  std::vector<std::string> off_canvas{};  // what did not fit, by name

  explicit Picture(const PlateRect& on) : canvas(on) {
    width = (canvas.x1 - canvas.x0) * kScale;
    height = (canvas.y1 - canvas.y0) * kScale;
    rgb.assign(static_cast<std::size_t>(width * height * 3), '\x20');
  }

  void pixel(std::int32_t x, std::int32_t y, std::uint32_t color, const std::string& what) {
    // A pixel outside is noted instead of silently dropped, which turns drawing into the check
    // that all placed parts stay on the canvas.
    if (x < canvas.x0 || y < canvas.y0 || x >= canvas.x1 || y >= canvas.y1) {
      off_canvas.push_back(what);
      return;
    }
    for (int dy = 0; dy < kScale; ++dy) {
      for (int dx = 0; dx < kScale; ++dx) {
        // The canvas corner is taken off before scaling: with x0 at -3, plate column -2 starts at
        // image column 4.
        const std::size_t at = static_cast<std::size_t>(((y - canvas.y0) * kScale + dy) * width +
                                                        (x - canvas.x0) * kScale + dx);
        rgb[3 * at] = static_cast<char>(color >> 16);
        rgb[3 * at + 1] = static_cast<char>(color >> 8);
        rgb[3 * at + 2] = static_cast<char>(color);
      }
    }
  }

  // The rectangle's pixels along its edges.
  void frame(const PlateRect& rect, std::uint32_t color, const std::string& what) {
    for (std::int32_t x = rect.x0; x < rect.x1; ++x) {
      pixel(x, rect.y0, color, what);
      pixel(x, rect.y1 - 1, color, what);
    }
    for (std::int32_t y = rect.y0; y < rect.y1; ++y) {
      pixel(rect.x0, y, color, what);
      pixel(rect.x1 - 1, y, color, what);
    }
  }

  void route(const Route& route, std::uint32_t color, const std::string& what) {
    for (const RoutePoint& p : route.points) pixel(p.x, p.y, color, what);
  }

  void write(const std::string& path) const {
    testing::PngSpec spec;
    spec.width = static_cast<std::uint32_t>(width);
    spec.height = static_cast<std::uint32_t>(height);
    spec.color_type = 2;
    spec.pixels = rgb;
    std::ofstream(path, std::ios::binary) << testing::build_png(spec);
  }
};

TEST(RealisticPlacement, StaysOnTheCanvasAndDrawsAPicture) {
  const testing::NameplateZipRead read(testing::realistic_nameplate_zip(), false);
  // Stops the test before the bundle is dereferenced. The reference below points into read, which
  // therefore has to live as long as the bundle is used.
  ASSERT_TRUE(read.bundle);
  const NameplateBundle& bundle = *read.bundle;
  PlateInput input;
  input.line_count = 2;
  input.line_width = {50, 90, 0};
  input.name_x = 6;
  input.name_width = 40;
  input.align = 2;
  input.display = true;
  input.badge = true;
  const PlateLayout layout = layout_plate(input);
  ASSERT_NE(layout.badge, kPlateVanilla);
  // Shared by all variants and by both the body rectangles and the sprite positions, so it is
  // declared outside the loop.
  RouteCache routes;
  for (std::uint16_t variant = 0; variant < bundle.variants.size(); ++variant) {
    SCOPED_TRACE(::testing::Message() << "variant " << variant);
    const BodyRects rects = body_layer_rects(bundle, layout, variant, routes);
    // The canvas is worked out anew for each variant, so every picture has its own size and its
    // own list of what did not fit.
    Picture picture(rects.canvas);
    picture.frame(rects.text, 0x808080, "text");
    picture.frame(rects.name, 0xFFFFFF, "name");
    for (std::size_t i = 0; i < bundle.layers.size(); ++i) {
      const NameplateLayer& layer = bundle.layers[i];
      const std::string what = "layer " + layer.id;
      if (const auto* body = std::get_if<BodyLayer>(&layer.content)) {
        picture.frame(rects.body[i].rect, 0x3060FF, what);
        const PlateRect& r = rects.body[i].rect;
        // The outline is traced around the same rectangle with the body's own corners and rings,
        // so a route that leaves the canvas is caught as well.
        picture.route(compute_route({.x0 = r.x0,
                                     .y0 = r.y0,
                                     .x1 = r.x1,
                                     .y1 = r.y1,
                                     .corners = body_route_corners(body),
                                     .rings = body_route_rings(body),
                                     .follow = kRouteLine}),
                      0xFF40FF, what + " outline");
        // The area and sprite steps below are for layers that hang from something, not for bodies.
        continue;
      }
      picture.frame(rects.area[i], 0x30C030, what + " area");
      const auto* sprite = std::get_if<SpriteLayer>(&layer.content);
      // Other kinds, such as emitters, show their area only.
      if (sprite == nullptr) continue;
      const SpriteSize size =
          sprite_frame_size(bundle, chosen_layer_sprite(layer, *sprite, layout));
      const PlatePoint at = placed_sprite_position(bundle, rects, routes, i, layer, false);
      // The placed position is the sprite's top left corner, so adding the frame size gives the
      // half-open box.
      picture.frame({at.x, at.y, at.x + size.w, at.y + size.h}, 0xFFE020, what + " sprite");
      if (sprite->path) {
        // A path gets a body to follow only when the layer hangs from one, its index is within the
        // layers and that layer really is a body; otherwise the pointer is null.
        const BodyLayer* followed =
            layer.of.kind == LayerTargetKind::body && layer.of.index < bundle.layers.size()
                ? std::get_if<BodyLayer>(&bundle.layers[layer.of.index].content)
                : nullptr;
        picture.route(
            layer_route(*sprite->path, rects.area[i], layout, followed,
                        static_cast<std::uint16_t>(size.w), static_cast<std::uint16_t>(size.h)),
            0xFF40FF, what + " path");
      }
    }
    if (rects.badge_shown) picture.frame(rects.badge, 0xFF3030, "badge");
    // An EXPECT lets the test go on, so the picture is written even when something is off the
    // canvas and can be looked at.
    EXPECT_EQ(picture.off_canvas, std::vector<std::string>{});
    // The variant number in the name keeps one variant's picture from overwriting another's.
    const std::string path =
        ::testing::TempDir() + "nameplate_placement_" + std::to_string(variant) + ".png";
    picture.write(path);
    EXPECT_TRUE(std::ifstream(path).good()) << path;
    std::cout << "placement picture: " << path << "\n";
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
