/*
 * Runs raster_plate_pass on small bundles and checks the draw runs it emits: which layers produce
 * them, where they lie and which of them share an image. PassFixture holds what a pass reads, and
 * its run() hands over a paint and an expression callback that log their calls. A painted image
 * carries its layer and frame in the colour of its only rectangle, and pass_views reads them back,
 * so runs can be compared without looking at pixels.
 */
#include "nameplate/raster/raster_pass.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "nameplate/place/sprite_placement.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// A run as the tests compare it: the painted (layer, frame), or (-1, -1) for material pixels.
struct PassRunView {
  std::uint8_t slot = 0;
  int layer = -1;
  int frame = -1;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  std::uint32_t mirrored = 0;
  std::uint8_t opacity = 255;
  bool operator==(const PassRunView&) const = default;
};

// GoogleTest finds this through argument-dependent lookup and uses it in failure messages. The
// casts to int keep the 8-bit fields from printing as characters.
void PrintTo(const PassRunView& v, std::ostream* os) {
  *os << "{slot " << int{v.slot} << ", layer " << v.layer << ", frame " << v.frame << ", at "
      << v.dx << "," << v.dy << ", mirrored " << v.mirrored << ", opacity " << int{v.opacity}
      << "}";
}

std::vector<PassRunView> pass_views(const std::vector<DrawRun>& runs) {
  std::vector<PassRunView> views;
  for (const DrawRun& run : runs) {
    PassRunView view{run.slot, -1, -1, run.dx, run.dy, run.mirrored, run.opacity};
    if (const PaintedLayer* painted = run_painted_layer(run)) {
      // Undoes the packing of the paint callback, with the layer in the upper 16 bits and the
      // frame in the lower: 0x0004000E is layer 4, frame 14.
      view.layer = static_cast<int>(painted->rects.at(0).color >> 16);
      view.frame = static_cast<int>(painted->rects.at(0).color & 0xFFFF);
    }
    views.push_back(view);
  }
  return views;
}

NameplateLayer pass_layer(LayerContent content) {
  NameplateLayer layer;
  layer.content = std::move(content);
  return layer;
}

// Everything one pass reads, with a paint callback that records its calls and marks each image
// with its (layer, frame).
struct PassFixture {
  NameplateBundle bundle;
  NameplateVariant variant;
  PlateLayout layout;
  BodyRects rects;
  WearerNameplateState state;
  std::vector<ParticleWord> particles;
  // Keeps growing over the run() calls of one fixture, so a count covers the earlier runs of a
  // test too.
  std::vector<std::pair<int, int>> painted;
  std::vector<std::pair<std::uint32_t, std::int32_t>> expressions;
  std::uint32_t disabled = 0;
  std::uint32_t frame = 0;
  std::uint16_t loop_frame = 0;
  bool animate_walkers = false;

  PassFixture() {
    bundle.loop_frames = 120;
    bundle.fps = 20;
    SpriteSheet sheet;
    sheet.loaded = true;
    sheet.frames.resize(4);
    sheet.frame_width = 4;
    sheet.frame_height = 4;
    bundle.sprites = {sheet};
    bundle.variants.resize(1);
    layout.name_width = 50;
    layout.background = {0, 0, 35, 10};
    rects.text = {0, 0, 35, 10};
    rects.name = {5, 2, 30, 8};
  }

  std::vector<DrawRun> run() {
    // Built from the current members on each call, so a test can change the fixture between two
    // runs.
    RasterPassContext context{.particles = particles,
                              .frame = frame,
                              .loop_frame = loop_frame,
                              .bundle = bundle,
                              .variant = variant,
                              .layout = layout,
                              .body_rects = rects,
                              .plate_state = state,
                              .disabled = disabled,
                              .animate_walkers = animate_walkers};
    const RasterPaint paint = [this](const NameplateBundle&, std::uint8_t layer, std::uint16_t at,
                                     const PlateLayout&, const BodyRects&) {
      painted.emplace_back(layer, at);
      PaintedLayer image;
      image.rects = {PaintedRect{(std::uint32_t{layer} << 16) | at, 0, 0, 1, 1}};
      return image;
    };
    const RasterExpression expression = [this](std::uint32_t index, std::int32_t at) {
      expressions.emplace_back(index, at);
      return 0.5;
    };
    std::vector<DrawRun> runs;
    raster_plate_pass(runs, context, paint, expression, NoTextures{});
    return runs;
  }
};

