#pragma once
// Lowering of a checked, typed material graph into a MaterialGraph.
//
// First the budgets, all checked before anything is decided: the cost of the nodes reachable
// from the output (a Repeat body counted once per repeat, an outline costing five times), texture
// samples, and lanes; Repeat nesting is checked on the way. Then every reachable node becomes an
// op once per binding it depends on: a node that does not depend on what a SampleAt or Repeat
// rebinds (position, frame, repeat index) is lowered once, before the body, and shared. Inputs
// are converted to their target types with one conversion op per (value, type, scope). Finally
// the loop analysis classifies the op list.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "nameplate/material/material_context.hpp"
#include "nameplate/material/material_graph.hpp"

namespace brisklume {

// The cost and sample totals of the budget walk stop here.
inline constexpr std::uint64_t kMaterialCountCap = 1'000'000'000;
// An outlined material costs this many times its plain cost.
inline constexpr std::uint64_t kOutlineFactor = 5;

std::optional<MaterialGraph> lower_material_graph(MaterialContext& context, std::uint32_t output,
                                                  const MaterialSettings& settings);

// The four op values of a node (see MaterialOp); the indices are its lane, texture and sprite
// once lowering has given them.
std::array<double, 4> node_op_values(const MaterialNode& node, std::optional<std::uint32_t> lane,
                                     std::optional<std::uint32_t> texture,
                                     std::optional<std::uint32_t> sprite);

// Component k of the value at `slot` when it is known while compiling: a Constant's value k, or
// through a Combine the constant component 0 of its input k. Nothing for any other op.
std::optional<double> constant_component(std::span<const MaterialOp> ops, std::uint16_t slot,
                                         std::size_t k);

}  // namespace brisklume
