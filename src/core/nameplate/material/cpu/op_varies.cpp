/*
 * Carries dependence bits forward through the op list: each op joins the bits of its kind with
 * those its input slots hold at that moment, then replaces its own slot's bits for later readers.
 */
#include "nameplate/material/cpu/op_varies.hpp"

namespace brisklume {

namespace {

std::uint8_t own_varies(NodeKind kind) {
  switch (kind) {
    case NodeKind::PixelPos:
    case NodeKind::PixelCell:
    case NodeKind::TagUV:
    case NodeKind::ScreenPos:
    case NodeKind::PixelScreenPos:
      return kVariesPixel;
    case NodeKind::Frame:
    case NodeKind::SteppedTime:
      return kVariesFrame;
    case NodeKind::RepeatIndex:
      return kVariesRepeat;
    default:
      return 0;
  }
}

}  // namespace

OpVaries find_op_varies(const MaterialGraph& graph, std::uint32_t slot_count) {
  OpVaries varies;
  varies.of_op.resize(graph.ops.size());
  varies.of_slot.assign(slot_count, 0);
  const auto slot_bits = [&](std::uint16_t slot) -> std::uint8_t {
    return slot < varies.of_slot.size() ? varies.of_slot[slot] : 0;
  };
  for (std::size_t i = 0; i < graph.ops.size(); ++i) {
    const MaterialOp& op = graph.ops[i];
    std::uint8_t bits = own_varies(op.kind);
    for (std::size_t k = 0; k < op.inputs.size(); ++k) {
      std::uint8_t input = slot_bits(op.inputs[k]);
      // Input 0 is read after the range has run, so the index of this Repeat is gone from it:
      // pixel and repeat bits, 5, become 1. Other inputs keep theirs.
      if (k == 0 && op.kind == NodeKind::Repeat) input &= static_cast<std::uint8_t>(~kVariesRepeat);
      bits |= input;
    }
    varies.of_op[i] = bits;
    if (op.slot < varies.of_slot.size()) varies.of_slot[op.slot] = bits;
  }
  return varies;
}

}  // namespace brisklume
