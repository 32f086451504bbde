#pragma once
// Material graphs written op by op, for the evaluator's tests, its oracle probe and its
// benchmark: each add() appends an op at the next slot and gives that slot. Free of GoogleTest.
#include <array>
#include <cstdint>
#include <vector>

#include "nameplate/material/cpu/eval_material_node.hpp"
#include "nameplate/material/material_graph.hpp"

namespace brisklume::testing {

inline constexpr std::array<std::uint16_t, 4> kNoInputs = {kNoOpSlot, kNoOpSlot, kNoOpSlot,
                                                           kNoOpSlot};

struct OpGraph {
  MaterialGraph graph{};

  std::uint16_t add(NodeKind kind, ValueType type, std::array<std::uint16_t, 4> inputs = kNoInputs,
                    std::array<double, 4> values = {}) {
    const auto slot = static_cast<std::uint16_t>(graph.ops.size());
    graph.ops.push_back({values, inputs, slot, kind, static_cast<std::uint8_t>(type)});
    return slot;
  }
  std::uint16_t constant(ValueType type, std::array<double, 4> values) {
    return add(NodeKind::Constant, type, kNoInputs, values);
  }
  std::uint16_t number(double x) { return constant(ValueType::scalar, {x, 0, 0, 0}); }
  std::uint16_t vec2(double x, double y) { return constant(ValueType::vec2, {x, y, 0, 0}); }
  // An output of this slot, a colour.
  OpGraph& output(std::uint16_t slot) {
    graph.output = slot;
    return *this;
  }
};

// Every op of the graph in order, at one pixel; the value of `slot` afterwards.
inline MaterialValue evaluate_slot(const MaterialGraph& graph, std::uint16_t slot,
                                   const MaterialUniformInput& uniforms = {}, PixelInput pixel = {},
                                   std::span<const PlateTexture> textures = {},
                                   const TextureLookup& lookup = NoTextures{}) {
  EvalContext context = make_eval_context(graph, uniforms, textures, lookup);
  std::vector<std::uint32_t> ops;
  for (std::uint32_t i = 0; i < graph.ops.size(); ++i) {
    if (context.owner[i] == kNoOwner) ops.push_back(i);
  }
  eval_material_node(context, ops, pixel);
  return slot_value(context, slot);
}

}  // namespace brisklume::testing
