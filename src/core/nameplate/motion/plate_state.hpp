#pragma once
// The drawable state of one plate for one frame: the letter styles, the frame palette, the plate
// offset, one channel word per layer slot 0..31 and the badge. The frame step keeps two blocks in
// its scratch and resets them each frame; the raster drivers build one per frame. A value-made
// block (WearerNameplateState{}) holds the start values.
#include <array>
#include <cstddef>
#include <cstdint>

#include "nameplate/motion/layer_channel_state.hpp"
#include "nameplate/motion/letter_style.hpp"
#include "nameplate/motion/slot_tone_counts.hpp"

namespace brisklume {

// Layer slots with a channel word; a slot from here on reads as the reset word.
inline constexpr std::size_t kChannelLayers = 32;
inline constexpr std::size_t kFramePaletteTones = kPlatePaletteSlots * 16;

struct FramePalette {
  std::array<std::uint32_t, kFramePaletteTones> colors{};  // slot * 16 + tone, 0xAARRGGBB
  SlotToneCounts tone_counts{};
  std::uint32_t animated_slots = 0;  // bit s: palette slot s is animated this frame
  bool operator==(const FramePalette&) const = default;
};

struct PlateOffset {
  std::int8_t dx = 0;
  std::int8_t dy = 0;
  bool operator==(const PlateOffset&) const = default;
};

struct BadgeState {
  std::int16_t dx = 0;
  std::int16_t dy = 0;
  std::uint8_t opacity = 255;
  bool visible = true;
  bool operator==(const BadgeState&) const = default;
};

struct WearerNameplateState {
  std::array<LetterStyle, kMaxLetters> letters{};
  FramePalette palette{};
  PlateOffset plate_offset{};
  std::array<LayerChannelState, kChannelLayers> layers{};
  BadgeState badge{};
  bool operator==(const WearerNameplateState&) const = default;
};

// The channel word of a layer slot: the reset word for a slot without one.
inline LayerChannelState layer_channel(const WearerNameplateState& state, std::size_t layer) {
  return layer < state.layers.size() ? state.layers[layer] : LayerChannelState{};
}

}  // namespace brisklume