// Layer 1 is left out by its bit in disabled and layer 2 by the 0 in its variant entry, while
// layers 3 to 5 have no entry and still draw. The breakpoint's upper bound is exclusive: layer 3
// draws at width 99 and is gone at 100.
TEST(RasterPass, SlotsGatesAndReferenceFrames) {
  PassFixture f;
  NameplateLayer narrow = pass_layer(SpriteLayer{});
  narrow.breakpoints = {WidthBreakpoint{0, 100, std::nullopt}};
  NameplateLayer masked = pass_layer(SpriteLayer{});
  masked.mask = LayerMask{0, 5};  // cycles with slot 5's 4 frames
  f.bundle.layers = {
      pass_layer(BodyLayer{}),  pass_layer(BodyLayer{}), pass_layer(BodyLayer{}), narrow, masked,
      pass_layer(SpriteLayer{})};
  f.disabled = 1U << 1;
  f.variant.layers = {{1, 0}, {1, 1}, {0, 2}};
  // The values are x, y, frame, opacity and visibility. Layer 4 is on frame 3 and its mask on
  // frame 6, which wraps to 2, so the painted frame is 3 x 4 + 2 = 14, one number for each pair.
  // Layer 5's own run keeps the unwrapped 6.
  f.state.layers[4] = LayerChannelState::pack(1, 2, 3, 255, true);
  f.state.layers[5] = LayerChannelState::pack(0, 0, 6, 90, true);
  const std::vector<PassRunView> at_99 = {
      {0, 0, 0, 0, 0, 0, 255},
      {3, 3, 0, 0, 0, 0, 255},
      {4, 4, 14, 1, 2, 0, 255},  // 3 x 4 + 6 mod 4
      {5, 5, 6, 0, 0, 0, 90},
  };
  f.layout.name_width = 99;
  EXPECT_EQ(pass_views(f.run()), at_99);
  f.layout.name_width = 100;
  const std::vector<PassRunView> at_100 = {at_99[0], at_99[2], at_99[3]};
  EXPECT_EQ(pass_views(f.run()), at_100);
}

// The twin's horizontal offset is the distance between the two boxes less 3, because a move to the
// right becomes one to the left in the mirror; the vertical offset stays +2.
TEST(RasterPass, MirroredSpriteSharesOnePaintedLayer) {
  PassFixture f;
  NameplateLayer layer = pass_layer(SpriteLayer{});
  layer.mirror.mode = MirrorMode::mirrored;
  layer.mirror.delay = 30;  // the painted frame is not delayed
  f.bundle.layers = {layer};
  f.state.layers[0] = LayerChannelState::pack(3, 2, 1, 255, true);
  const std::vector<DrawRun> runs = f.run();
  const PlatePoint box = sprite_layer_box(f.bundle, f.rects, 0, layer, false);
  const PlatePoint twin = sprite_layer_box(f.bundle, f.rects, 0, layer, true);
  ASSERT_NE(box, twin) << "the fixture must place the twin elsewhere";
  EXPECT_EQ(pass_views(runs), (std::vector<PassRunView>{
                                  {0, 0, 1, 3, 2, 0, 255},
                                  {0, 0, 1, twin.x - box.x - 3, twin.y - box.y + 2, 1, 255},
                              }));
  EXPECT_EQ(f.painted.size(), 1u);
  EXPECT_EQ(runs[0].image, runs[1].image);
  // The first and last columns of the 4-pixel frame, box.x and box.x + 3, add up to this axis, so
  // mirroring x to axis - x maps the box onto itself and dx alone moves the twin.
  EXPECT_EQ(runs[1].mirror_axis, 4 + 2 * box.x - 1);
}

// The image is painted at the sprite's own box, so a copy's offset is its position less that box.
// The copies start at x 5, 17 and 29, and only dx tells them apart.
TEST(RasterPass, RepeatCopiesShareOnePaintedLayer) {
  PassFixture f;
  SpriteLayer sprite;
  sprite.repeat = {10, 1, 8};
  sprite.repeat_edge = 0;
  sprite.anchor = 4;  // top_left: no anchor shift
  f.bundle.layers = {pass_layer(sprite)};
  const std::vector<DrawRun> runs = f.run();
  const PlatePoint box = sprite_layer_box(f.bundle, f.rects, 0, f.bundle.layers[0], false);
  EXPECT_EQ(pass_views(runs), (std::vector<PassRunView>{
                                  {0, 0, 0, 5 - box.x, -box.y, 0, 255},
                                  {0, 0, 0, 17 - box.x, -box.y, 0, 255},
                                  {0, 0, 0, 29 - box.x, -box.y, 0, 255},
                              }));
  EXPECT_EQ(f.painted.size(), 1u);
  EXPECT_EQ(runs[0].image, runs[2].image);
}

