#pragma once
// What one material evaluation reads besides the op list, built once per region: the slot
// values, the graph's ops with their arguments decoded (input slots checked, textures found,
// seeds and counts converted), and the ranges that SampleAt and Repeat ops evaluate again.
//
//   EvalContext context = make_eval_context(graph, uniforms, bundle_textures, lookup);
//   eval_material_node(context, ops, PixelInput{x, y, frame, 0.0});
//   const MaterialValue& colour = slot_value(context, graph.output);
//
// The context borrows the graph, the uniforms (and their tone colours), the bundle textures and
// whatever the lookup found; they must outlive it. Making one allocates; evaluating allocates
// nothing.
#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "nameplate/material/cpu/material_value.hpp"
#include "nameplate/material/cpu/texture_lookup.hpp"
#include "nameplate/material/material_graph.hpp"
#include "nameplate/material/uniforms/material_uniforms.hpp"
#include "nameplate/sprite_sheet.hpp"

namespace brisklume {

// An op that no SampleAt or Repeat range holds.
inline constexpr std::uint32_t kNoOwner = std::numeric_limits<std::uint32_t>::max();

// One op with everything a pixel needs decoded from its values.
struct EvalOp {
  std::array<double, 4> values{};
  // Positions in EvalContext::values: a missing operand reads a slot that stays zero.
  std::array<std::uint32_t, 4> inputs{};
  // Where the result goes; a result the op may not store goes to a slot nothing reads.
  std::uint32_t out = 0;
  std::uint8_t kind = 0;        // the NodeKind byte; above 59 stores zeros
  std::uint8_t value_type = 0;  // a ValueType
  std::uint8_t components = 0;  // of the value type, 0 for no type
  // Bit k set: input k holds one value per lane (a lane block), else one value for every lane.
  std::uint8_t lane_inputs = 0;
  // 1: the op gives every lane the same value, so it runs for the first lane only and stores one
  // value that all lanes read.
  std::uint8_t shared = 0;
  // Converted arguments by kind: Noise and Fbm seed, periods and octaves; Hash seed; Checker,
  // Stripes, Quantize, Cycle and Repeat whole-number arguments.
  std::array<std::int64_t, 4> ints{};
  // Param and Expr: the lane value. Checker: 1 / size when that is exact (a power of two), so
  // that a product gives the quotient bit for bit; else 0.
  double number = 0.0;
  const PlateTexture* texture = nullptr;  // texture kinds: the texture found, else null
  const SpriteSheet* sprite = nullptr;    // Sprite: the sheet, else null
  // SampleAt and Repeat: the owned ops, range_ops[range_first .. range_first + range_count).
  std::uint32_t range_first = 0;
  std::uint32_t range_count = 0;
  // SampleAt and Repeat: which of the context's range scratch blocks is theirs.
  std::uint32_t scratch = 0;
};

struct EvalContext {
  const MaterialGraph* graph = nullptr;
  const MaterialUniformInput* uniforms = nullptr;
  std::span<const PlateTexture> bundle_textures{};
  // One per slot, then the zero slot and the spill slot; a region that renders blocks of pixels
  // appends its lane blocks.
  std::vector<MaterialValue> values{};
  std::uint32_t slot_count = 0;
  // The most lanes one evaluation runs over, and per SampleAt or Repeat op that many moved
  // pixels, reduced values and finished flags, so that ranges allocate nothing.
  std::uint32_t lane_capacity = 1;
  std::uint32_t scratch_count = 0;  // SampleAt and Repeat ops
  std::vector<PixelInput> range_pixels{};
  std::vector<MaterialValue> range_values{};
  std::vector<std::uint8_t> range_done{};
  std::vector<EvalOp> ops{};               // parallel to graph->ops
  std::vector<std::uint32_t> owner{};      // per op: its SampleAt or Repeat, or kNoOwner
  std::vector<std::uint32_t> range_ops{};  // the range lists back to back
  std::array<double, 2> area_origin{};     // area top-left - body top-left
  std::array<double, 2> area_size{};       // area width, height
  std::array<double, 4> body{};            // body rectangle
};

// The slot count is the larger of the op count and one more than the highest slot an op names as
// an input or its own slot (0xFFFF never counts). Ranges: a SampleAt or Repeat op i with values a
// and b holds the ops min(a, end) .. end - 1, end = min(max(a, b), i); an op belongs to the
// shortest range that holds it (the innermost), and ranges list their ops ascending.
EvalContext make_eval_context(const MaterialGraph& graph, const MaterialUniformInput& uniforms,
                              std::span<const PlateTexture> bundle_textures,
                              const TextureLookup& lookup);

// The value of a slot, zeros for 0xFFFF or a slot beyond the slot count.
const MaterialValue& slot_value(const EvalContext& context, std::uint32_t slot);

// Makes room for `lanes` lanes in the range scratch blocks.
void reserve_range_lanes(EvalContext& context, std::uint32_t lanes);

// Clears every slot to zero, as a fresh context has it (lane blocks are not slots).
void clear_slot_values(EvalContext& context);

}  // namespace brisklume
