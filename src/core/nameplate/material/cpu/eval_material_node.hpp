#pragma once
// What one material op computes for one pixel on the CPU: eval_material_node runs a list of ops
// in order, each reading its input slots and storing into its own. SampleAt and Repeat ops run
// the ops of their ranges again at a moved pixel or per repeat index. The generated shaders
// compute the same numbers, so a material looks alike on the GPU and on the CPU.
//
// Evaluation never fails on the numbers it meets: missing inputs read zeros, missing textures,
// sprite cells and tones give zeros or -1, and every conversion to an integer saturates. It
// allocates nothing.
#include <cstdint>
#include <span>

#include "nameplate/material/cpu/eval_context.hpp"

namespace brisklume {

// Evaluates the ops at these indices of the context's op list, in list order. An index beyond the
// op list is a fault.
void eval_material_node(EvalContext& context, std::span<const std::uint32_t> ops,
                        const PixelInput& pixel);

// The same for lists that hold only indices of the context's op list, unchecked: the region
// renderer's own lists.
void run_trusted_ops(EvalContext& context, std::span<const std::uint32_t> ops,
                     const PixelInput& pixel);

// The same over many pixels at once, op by op: lane l of every lane block belongs to pixels[l].
// `lane_ops` runs parallel to the context's op list and addresses lane blocks the context holds
// (see plan_lane_blocks). More pixels than the context's lane capacity, or an op list of another
// length, is a fault.
void run_trusted_lanes(EvalContext& context, std::span<const EvalOp> lane_ops,
                       std::span<const std::uint32_t> ops, std::span<const PixelInput> pixels);

// The colour of a tone reference: entry r of the tone colours for a whole r below their count
// (truncated toward zero), else transparent black. -1, NaN and infinities give transparent black.
MaterialValue resolve_tone(std::span<const std::uint32_t> tone_colors, double reference);

}  // namespace brisklume
