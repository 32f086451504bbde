#pragma once
// Animated texture sheets: frames of one size stacked top to bottom in one image. The sizes tell
// how many frames a sheet holds; a name ending in "<n>ms.sheet" tells how long each is shown.
#include <cstdint>
#include <string_view>

namespace brisklume {

// Frame times a sheet name may ask for, in milliseconds; anything else gets the default.
inline constexpr std::uint32_t kSheetFrameMinMs = 50;
inline constexpr std::uint32_t kSheetFrameMaxMs = 5000;
inline constexpr float kSheetDefaultFrameSeconds = 0.1f;

struct TextureSheetInfo {
  std::uint32_t frame_count = 1;
  float frame_seconds = kSheetDefaultFrameSeconds;
};

// The frame count is sheet_height / frame_height when the widths match and the sheet height is
// a whole multiple of a non-zero frame height (at least 1), else 1. The frame time comes from a
// name like "cape.250ms.sheet" (any case): the number after the last "." before "ms.sheet".
TextureSheetInfo texture_sheet_info(std::uint32_t frame_width, std::uint32_t frame_height,
                                    std::uint32_t sheet_width, std::uint32_t sheet_height,
                                    std::string_view texture_name);

}  // namespace brisklume
