#include "nameplate/material/cpu/lane_blocks.hpp"

#include <algorithm>
#include <limits>

#include "nameplate/material/cpu/op_varies.hpp"

namespace brisklume {

namespace {

constexpr std::uint32_t kNoWriter = std::numeric_limits<std::uint32_t>::max();

// Of a slot that per-pixel ops write, as the evaluation of one pixel goes along.
enum class Seen : std::uint8_t { not_yet, computed, range_finished };

bool kind_owns_range(std::uint8_t kind) {
  return kind == static_cast<std::uint8_t>(NodeKind::SampleAt) ||
         kind == static_cast<std::uint8_t>(NodeKind::Repeat);
}

// The input a SampleAt or Repeat op reads after its range ran, in the range's scope; 4 for none.
std::size_t input_after_range(std::uint8_t kind) {
  if (kind == static_cast<std::uint8_t>(NodeKind::Repeat)) return 0;
  if (kind == static_cast<std::uint8_t>(NodeKind::SampleAt)) return 2;
  return 4;
}

class Walk {
 public:
  Walk(const EvalContext& context, std::span<const std::uint32_t> pixel_ops)
      : context_(context),
        spill_(context.slot_count + 1),
        per_pixel_(context.ops.size(), 0),
        writer_(std::size_t{context.slot_count} + 2, kNoWriter),
        seen_(writer_.size(), Seen::not_yet) {
    for (const std::uint32_t i : pixel_ops) per_pixel_[i] = 1;
    // A range op comes after the ops of its range, so its mark is final when they ask.
    for (std::size_t i = context.ops.size(); i-- > 0;) {
      const std::uint32_t owner = context.owner[i];
      if (owner != kNoOwner && per_pixel_[owner] != 0) per_pixel_[i] = 1;
    }
  }

  // Every slot but the spill slot has one writer at most.
  bool single_writers() {
    for (std::uint32_t i = 0; i < context_.ops.size(); ++i) {
      const std::uint32_t out = context_.ops[i].out;
      if (out == spill_) continue;
      if (writer_[out] != kNoWriter) return false;
      writer_[out] = i;
    }
    return true;
  }

  // Whether each op of the list reads only values its pixel computed before or shared ones.
  bool reads_in_order(std::span<const std::uint32_t> list) {
    for (const std::uint32_t i : list) {
      const EvalOp& op = context_.ops[i];
      const std::size_t after = input_after_range(op.kind);
      for (std::size_t k = 0; k < op.inputs.size(); ++k) {
        if (k != after && !readable(op.inputs[k])) return false;
      }
      if (kind_owns_range(op.kind)) {
        const std::span<const std::uint32_t> range(context_.range_ops.data() + op.range_first,
                                                   op.range_count);
        if (!reads_in_order(range) || !readable(op.inputs[after])) return false;
        for (const std::uint32_t j : range) {
          if (context_.ops[j].out != spill_) seen_[context_.ops[j].out] = Seen::range_finished;
        }
      }
      if (op.out != spill_) seen_[op.out] = Seen::computed;
    }
    return true;
  }

  bool readable(std::uint32_t position) const {
    return !per_pixel_slot(position) || seen_[position] == Seen::computed;
  }

  bool per_pixel_slot(std::uint32_t position) const {
    const std::uint32_t writer = writer_[position];
    return writer != kNoWriter && per_pixel_[writer] != 0;
  }

  bool per_pixel_op(std::uint32_t i) const { return per_pixel_[i] != 0; }

  std::uint32_t writer(std::uint32_t position) const { return writer_[position]; }