// Runs follow the layer order first and the particle order within a layer, so the third particle
// comes out first. The fourth packed value names the emitter's layer; 7 matches none here and
// draws nothing. The layer's offset is added to the particle's: 4,5 and 10,-10 make 14,-5.
TEST(RasterPass, ParticlesOfTheirOwnEmitter) {
  PassFixture f;
  f.bundle.layers = {pass_layer(EmitterLayer{}), pass_layer(EmitterLayer{})};
  f.state.layers[1] = LayerChannelState::pack(10, -10, 0, 200, true);
  f.particles = {ParticleWord::pack(4, 5, 2, 1, 128), ParticleWord::pack(1, 1, 0, 7, 255),
                 ParticleWord::pack(-4, 6, 3, 0, 128), ParticleWord::pack(0, 0, 1, 1, 255)};
  EXPECT_EQ(pass_views(f.run()), (std::vector<PassRunView>{
                                     {0, 0, 3, -4, 6, 0, 128},
                                     {1, 1, 2, 14, -5, 0, 100},  // (128 x 200 + 127) / 255
                                     {1, 1, 1, 10, -10, 0, 200},
                                 }));
}

// Unlike a mirrored sprite, a delayed material twin cannot reuse the first image: its lane is
// evaluated again at loop frame 10 - 4 x 2 = 2.
TEST(RasterPass, MirroredMaterialRendersTwoClocks) {
  PassFixture f;
  MaterialGraph graph;
  graph.margins = {1, 2, 3, 4};
  graph.blend = 1;
  graph.lanes = {MaterialLane{1, 0, 0, 9}};
  f.bundle.materials = {graph};
  NameplateLayer layer = pass_layer(MaterialLayer{});
  layer.step = 2;
  layer.mirror = {4, MirrorMode::mirrored};
  // Index 1 is past the only material, so this layer adds no run.
  NameplateLayer missing = pass_layer(MaterialLayer{1, false});
  f.bundle.layers = {layer, missing};
  f.state.layers[0] = LayerChannelState::pack(3, 2, 0, 255, true);
  f.loop_frame = 10;
  const std::vector<DrawRun> runs = f.run();
  EXPECT_EQ(pass_views(runs), (std::vector<PassRunView>{
                                  {0, -1, -1, 3, 2, 0, 255},
                                  {0, -1, -1, -3, 2, 1, 255},
                              }));
  EXPECT_EQ(f.expressions, (std::vector<std::pair<std::uint32_t, std::int32_t>>{{9, 10}, {9, 2}}))
      << "the twin runs delay x step behind";
  ASSERT_EQ(runs.size(), 2u);
  for (const DrawRun& run : runs) {
    // The background 0,0 to 35,10 grows by 1 on the left, 2 at the top, 3 on the right and 4 at
    // the bottom, which makes 39 x 16 pixels. The axis comes from the background alone, 0 + 35 - 1
    // = 34, so uneven margins do not shift the twin.
    EXPECT_EQ(run.region, (PlateRect{-1, -2, 38, 14}));
    EXPECT_EQ(run.mirror_axis, 34);
    EXPECT_EQ(run.additive, 1);
    const auto& pixels = std::get<std::shared_ptr<const MaterialPixels>>(run.image);
    EXPECT_EQ(pixels->size(), 39u * 16u);
  }
}

// With the gate off, frame 7 has no effect and a single walker is drawn. With it on, all three
// configured walkers appear, and at frame 0 the first is where the standing one was.
TEST(RasterPass, PathWalkersFollowTheWalkersGate) {
  PassFixture f;
  PathSpec path;
  path.route = PathPreset::perimeter;
  path.timing = PathLaps{2};
  path.walkers.count = 3;
  path.walkers.even = true;
  SpriteLayer sprite;
  sprite.path = path;
  f.bundle.layers = {pass_layer(sprite)};
  f.frame = 7;
  f.animate_walkers = false;
  const std::vector<PassRunView> standing = pass_views(f.run());
  f.frame = 0;
  f.animate_walkers = true;
  const std::vector<PassRunView> moving = pass_views(f.run());
  ASSERT_EQ(standing.size(), 1u);
  ASSERT_EQ(moving.size(), 3u);
  EXPECT_EQ(moving[0], standing[0]) << "without the gate one walker stands at step 0";
  EXPECT_NE(moving[1], moving[0]);
  EXPECT_NE(moving[2], moving[1]);
  // One call from the standing run and three from the moving one, as both add to the same log.
  EXPECT_EQ(f.painted.size(), 4u) << "one paint call per walker";
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
