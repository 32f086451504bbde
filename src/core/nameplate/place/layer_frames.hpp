#pragma once
// How many frames a layer's animation cycles through, and how many the cycle of a mask or clip
// takes: the painted layer cache keys a masked layer's frame by them.
//
//   const std::uint32_t frames = layer_frame_count(bundle, layer);
//   const std::uint32_t cycle = layer_cycle_frames(bundle, mask.mode, mask.index);
#include <cstddef>
#include <cstdint>

#include "nameplate/format/nameplate_bundle.hpp"

namespace brisklume {

// 0 past the layers and for a material; 1 for a body; a sprite layer's largest sheet among its
// own and its breakpoints'; an emitter's sheets summed. A sprite or emitter counts at least 1.
std::uint32_t layer_frame_count(const NameplateBundle& bundle, std::size_t layer);

// 1 for a reference of kind 1, 2 or none; otherwise the largest frame count of the target and
// of every layer a variant shows in its place, at least 1.
std::uint32_t layer_cycle_frames(const NameplateBundle& bundle, std::uint8_t kind,
                                 std::size_t target);

}  // namespace brisklume
