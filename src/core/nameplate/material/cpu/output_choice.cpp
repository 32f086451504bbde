/*
 * Finds a block output that is a Select between two values shared by all lanes and drops that op
 * from the list the blocks run, leaving the renderer to pick one of two colours by the condition.
 */
#include "nameplate/material/cpu/output_choice.hpp"

#include <algorithm>

namespace brisklume {

namespace {

// The per-pixel op writing the blocks' output, when it is a Select whose two values all lanes
// share; pixel_ops.size() otherwise.
std::size_t chosen_output_select(const LaneBlocks& blocks,
                                 std::span<const std::uint32_t> pixel_ops) {
  // Bits 1 and 2 mark the two values as per lane; bit 0, the condition, may be set: lane_inputs
  // 0b001 qualifies, 0b011 does not.
  constexpr std::uint8_t kValueInputs = 0b110;
  for (std::size_t at = 0; at < pixel_ops.size(); ++at) {
    const EvalOp& op = blocks.ops[pixel_ops[at]];
    if (op.out != blocks.output.position || blocks.output.step == 0) continue;
    const bool select = op.kind == static_cast<std::uint8_t>(NodeKind::Select);
    return select && (op.lane_inputs & kValueInputs) == 0 ? at : pixel_ops.size();
  }
  return pixel_ops.size();
}

bool read_by_any_op(const LaneBlocks& blocks, std::uint32_t position) {
  return std::any_of(blocks.ops.begin(), blocks.ops.end(), [&](const EvalOp& op) {
    return std::find(op.inputs.begin(), op.inputs.end(), position) != op.inputs.end();
  });
}

}  // namespace

OutputChoice plan_output_choice(const LaneBlocks& blocks, std::span<const std::uint32_t> pixel_ops,
                                std::vector<std::uint32_t>& lane_ops) {
  // The early returns below leave this full list, so the Select still runs.
  lane_ops.assign(pixel_ops.begin(), pixel_ops.end());
  OutputChoice choice;
  if (blocks.lanes == 0) return choice;
  const std::size_t at = chosen_output_select(blocks, pixel_ops);
  if (at == pixel_ops.size()) return choice;
  const EvalOp& select = blocks.ops[pixel_ops[at]];
  // Once dropped, the Select no longer writes its lane block, so neither an op nor the coverage
  // may read it.
  if (read_by_any_op(blocks, select.out) || blocks.coverage.position == select.out) return choice;
  choice.planned = true;
  choice.condition = {select.inputs[0], static_cast<std::uint32_t>(select.lane_inputs & 1u)};
  choice.above = select.inputs[2];
  choice.otherwise = select.inputs[1];
  lane_ops.erase(lane_ops.begin() + static_cast<std::ptrdiff_t>(at));
  return choice;
}

}  // namespace brisklume
