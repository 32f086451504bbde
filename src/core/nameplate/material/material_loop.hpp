#pragma once
// How a lowered material changes with the frame counter: not at all, in a loop of a known number
// of frames, or without a known loop. One forward pass gives each component of each op a time
// class; nothing is evaluated.
#include <cstdint>
#include <optional>
#include <span>

#include "nameplate/material/material_graph.hpp"

namespace brisklume {

struct MaterialLoop {
  std::uint32_t kind = 0;    // 0 static, 1 looping, 2 changing without a known loop
  std::uint32_t period = 0;  // 1..kMaterialMaxLoopPeriod when looping, else 0
  bool operator==(const MaterialLoop&) const = default;
};

// `lane_varies[i]` tells whether the expression of lane i changes between frames (a lane that is
// not listed counts as changing); `sprite_frames[i]` is the frame count of sprite i.
MaterialLoop analyse_material_loop(std::span<const MaterialOp> ops,
                                   std::span<const std::uint8_t> lane_varies,
                                   std::span<const std::size_t> sprite_frames, std::uint16_t output,
                                   std::optional<std::uint16_t> coverage);

}  // namespace brisklume
