#pragma once
// The ten anchor points of a plate that sprite layers, path points, emitters, the badge and
// pivots are placed by, numbered as the constants report publishes them.
#include <cstdint>
#include <string_view>

namespace brisklume {

enum class Anchor : std::uint8_t {
  top = 0,
  bottom = 1,
  left = 2,
  right = 3,
  top_left = 4,
  top_right = 5,
  bottom_left = 6,
  bottom_right = 7,
  name_left = 8,
  name_right = 9,
};
inline constexpr std::uint8_t kAnchorCount = 10;
inline constexpr std::uint8_t kNoAnchor = 255;

// The anchor's number for exactly its name (case and blanks count), else kNoAnchor.
std::uint8_t compare_anchor_name(std::string_view text);

}  // namespace brisklume
