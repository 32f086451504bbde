#pragma once
// Rendering a region a block of pixels at a time: each per-pixel op runs over the whole block
// before the next one, so the dispatch of an op is paid once per block, not once per pixel. Each
// slot a per-pixel op writes gets a lane block, one value per pixel of the block; every other
// slot holds one value that all pixels share.
//
//   LaneBlocks blocks = plan_lane_blocks(context, pixel_ops, output, coverage);
//   if (blocks.lanes != 0) run_trusted_lanes(context, blocks.ops, pixel_ops, pixels);
//
// An op of a per-pixel SampleAt or Repeat range that depends neither on the pixel position nor on
// the frame (a SampleAt may move the frame per pixel) gives all lanes one value: it runs once per
// repeat for the whole block, into its own slot.
//
// That gives the pixels of a pixel-by-pixel evaluation only when no op reads a slot that the same
// pixel has not computed yet (a later op's, its own, or one a finished SampleAt or Repeat range
// computed), and no slot has two ops writing it: a pixel-by-pixel evaluation would read the
// previous pixel's or iteration's value there. A graph that breaks either keeps rendering pixel
// by pixel.
#include <cstdint>
#include <span>
#include <vector>

#include "nameplate/material/cpu/eval_context.hpp"

namespace brisklume {

// Pixels per block at most, and the most lane values a plan may hold in all (lane blocks and
// range scratch): a graph with many per-pixel slots gets shorter blocks.
inline constexpr std::uint32_t kMaxBlockLanes = 64;
inline constexpr std::size_t kLaneValueBudget = 65'536;

// Where a renderer reads one value per pixel: lane l at values[position + l * step].
struct LaneRead {
  std::uint32_t position = 0;
  std::uint32_t step = 0;
};

struct LaneBlocks {
  std::uint32_t lanes = 0;  // pixels per block; 0 renders pixel by pixel
  // Parallel to the context's ops; the per-pixel ones read and write lane blocks.
  std::vector<EvalOp> ops{};
  LaneRead output{};
  LaneRead coverage{};
  std::vector<PixelInput> pixels{};  // room for one block's pixels
};

// Plans blocks for the per-pixel ops `pixel_ops` (ascending, unowned) of the context, whose values
// the renderer reads at the slot positions `output` and `coverage` afterwards; `op_varies` holds
// each op's varies bits (op_varies.hpp). Adds the lane
// blocks to the context's values and sizes its range scratch. Plans nothing (lanes 0, the context
// unchanged) for a graph that blocks would render differently.
LaneBlocks plan_lane_blocks(EvalContext& context, std::span<const std::uint32_t> pixel_ops,
                            std::span<const std::uint8_t> op_varies, std::uint32_t output,
                            std::uint32_t coverage);

}  // namespace brisklume
