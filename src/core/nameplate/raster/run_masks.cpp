/*
 * Sets the mask of each finished run from the mask setting of its slot's layer. A mask is either
 * the name rectangle or a bitmap built from what another slot's painted runs cover. Building one
 * visits the boxes of those runs twice, first to find the bounds and then to fill the bytes, and
 * the result is shared by the runs that ask for the same mode and slot.
 */
#include "nameplate/raster/run_masks.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "nameplate/raster/slot_choice.hpp"

namespace brisklume {

namespace {

// A half-open box in 64 bits, wide enough for mirroring and shifting 32-bit edges without
// overflow.
struct RunMaskBox {
  std::int64_t x0, y0, x1, y1;
};

// The box of one rectangle or strip as the run draws it, or none when nothing of it is left.
std::optional<RunMaskBox> run_mask_box(const DrawRun& run, std::int64_t x0, std::int64_t y0,
                                       std::int64_t x1, std::int64_t y1, const PlateRect* clip) {
  // The clip is applied before the flip and the offset, so it moves and mirrors along with the
  // run.
  if (clip != nullptr) {
    x0 = std::max<std::int64_t>(x0, clip->x0);
    y0 = std::max<std::int64_t>(y0, clip->y0);
    x1 = std::min<std::int64_t>(x1, clip->x1);
    y1 = std::min<std::int64_t>(y1, clip->y1);
  }
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  if (run.mirrored == 1) {
    const std::int64_t axis = run.mirror_axis;
    // Half-open edges swap roles when flipped, hence the + 1: 10 to 14 about axis 30 becomes 17 to
    // 21. The new x0 is held aside because x1 still needs the old one.
    const std::int64_t flipped_x0 = axis - x1 + 1;
    x1 = axis - x0 + 1;
    x0 = flipped_x0;
  }
  RunMaskBox box{x0 + run.dx, y0 + run.dy, x1 + run.dx, y1 + run.dy};
  // Cutting to the canvas limits the size of the bitmap and keeps the edges within 32 bits for the
  // later casts.
  box.x0 = std::max<std::int64_t>(box.x0, kPlateCanvas.x0);
  box.y0 = std::max<std::int64_t>(box.y0, kPlateCanvas.y0);
  box.x1 = std::min<std::int64_t>(box.x1, kPlateCanvas.x1);
  box.y1 = std::min<std::int64_t>(box.y1, kPlateCanvas.y1);
  if (box.x1 <= box.x0 || box.y1 <= box.y0) return std::nullopt;
  return box;
}

// Calls `visit` with every box the painted runs of `target` keep, in run order.
template <class Visit>
void visit_run_mask_boxes(std::span<const DrawRun> runs, std::uint8_t target, const PlateRect* clip,
                          Visit visit) {
  for (const DrawRun& run : runs) {
    const PaintedLayer* painted = run_painted_layer(run);
    // Material runs have no rectangles or strips and add nothing to a mask, even in the target
    // slot.
    if (run.slot != target || painted == nullptr) continue;
    for (const PaintedRect& r : painted->rects) {
      if (const auto box = run_mask_box(run, r.x0, r.y0, r.x1, r.y1, clip)) visit(*box);
    }
    // A strip counts with its whole box.
    for (const PaintedStrip& s : painted->strips) {
      if (const auto box = run_mask_box(run, s.x0, s.y0, s.x1, s.y1, clip)) visit(*box);
    }
  }
}

}  // namespace

MaskBitmap slot_mask_bitmap(std::span<const DrawRun> runs, std::uint8_t target,
                            const PlateRect* clip) {
  std::optional<RunMaskBox> bounds;
  visit_run_mask_boxes(runs, target, clip, [&bounds](const RunMaskBox& box) {
    if (!bounds) {
      bounds = box;
      return;
    }
    bounds->x0 = std::min(bounds->x0, box.x0);
    bounds->y0 = std::min(bounds->y0, box.y0);
    bounds->x1 = std::max(bounds->x1, box.x1);
    bounds->y1 = std::max(bounds->y1, box.y1);
  });
  MaskBitmap bitmap;
  // Nothing visible in the target slot gives the empty bitmap, which hides the run that uses it.
  if (!bounds) return bitmap;
  const RunMaskBox b = *bounds;
  bitmap.box = PlateRect{static_cast<std::int32_t>(b.x0), static_cast<std::int32_t>(b.y0),
                         static_cast<std::int32_t>(b.x1), static_cast<std::int32_t>(b.y1)};
  const std::int64_t width = b.x1 - b.x0;
  bitmap.bytes.assign(static_cast<std::size_t>(width * (b.y1 - b.y0)), 0);
  visit_run_mask_boxes(runs, target, clip, [&](const RunMaskBox& box) {
    for (std::int64_t y = box.y0; y < box.y1; ++y) {
      // With bounds starting at (10, 5) and a width of 8, row 7 begins at byte 16, and a box from
      // x 12 to 15 sets bytes 18 to 20.
      const auto row = bitmap.bytes.begin() + (y - b.y0) * width;
      std::fill(row + (box.x0 - b.x0), row + (box.x1 - b.x0), std::uint8_t{1});
    }
  });
  return bitmap;
}

void mask_draw_runs(const NameplateBundle& bundle, const NameplateVariant& variant,
                    const BodyRects& rects, std::span<DrawRun> runs) {
  // One bitmap per (kind 0 or 1, target slot), built the first time a run asks for it.
  std::array<std::array<std::shared_ptr<const MaskBitmap>, 256>, 2> built{};
  for (DrawRun& run : runs) {
    const std::optional<std::size_t> layer = slot_layer(bundle, variant, run.slot);
    if (!layer) continue;
    const LayerMask& mask = bundle.layers[*layer].mask;
    // Applies to painted and material runs alike, whereas the bitmap modes below reach material
    // runs only.
    if (mask.mode == 2) {
      run.mask = RunMask{RunMaskKind::rect, rects.name, nullptr};
      continue;
    }
    const bool material = run_painted_layer(run) == nullptr;
    // Also keeps any mode above 1 from indexing past the two rows of `built`.
    if (mask.mode > 1 || !material) continue;
    std::shared_ptr<const MaskBitmap>& bitmap = built[mask.mode][mask.index];
    // Empty bitmaps are stored too, so a missing target is looked up once. Building reads no run's
    // mask, so masks already set in this loop do not change the outcome.
    if (!bitmap) {
      std::optional<PlateRect> clip;
      bool empty = false;
      // Mode 1 limits the bitmap to the target's body rectangle, and a target without one lets
      // nothing through. Mode 0 takes the painted boxes unclipped.
      if (mask.mode == 1) {
        const std::optional<std::size_t> target = slot_layer(bundle, variant, mask.index);
        empty = !target || *target >= rects.body.size() || !rects.body[*target].present;
        if (!empty) clip = rects.body[*target].rect;
      }
      bitmap = std::make_shared<const MaskBitmap>(
          empty ? MaskBitmap{} : slot_mask_bitmap(runs, mask.index, clip ? &*clip : nullptr));
    }
    run.mask = RunMask{RunMaskKind::bitmap, {}, bitmap};
  }
}

}  // namespace brisklume
