#pragma once
// Which frame of its sprite sheet a sprite layer shows when no track drives its frame: the loop
// frame counted in layer steps, through the layer's timeline when it has one, else round the
// sheet's frames.
#include <cstddef>
#include <cstdint>

#include "nameplate/format/nameplate_bundle.hpp"

namespace brisklume {

// The frames of the bundle's sprite sheet `sprite`, at least 1 (1 for a sheet it does not have).
std::size_t sprite_sheet_frames(const NameplateBundle& bundle, std::uint16_t sprite);

// q = loop_frame / max(step, 1); with timeline holds summing to T > 0 the entry that q mod T falls
// in (its frame at most frame_count - 1), else q mod frame_count. An empty timeline is none.
std::uint16_t loop_sprite_frame(const SpriteLayer& sprite, std::uint16_t step,
                                std::size_t frame_count, std::uint16_t loop_frame);

}  // namespace brisklume
