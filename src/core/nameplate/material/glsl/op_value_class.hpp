#pragma once
// Whether the colour a material's op produces is known to have alpha >= 1 at every pixel: the
// shaders report's depth pre-pass flag. A false answer only means "not known".
//
//   std::vector<std::uint8_t> memo(graph.ops.size(), kOpClassUndecided);
//   bool opaque = op_value_class(graph, memo, graph.output, 0);
//
// The caller skips the test (reporting false) for sksl, an additive blend, a coverage and a
// missing output.
#include <cstdint>
#include <span>

#include "nameplate/material/material_graph.hpp"

namespace brisklume {

inline constexpr std::uint8_t kOpClassUndecided = 2;
// Ops reached through more links than this count as not opaque.
inline constexpr std::uint32_t kOpClassMaxDepth = 256;

// `memo` holds one entry per op, kOpClassUndecided on the first call, and keeps the answers.
bool op_value_class(const MaterialGraph& graph, std::span<std::uint8_t> memo, std::uint16_t slot,
                    std::uint32_t depth);

}  // namespace brisklume
