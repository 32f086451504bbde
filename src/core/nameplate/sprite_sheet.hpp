#pragma once
// A sprite sheet of a nameplate bundle as the sprite reader leaves it: small frames of palette
// cells. The material reader names sheets by text and its graphs keep copies of the ones they
// draw; the nameplate rasteriser reads the frames.
#include <cstdint>
#include <string>
#include <vector>

namespace brisklume {

// A cell of a frame that draws nothing.
inline constexpr std::uint8_t kSpriteCellTransparent = 255;

struct SpriteSheet {
  std::string name{};
  // False for a sheet whose file failed to read: it stays in the bundle's list so that its name
  // is not read twice, and nothing may draw it.
  bool loaded = false;
  // Colour words (ColorRef): a word below 0x10000000 is a palette entry, slot * 16 + tone.
  std::vector<std::uint32_t> colors{};
  // Each frame a run of indices into `colors`, cell (row, column) at row * frame_width + column;
  // a frame shorter than frame_width * frame_height leaves the missing cells transparent.
  std::vector<std::vector<std::uint8_t>> frames{};
  std::uint8_t frame_width = 0;
  std::uint8_t frame_height = 0;

  bool operator==(const SpriteSheet&) const = default;
};

}  // namespace brisklume
