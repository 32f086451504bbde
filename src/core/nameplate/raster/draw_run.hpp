#pragma once
// What the raster pass hands the compositor: one image of one layer (a shared painted layer or a
// shared block of material pixels) with its offset, mirror, mask, depth band, slot and opacity.
// Painted layers, material pixels and mask bitmaps are shared by every run that draws them: the
// copies of a repeat, a mirrored twin, the runs clipped by the same mask.
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "nameplate/material/uniforms/material_uniforms.hpp"
#include "nameplate/paint/painted_layer.hpp"

namespace brisklume {

// One byte per pixel of its box, row by row, 1 where the mask lets the run through. An empty
// bitmap has no bytes and the box (0, 0, 0, 0), and lets nothing through.
struct MaskBitmap {
  std::vector<std::uint8_t> bytes{};
  PlateRect box{};
  bool operator==(const MaskBitmap&) const = default;
};

enum class RunMaskKind : std::uint32_t { none = 0, rect = 1, bitmap = 2 };

struct RunMask {
  RunMaskKind kind = RunMaskKind::none;
  PlateRect rect{};                            // kind rect, half-open
  std::shared_ptr<const MaskBitmap> bitmap{};  // kind bitmap
  bool operator==(const RunMask&) const = default;
};

using MaterialPixels = std::vector<std::uint32_t>;  // 0xAARRGGBB, row by row over `region`
using RunImage =
    std::variant<std::shared_ptr<const PaintedLayer>, std::shared_ptr<const MaterialPixels>>;

struct DrawRun {
  std::uint32_t mirrored = 0;  // 1: column x of the image is drawn at mirror_axis - x
  std::int32_t mirror_axis = 0;
  RunMask mask{};
  RunImage image{};
  PlateRect region{};  // of material pixels only
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  std::uint8_t additive = 0;
  std::uint8_t depth = 0;  // a LayerDepth
  std::uint8_t slot = 0;   // capped at 255
  std::uint8_t opacity = 255;
  bool operator==(const DrawRun&) const = default;
};

// The painted layer a run draws, or null for material pixels.
inline const PaintedLayer* run_painted_layer(const DrawRun& run) {
  const auto* painted = std::get_if<std::shared_ptr<const PaintedLayer>>(&run.image);
  return painted != nullptr ? painted->get() : nullptr;
}

}  // namespace brisklume
