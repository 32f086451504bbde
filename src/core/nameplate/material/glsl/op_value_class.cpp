/*
 * Judges whether the colour in a slot is known to have alpha of at least 1, working backwards from
 * the op that writes it. op_value_class finds that op, answers from the memo if it can, and
 * otherwise has a Classifier judge it; the Classifier calls op_value_class again, one level
 * deeper, for the inputs that matter. The memo is shared by the whole recursion and is indexed by
 * op position, not by slot number. Whatever cannot be proved comes out false.
 */
#include "nameplate/material/glsl/op_value_class.hpp"

#include <cmath>
#include <optional>

#include "nameplate/material/cpu/eval_numbers.hpp"
#include "nameplate/material/material_lowering.hpp"
#include "util/fault.hpp"

namespace brisklume {

namespace {

using enum NodeKind;

constexpr std::uint64_t kReduceFirst = 3;

// Scans from the end, so when several ops write the same slot the last one counts.
std::optional<std::size_t> last_writer(const MaterialGraph& graph, std::uint16_t slot) {
  for (std::size_t i = graph.ops.size(); i-- > 0;) {
    if (graph.ops[i].slot == slot) return i;
  }
  return std::nullopt;
}

class Classifier {
 public:
  Classifier(const MaterialGraph& graph, std::span<std::uint8_t> memo, std::uint32_t depth)
      : graph_(graph), memo_(memo), depth_(depth) {}

  bool decide(const MaterialOp& op) const {
    const bool vec4 = op.value_type == kVec4Type;
    switch (op.kind) {
      case Constant:
        return vec4 && op.values[3] >= 1.0;
      case min:
        return vec4 && opaque(op, 0) && opaque(op, 1);
      case mix:
        // nMix does not clamp t: only an alpha of t known to lie in [0, 1] keeps the mix of two
        // opaque colours opaque.
        return vec4 && opaque(op, 0) && opaque(op, 1) && unit_constant(op.inputs[2], 3);
      // The larger alpha wins, so one opaque operand is enough here, while min needs both.
      case max:
        return vec4 && (opaque(op, 0) || opaque(op, 1));
      case Combine:
        return vec4 && constant_at_least_one(op, 3);
      // Inputs 1 and 2 are the two possible results; input 0 is only the condition and does not
      // matter.
      case Select:
        return vec4 && opaque(op, 1) && opaque(op, 2);
      // nHsv ends its colour with a literal alpha of 1.0, whatever its inputs are.
      case Hsv:
        return true;
      case Lighten:
      case Darken:
        return vec4 && opaque(op, 0);
      case Alpha:
        // nAlpha multiplies the alpha by the factor, so a constant factor below 1 could bring it
        // under 1.
        return opaque(op, 0) && constant_at_least_one(op, 1);
      case SampleAt:
        return vec4 && opaque(op, 2);
      case Repeat: {
        // A count below 1 runs no pass and leaves the transparent zero start, so at least one pass
        // is required.
        if (!vec4 || eval_index(op.values[3]) == kReduceFirst) return false;
        return std::isfinite(op.values[2]) && eval_int32(op.values[2]) >= 1 && opaque(op, 0);
      }
      default:
        return false;
    }
  }

 private:
  bool opaque(const MaterialOp& op, std::size_t input) const {
    const std::uint16_t slot = op.inputs[input];
    if (slot == kNoOpSlot) return false;
    const std::optional<std::size_t> writer = last_writer(graph_, slot);
    if (!writer || graph_.ops[*writer].value_type != kVec4Type) return false;
    return op_value_class(graph_, memo_, slot, depth_ + 1);
  }

  bool constant_at_least_one(const MaterialOp& op, std::size_t input) const {
    const std::uint16_t slot = op.inputs[input];
    if (slot == kNoOpSlot) return false;
    const std::optional<std::size_t> writer = last_writer(graph_, slot);
    if (!writer) return false;
    const MaterialOp& source = graph_.ops[*writer];
    return source.kind == Constant && source.value_type == 0 && source.values[0] >= 1.0;
  }

  bool unit_constant(std::uint16_t slot, std::size_t component) const {
    // Only a vec4 t has its own alpha; anything else would be spread or padded first.
    const std::optional<std::size_t> writer = last_writer(graph_, slot);
    if (!writer || graph_.ops[*writer].value_type != kVec4Type) return false;
    const std::optional<double> value = constant_component(graph_.ops, slot, component);
    return value && *value >= 0.0 && *value <= 1.0;
  }

  const MaterialGraph& graph_;
  std::span<std::uint8_t> memo_;
  std::uint32_t depth_;
};

}  // namespace

bool op_value_class(const MaterialGraph& graph, std::span<std::uint8_t> memo, std::uint16_t slot,
                    std::uint32_t depth) {
  const std::optional<std::size_t> position = last_writer(graph, slot);
  if (!position) return false;
  check(*position < memo.size(), "opacity memo shorter than the op list");
  // Looked up before the depth test, so an op already decided gets its answer at any depth.
  if (memo[*position] != kOpClassUndecided) return memo[*position] == 1;
  // Bounds the recursion. This false is returned without being stored for the op.
  if (depth > kOpClassMaxDepth) return false;
  const bool answer = Classifier(graph, memo, depth).decide(graph.ops[*position]);
  memo[*position] = answer ? 1 : 0;
  return answer;
}

}  // namespace brisklume