 private:
  const EvalContext& context_;
  std::uint32_t spill_;
  std::vector<std::uint8_t> per_pixel_;  // per op: runs per pixel (listed or in such a range)
  std::vector<std::uint32_t> writer_;    // per slot position: the op writing it
  std::vector<Seen> seen_;
};

// Per op: 1 when it runs once for all lanes of a block. Only ops of a per-pixel range qualify (the
// unowned ones that vary with nothing are region ops already), never a range op itself (its
// range holds per-pixel ops), and only when every input it reads is shared too.
std::vector<std::uint8_t> find_shared_ops(const EvalContext& context, const Walk& walk,
                                          std::span<const std::uint8_t> op_varies) {
  constexpr std::uint8_t kPerLane = kVariesPixel | kVariesFrame;
  std::vector<std::uint8_t> shared(context.ops.size(), 0);
  for (std::uint32_t i = 0; i < context.ops.size(); ++i) {
    const EvalOp& op = context.ops[i];
    if (!walk.per_pixel_op(i) || context.owner[i] == kNoOwner || kind_owns_range(op.kind) ||
        i >= op_varies.size() || (op_varies[i] & kPerLane) != 0) {
      continue;
    }
    bool inputs_shared = true;
    for (const std::uint32_t input : op.inputs) {
      if (walk.per_pixel_slot(input) && shared[walk.writer(input)] == 0) inputs_shared = false;
    }
    shared[i] = inputs_shared ? 1 : 0;
  }
  return shared;
}

}  // namespace

LaneBlocks plan_lane_blocks(EvalContext& context, std::span<const std::uint32_t> pixel_ops,
                            std::span<const std::uint8_t> op_varies, std::uint32_t output,
                            std::uint32_t coverage) {
  LaneBlocks blocks;
  Walk walk(context, pixel_ops);
  if (!walk.single_writers() || !walk.reads_in_order(pixel_ops) || !walk.readable(output) ||
      !walk.readable(coverage)) {
    return blocks;
  }

  // Lane block numbers: every slot a per-pixel op writes one value per lane to, and the spill slot
  // when such an op writes it.
  const std::vector<std::uint8_t> shared = find_shared_ops(context, walk, op_varies);
  const auto per_lane_op = [&](std::uint32_t i) { return walk.per_pixel_op(i) && shared[i] == 0; };
  const std::uint32_t positions = context.slot_count + 2;
  const std::uint32_t spill = context.slot_count + 1;
  std::vector<std::uint32_t> block_of(positions, kNoWriter);
  std::uint32_t count = 0;
  for (std::uint32_t p = 0; p < positions; ++p) {
    if (walk.per_pixel_slot(p) && shared[walk.writer(p)] == 0) block_of[p] = count++;
  }
  for (std::uint32_t i = 0; i < context.ops.size(); ++i) {
    if (per_lane_op(i) && context.ops[i].out == spill) {
      block_of[spill] = count++;
      break;
    }
  }
  const std::size_t held = std::size_t{count} + context.scratch_count;
  blocks.lanes = static_cast<std::uint32_t>(std::clamp<std::size_t>(
      kLaneValueBudget / std::max<std::size_t>(held, 1), 1, kMaxBlockLanes));
  const auto lane_position = [&](std::uint32_t p) {
    return positions + block_of[p] * blocks.lanes;
  };

  blocks.ops = context.ops;
  for (std::uint32_t i = 0; i < blocks.ops.size(); ++i) {
    EvalOp& op = blocks.ops[i];
    if (shared[i] != 0) op.shared = 1;
    if (!per_lane_op(i)) continue;
    for (std::size_t k = 0; k < op.inputs.size(); ++k) {
      if (block_of[op.inputs[k]] == kNoWriter) continue;
      op.inputs[k] = lane_position(op.inputs[k]);
      op.lane_inputs = static_cast<std::uint8_t>(op.lane_inputs | 1u << k);
    }
    op.out = lane_position(op.out);
  }
  const auto read_at = [&](std::uint32_t p) -> LaneRead {
    if (block_of[p] == kNoWriter) return {p, 0};
    return {lane_position(p), 1};
  };
  blocks.output = read_at(output);
  blocks.coverage = read_at(coverage);
  blocks.pixels.resize(blocks.lanes);
  context.values.resize(std::size_t{positions} + std::size_t{count} * blocks.lanes);
  reserve_range_lanes(context, blocks.lanes);
  return blocks;
}

}  // namespace brisklume
