/*
 * Works out how a graph's ops are divided among shader functions. build_shader_request takes the
 * slot types and the sorted body ranges first, then gives each op the region of its innermost
 * range, and last marks the slots that are read outside the region writing them. The order of
 * these steps matters: a region number is a position in the sorted ranges, and the marking needs
 * both the regions and a crossing list already sized to the slot types.
 */
#include "nameplate/material/glsl/shader_request.hpp"

#include <algorithm>

#include "nameplate/material/cpu/eval_numbers.hpp"

namespace brisklume {

namespace {

bool owns_shader_range(NodeKind kind) {
  return kind == NodeKind::SampleAt || kind == NodeKind::Repeat;
}

// The length is the highest written slot plus one, so writes to slots 0 and 3 alone give four
// entries, with 1 and 2 left at kNoSlotType.
std::vector<std::uint8_t> slot_types_of(const MaterialGraph& graph) {
  std::size_t length = 0;
  for (const MaterialOp& op : graph.ops) {
    if (op.slot != kNoOpSlot) length = std::max<std::size_t>(length, std::size_t{op.slot} + 1);
  }
  std::vector<std::uint8_t> types(length, kNoSlotType);
  for (const MaterialOp& op : graph.ops) {
    if (op.slot != kNoOpSlot) types[op.slot] = op.value_type;
  }
  return types;
}

std::vector<RepeatRange> ranges_of(const MaterialGraph& graph) {
  std::vector<RepeatRange> ranges;
  for (const MaterialOp& op : graph.ops) {
    if (!owns_shader_range(op.kind)) continue;
    const RepeatRange range = op_repeat_range(op, graph.ops.size());
    if (range.start < range.end) ranges.push_back(range);
  }
  // Sorting brings equal ranges together, which std::unique needs, so ops that name the same body
  // share one entry and one region number.
  std::sort(ranges.begin(), ranges.end());
  ranges.erase(std::unique(ranges.begin(), ranges.end()), ranges.end());
  return ranges;
}

// The innermost range holding op i (the shortest; the first in order on equal lengths).
std::uint64_t region_of_op(const std::vector<RepeatRange>& ranges, std::uint64_t i) {
  // Regions are positions plus one, so 0 stands for no range and also for nothing found yet. With
  // ranges [2, 9) and [4, 6), op 5 gets region 2 and op 7 gets region 1.
  std::uint64_t region = 0;
  std::uint64_t best = 0;
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    const RepeatRange& range = ranges[k];
    if (range.start > i || i >= range.end) continue;
    const std::uint64_t length = range.end - range.start;
    if (region == 0 || length < best) {
      region = k + 1;
      best = length;
    }
  }
  return region;
}

void mark_crossing_slots(ShaderRequest& request) {
  const std::vector<MaterialOp>& ops = request.graph->ops;
  const std::size_t length = request.slot_types.size();
  // The region of the last op writing each slot.
  std::vector<std::optional<std::uint64_t>> slot_region(length);
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (ops[i].slot != kNoOpSlot) slot_region[ops[i].slot] = request.op_regions[i];
  }
  const auto flag_when = [&](std::uint16_t slot, std::uint64_t reader_region) {
    if (slot == kNoOpSlot || slot >= length) return;
    if (slot_region[slot] && *slot_region[slot] != reader_region) request.crossing_slots[slot] = 1;
  };
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const MaterialOp& op = ops[i];
    // A body result belongs to the body's function, which returns it; an op whose body was
    // hoisted away reads it like any other input.
    std::optional<std::size_t> body_input;
    std::optional<std::size_t> own_range;
    if (owns_shader_range(op.kind)) {
      own_range = find_repeat_range(request, op);
      if (own_range) body_input = body_result_input(op.kind);
    }
    for (std::size_t k = 0; k < op.inputs.size(); ++k) {
      // An empty body_input equals no k, so own_range is dereferenced only when the range was
      // found.
      if (k == body_input) {
        flag_when(op.inputs[k], *own_range + 1);
      } else {
        flag_when(op.inputs[k], request.op_regions[i]);
      }
    }
  }
  // The output and the coverage are read in region 0, so a slot last written in any body region
  // must be flagged. kNoOpSlot fails the length test, because written slots stay below it.
  const auto flag_result = [&](std::uint16_t slot) {
    if (slot < length && slot_region[slot] && *slot_region[slot] >= 1) {
      request.crossing_slots[slot] = 1;
    }
  };
  flag_result(request.graph->output);
  if (request.graph->coverage) flag_result(*request.graph->coverage);
}

}  // namespace

RepeatRange op_repeat_range(const MaterialOp& op, std::size_t op_count) {
  // An end below start is raised to start, then cut to op_count. With 10 ops, indices 4 and 2 give
  // [4, 4) and indices 12 and 15 give [12, 10); both fail start < end and count as empty.
  const std::uint64_t start = eval_index(op.values[0]);
  const std::uint64_t end =
      std::min<std::uint64_t>(op_count, std::max(start, eval_index(op.values[1])));
  return {start, end};
}

std::optional<std::size_t> find_repeat_range(const ShaderRequest& request, const MaterialOp& op) {
  const RepeatRange range = op_repeat_range(op, request.graph->ops.size());
  const auto found = std::find(request.repeat_ranges.begin(), request.repeat_ranges.end(), range);
  if (found == request.repeat_ranges.end()) return std::nullopt;
  return static_cast<std::size_t>(found - request.repeat_ranges.begin());
}

bool usable_slot(const ShaderRequest& request, std::uint16_t slot) {
  return slot != kNoOpSlot && slot < request.slot_types.size() &&
         request.slot_types[slot] != kNoSlotType;
}

std::size_t body_result_input(NodeKind kind) {
  return kind == NodeKind::SampleAt ? 2 : 0;
}

ShaderRequest build_shader_request(const MaterialGraph& graph, ShaderDialect dialect) {
  ShaderRequest request;
  request.graph = &graph;
  request.dialect = dialect;
  request.slot_types = slot_types_of(graph);
  request.repeat_ranges = ranges_of(graph);
  request.op_regions.reserve(graph.ops.size());
  for (std::uint64_t i = 0; i < graph.ops.size(); ++i) {
    request.op_regions.push_back(region_of_op(request.repeat_ranges, i));
  }
  request.crossing_slots.assign(request.slot_types.size(), 0);
  mark_crossing_slots(request);
  return request;
}

}  // namespace brisklume
