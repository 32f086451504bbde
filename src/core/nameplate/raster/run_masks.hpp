#pragma once
// The masks of a pass's runs, set once every run exists: a layer clipped to the name box gets
// that rectangle; a material raster masked or clipped by another slot gets a bitmap of what that
// slot's runs paint, built once per (kind, target slot) and shared by every run that uses it.
// Painted layers are already cut to their mask when painted, so they get no bitmap.
//
//   mask_draw_runs(bundle, variant, rects, runs, scratch);
//
// Bitmaps cover at most kPlateCanvas: nothing is drawn outside the compositor's canvas, so a run
// moved far off it (channel offsets reach 32767 pixels) cannot make a bitmap larger than that.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/format/nameplate_variant.hpp"
#include "nameplate/place/body_rects.hpp"
#include "nameplate/place/plate_layout.hpp"
#include "nameplate/raster/draw_run.hpp"

namespace brisklume {

// The bitmap of what the painted runs of slot `target` cover, cut to `clip` when given.
MaskBitmap slot_mask_bitmap(std::span<const DrawRun> runs, std::uint8_t target,
                            const PlateRect* clip);

void mask_draw_runs(const NameplateBundle& bundle, const NameplateVariant& variant,
                    const BodyRects& rects, std::span<DrawRun> runs);

}  // namespace brisklume
