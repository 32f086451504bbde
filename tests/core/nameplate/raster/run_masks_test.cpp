#include "nameplate/raster/run_masks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "nameplate/place/route.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

DrawRun mask_painted_run(std::uint8_t slot, std::vector<PaintedRect> rects,
                         std::vector<PaintedStrip> strips = {}) {
  PaintedLayer layer;
  layer.rects = std::move(rects);
  layer.strips = std::move(strips);
  DrawRun run;
  run.image = std::make_shared<const PaintedLayer>(std::move(layer));
  run.slot = slot;
  return run;
}

DrawRun mask_material_run(std::uint8_t slot) {
  DrawRun run;
  run.image = std::make_shared<const MaterialPixels>();
  run.slot = slot;
  return run;
}

NameplateLayer mask_layer(LayerContent content, LayerMask mask) {
  NameplateLayer layer;
  layer.content = std::move(content);
  layer.mask = mask;
  return layer;
}

// The covered pixels of a bitmap, for comparing with the boxes that made it.
std::vector<PlatePoint> mask_covered(const MaskBitmap& bitmap) {
  std::vector<PlatePoint> covered;
  const std::int32_t width = bitmap.box.x1 - bitmap.box.x0;
  for (std::size_t i = 0; i < bitmap.bytes.size(); ++i) {
    if (bitmap.bytes[i] == 0) continue;
    covered.push_back({bitmap.box.x0 + static_cast<std::int32_t>(i) % width,
                       bitmap.box.y0 + static_cast<std::int32_t>(i) / width});
  }
  return covered;
}

TEST(RunMasks, BitmapIsTheUnionOfTheTargetsBoxes) {
  // Slot 3 paints five boxes (four rectangles and a strip, an empty rectangle besides) over two
  // runs, one of them mirrored and moved;
  // slot 4 and a material run of slot 3 add nothing.
  std::vector<DrawRun> runs = {
      mask_painted_run(3, {{0, 0, 0, 2, 1}, {0, 5, 0, 6, 2}, {0, 4, 4, 4, 9}, {0, 2, 2, 3, 3}}),
      mask_painted_run(4, {{0, -50, -50, 60, 60}}),
      mask_painted_run(3, {{0, 0, 3, 1, 4}}, {{3, 4, 1, 2, 0, 0, 0}}),
      mask_material_run(3),
  };
  runs[2].mirrored = 1;
  runs[2].mirror_axis = 9;  // the rectangle lands on column 8, the strip on column 7
  runs[2].dx = -1;
  runs[2].dy = 1;
  const MaskBitmap bitmap = slot_mask_bitmap(runs, 3, nullptr);
  EXPECT_EQ(bitmap.box, (PlateRect{0, 0, 9, 5}));
  EXPECT_EQ(mask_covered(bitmap),
            (std::vector<PlatePoint>{{0, 0}, {1, 0}, {5, 0}, {5, 1}, {2, 2}, {7, 4}, {8, 4}}));

  const PlateRect clip{1, 0, 6, 1};
  EXPECT_EQ(mask_covered(slot_mask_bitmap(runs, 3, &clip)),
            (std::vector<PlatePoint>{{1, 0}, {5, 0}}));
  EXPECT_EQ(slot_mask_bitmap(runs, 7, nullptr), MaskBitmap{});
}

TEST(RunMasks, FarOffRunsStayInsideTheMaskBounds) {
  std::vector<DrawRun> runs = {mask_painted_run(0, {{0, -30000, -30000, 30000, 30000}})};
  runs[0].dx = 30000;
  const MaskBitmap bitmap = slot_mask_bitmap(runs, 0, nullptr);
  EXPECT_EQ(bitmap.box, (PlateRect{0, -64, 448, 64})) << "cut to the plate canvas";
  EXPECT_EQ(bitmap.bytes.size(), 448u * 128u);
}

TEST(RunMasks, KindsAndSharing) {
  NameplateBundle bundle;
  bundle.layers = {
      mask_layer(BodyLayer{}, {}),          // 0: body, the target
      mask_layer(SpriteLayer{}, {2, 0}),    // 1: rectangle
      mask_layer(MaterialLayer{}, {0, 0}),  // 2: mask of slot 0
      mask_layer(MaterialLayer{}, {0, 0}),  // 3: the same pair
      mask_layer(MaterialLayer{}, {1, 5}),  // 4: clip to a slot without body
      mask_layer(SpriteLayer{}, {0, 0}),    // 5: painted: no bitmap
      mask_layer(MaterialLayer{}, {1, 0}),  // 6: clip to slot 0's body
  };
  BodyRects rects;
  rects.name = {10, 11, 12, 13};
  rects.body = {{true, {0, 0, 2, 2}}};
  std::vector<DrawRun> runs = {
      mask_painted_run(0, {{0, 1, 1, 4, 4}}),
      mask_painted_run(1, {}),
      mask_material_run(2),
      mask_material_run(3),
      mask_material_run(4),
      mask_painted_run(5, {}),
      mask_material_run(6),
  };
  mask_draw_runs(bundle, NameplateVariant{}, rects, runs);
  EXPECT_EQ(runs[0].mask.kind, RunMaskKind::none);
  EXPECT_EQ(runs[1].mask, (RunMask{RunMaskKind::rect, rects.name, nullptr}));
  ASSERT_EQ(runs[2].mask.kind, RunMaskKind::bitmap);
  EXPECT_EQ(runs[2].mask.bitmap, runs[3].mask.bitmap) << "one bitmap per (kind, target)";
  EXPECT_EQ(runs[2].mask.bitmap->box, (PlateRect{1, 1, 4, 4}));
  ASSERT_EQ(runs[4].mask.kind, RunMaskKind::bitmap);
  EXPECT_EQ(*runs[4].mask.bitmap, MaskBitmap{}) << "a clip target without body";
  EXPECT_EQ(runs[5].mask.kind, RunMaskKind::none);
  ASSERT_EQ(runs[6].mask.kind, RunMaskKind::bitmap);
  EXPECT_EQ(runs[6].mask.bitmap->box, (PlateRect{1, 1, 2, 2})) << "cut to the body rectangle";

  // A variant that hides the masked slot leaves its run unmasked.
  NameplateVariant hiding;
  hiding.layers = {{1, 0}, {0, 0}};
  std::vector<DrawRun> hidden = {mask_painted_run(1, {})};
  mask_draw_runs(bundle, hiding, rects, hidden);
  EXPECT_EQ(hidden[0].mask.kind, RunMaskKind::none);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
