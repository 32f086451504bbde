#pragma once
// A material region rendered on the CPU into 0xAARRGGBB pixels, row after row from the top-left:
// the rasteriser for hosts that ask for CPU effects, the review, and fallback jobs all come here.
//
//   std::vector<std::uint32_t> pixels =
//       render_material_region(graph, uniforms, bundle.textures, lookup);
//
// or, to keep the setup apart from the pixel loop (which then allocates nothing):
//
//   MaterialRegion region = plan_material_region(graph, uniforms, bundle.textures, lookup);
//   std::vector<std::uint32_t> pixels(region_pixel_count(region));
//   render_region_pixels(region, pixels);
//
// Ops that do not depend on the pixel position run once per region (a region has one frame);
// the others once per pixel, a block of pixels along a row at a time where the graph allows; an
// output that a Select takes from two region values is one of two colours packed once
// (output_choice.hpp). An outlined material evaluates a one-pixel margin around the area.
// An empty area, or one of more than kMaxMaterialRegionPixels pixels, renders nothing.
#include <cstdint>
#include <span>
#include <vector>

#include "nameplate/material/cpu/eval_context.hpp"
#include "nameplate/material/cpu/lane_blocks.hpp"
#include "nameplate/material/cpu/output_choice.hpp"

namespace brisklume {

// 4096 x 4096: far beyond any region a caller queues, and small enough that the buffer of an
// outlined region stays well within memory.
inline constexpr std::int64_t kMaxMaterialRegionPixels = 16'777'216;

// The pixels a render of `area` gives: width x height, or 0 for an empty area or one of more than
// kMaxMaterialRegionPixels pixels. Computed in 64 bits, so any rectangle is safe.
std::size_t material_region_pixels(const PlateRect& area);

// Everything one region render needs, made once; borrows what its context borrows.
struct MaterialRegion {
  EvalContext context;
  std::vector<std::uint32_t> region_ops{};  // unowned ops that do not vary per pixel, ascending
  std::vector<std::uint32_t> pixel_ops{};   // unowned ops that do, ascending
  std::int64_t width = 0;                   // of the area; 0 when nothing is rendered
  std::int64_t height = 0;
  std::int64_t margin = 0;              // 1 with an outline
  bool output_is_tone = false;          // the output slot holds a tone reference
  std::uint32_t outline_color = 0;      // packed
  std::vector<std::uint32_t> buffer{};  // the margin-wide render of an outlined region
  // The per-pixel ops over blocks of pixels; lanes 0 renders pixel by pixel, which gives the
  // same pixels (setting it to 0 compares the two).
  LaneBlocks blocks{};
  // What the blocks run of the per-pixel ops: all of them, or all but a Select whose choice
  // gives the output.
  std::vector<std::uint32_t> lane_ops{};
  OutputChoice choice{};
};

// The per-region setup: slot values, decoded ops, ranges, the region and pixel lists, the lane
// blocks and the outline buffer.
MaterialRegion plan_material_region(const MaterialGraph& graph,
                                    const MaterialUniformInput& uniforms,
                                    std::span<const PlateTexture> bundle_textures,
                                    const TextureLookup& lookup);

// width * height.
std::size_t region_pixel_count(const MaterialRegion& region);

// Renders the region into `out`, which must hold region_pixel_count pixels (a fault otherwise).
// May run again; allocates nothing.
void render_region_pixels(MaterialRegion& region, std::span<std::uint32_t> out);

// Plan and render in one call.
std::vector<std::uint32_t> render_material_region(const MaterialGraph& graph,
                                                  const MaterialUniformInput& uniforms,
                                                  std::span<const PlateTexture> bundle_textures,
                                                  const TextureLookup& lookup);

// A colour of four doubles as the word A << 24 | R << 16 | G << 8 | B: each channel is
// floor(c * 255 + 0.5), 0 for NaN or below, 255 at most.
std::uint32_t pack_rgba8(const MaterialValue& color);

}  // namespace brisklume
