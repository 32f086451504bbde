#pragma once
// An output that a per-pixel Select takes from two values fixed for the region, as a pattern
// choosing between two colours does: the two colours are packed once per render, and each pixel
// of a block takes one of them by its condition, without the Select's lane values and without
// packing a colour per pixel.
//
//   OutputChoice choice = plan_output_choice(blocks, pixel_ops, lane_ops);
//   if (choice.planned) { ... run lane_ops, then condition x > 0 ? above : otherwise ... }
//
// It gives the pixels of running the Select: the Select stores the value it chose whole, and the
// output is that value packed, so packing either value beforehand packs what the pixel would.
#include <cstdint>
#include <span>
#include <vector>

#include "nameplate/material/cpu/lane_blocks.hpp"

namespace brisklume {

struct OutputChoice {
  bool planned = false;
  LaneRead condition{};         // the Select's condition, per lane
  std::uint32_t above = 0;      // the value position taken where the condition's x is above 0
  std::uint32_t otherwise = 0;  // the value position taken elsewhere
};

// Plans the choice when the blocks' output is written by a per-pixel Select whose two values are
// shared by all lanes, and no op and no coverage reads what the Select writes; `lane_ops` is then
// `pixel_ops` without that Select, else `pixel_ops` whole. Plans nothing without blocks.
OutputChoice plan_output_choice(const LaneBlocks& blocks, std::span<const std::uint32_t> pixel_ops,
                                std::vector<std::uint32_t>& lane_ops);

}  // namespace brisklume
