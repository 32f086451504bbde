#pragma once
// What each op's value depends on within one region render: the pixel position, the frame or the
// repeat index. The region renderer runs the ops that depend on none of the pixel once per region;
// the lane planner runs the ops of a range that depend on the repeat index alone once per repeat
// instead of once per pixel.
#include <cstdint>
#include <vector>

#include "nameplate/material/material_graph.hpp"

namespace brisklume {

inline constexpr std::uint8_t kVariesPixel = 1;
inline constexpr std::uint8_t kVariesFrame = 2;
inline constexpr std::uint8_t kVariesRepeat = 4;

struct OpVaries {
  // Per op: its own kind's bits and its inputs' bits as they stood when it ran; a Repeat's body
  // stops depending on the repeat index at the Repeat.
  std::vector<std::uint8_t> of_op;
  // Per slot below the slot count: the bits of the last op writing it, 0 for none.
  std::vector<std::uint8_t> of_slot;
};

// One pass over the ops in order. Inputs that are 0xFFFF or beyond `slot_count` add nothing.
OpVaries find_op_varies(const MaterialGraph& graph, std::uint32_t slot_count);

}  // namespace brisklume
