#pragma once
// The animated state of one layer slot in a frame, packed into one 64-bit word as the layer pass
// reads it: bits 0-15 dx (signed), 16-31 dy (signed), 32-47 the sprite frame, 48-55 the opacity,
// bit 56 visible. A fresh word is the reset state: no offset, frame 0, opaque and visible.
#include <cstdint>

namespace brisklume {

class LayerChannelState {
 public:
  static constexpr std::uint64_t kVisibleBit = std::uint64_t{1} << 56;
  static constexpr std::uint64_t kResetWord = (std::uint64_t{255} << 48) | kVisibleBit;

  constexpr LayerChannelState() = default;
  constexpr explicit LayerChannelState(std::uint64_t word) : word_(word) {}
  static constexpr LayerChannelState pack(std::int16_t dx, std::int16_t dy, std::uint16_t frame,
                                          std::uint8_t opacity, bool visible) {
    return LayerChannelState(std::uint64_t{static_cast<std::uint16_t>(dx)} |
                             (std::uint64_t{static_cast<std::uint16_t>(dy)} << 16) |
                             (std::uint64_t{frame} << 32) | (std::uint64_t{opacity} << 48) |
                             (visible ? kVisibleBit : 0));
  }

  constexpr std::uint64_t word() const { return word_; }
  constexpr std::int16_t dx() const { return static_cast<std::int16_t>(word_ & 0xFFFF); }
  constexpr std::int16_t dy() const { return static_cast<std::int16_t>((word_ >> 16) & 0xFFFF); }
  constexpr std::uint16_t frame() const { return static_cast<std::uint16_t>(word_ >> 32); }
  constexpr std::uint8_t opacity() const { return static_cast<std::uint8_t>(word_ >> 48); }
  constexpr bool visible() const { return (word_ & kVisibleBit) != 0; }

  bool operator==(const LayerChannelState&) const = default;

 private:
  std::uint64_t word_ = kResetWord;
};

}  // namespace brisklume
