/*
 * Derives a sheet's frame count from the image sizes and its frame time from the texture name. The
 * two are independent: sizes that do not fit still leave the named time in force.
 */
#include "texture/texture_sheet.hpp"

#include <limits>
#include <optional>
#include <string>

#include "util/ascii.hpp"

namespace brisklume {
namespace {

constexpr std::string_view kSheetSuffix = "ms.sheet";

// An unsigned 32-bit decimal: an optional "+", then one or more digits, nothing else.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

float frame_seconds(std::string_view texture_name) {
  const std::string name = ascii_lower(texture_name);
  if (!std::string_view(name).ends_with(kSheetSuffix)) return kSheetDefaultFrameSeconds;
  std::string_view stem = std::string_view(name).substr(0, name.size() - kSheetSuffix.size());
  const std::size_t dot = stem.rfind('.');
  // "cape.250ms.sheet" leaves "cape.250" and then "250", giving 0.25 seconds. Without a dot the
  // whole stem must be the number.
  if (dot != std::string_view::npos) stem.remove_prefix(dot + 1);
  const std::optional<std::uint32_t> ms = parse_u32(stem);
  // A time out of range is not clamped: 20 gives the default, not 50.
  if (!ms || *ms < kSheetFrameMinMs || *ms > kSheetFrameMaxMs) return kSheetDefaultFrameSeconds;
  return static_cast<float>(*ms) / 1000.0f;
}

}  // namespace

TextureSheetInfo texture_sheet_info(std::uint32_t frame_width, std::uint32_t frame_height,
                                    std::uint32_t sheet_width, std::uint32_t sheet_height,
                                    std::string_view texture_name) {
  TextureSheetInfo info;
  if (sheet_width == frame_width && frame_height != 0 && sheet_height % frame_height == 0) {
    info.frame_count = sheet_height / frame_height;
    // A sheet height of 0 divides evenly and would give 0 frames.
    if (info.frame_count == 0) info.frame_count = 1;
  }
  info.frame_seconds = frame_seconds(texture_name);
  return info;
}

}  // namespace brisklume
