#pragma once
// The geometry of one plate in plate pixels (x right, y down): where each text line, the player
// name, the badge and the background sit. The host measures the text (it owns the font) and
// hands the widths over in its TagRow; everything else on the plate is placed relative to the
// layout made from them.
//
//   const PlateLayout layout = layout_plate(plate_input_from_row(row));
//   if (layout.badge == kPlateVanilla) return vanilla;   // the host draws its own name tag
//
// A plain tag (no display flag) is one line at the origin; a display tag stacks up to three
// lines 10 pixels apart, aligned on the name line, and shifts them so that the plate's top-left
// is (0, 0). Whatever the host sends, a layout lies inside kPlateCanvas: a background, name box,
// line or badge box that would leave it answers vanilla, so no canvas, route or region is ever
// sized from a number the host chose freely. Pure: no state, no allocation.
#include <array>
#include <cstdint>
#include <span>

#include "nameplate/frame_words.hpp"
#include "nameplate/material/uniforms/material_uniforms.hpp"

namespace brisklume {

// The rectangle every plate is drawn into, and the most a layout may cover.
inline constexpr PlateRect kPlateCanvas{-192, -64, 448, 64};
// The widest plate, badge included on display tags.
inline constexpr std::int64_t kMostPlateWidth = 416;

// PlateLayout::badge: no badge, a badge, or no layout at all (the host draws the tag).
inline constexpr std::uint32_t kPlateBadgeOff = 0;
inline constexpr std::uint32_t kPlateBadgeOn = 1;
inline constexpr std::uint32_t kPlateVanilla = 2;

enum class PlateAlign : std::uint8_t { left = 0, right = 1, centre = 2 };

struct PlateInput {
  PlateRect background{};
  std::array<std::int32_t, 3> line_width{};  // the first line_count words of the row, the rest 0
  std::int32_t name_x = 0;                   // of the player name inside its line
  std::int32_t name_width = 0;
  std::int32_t prefix_width = 0;
  std::uint8_t line_count = 0;
  std::uint8_t name_line = 0;  // the line that holds the player name
  std::uint8_t align = 0;      // PlateAlign
  bool display = false;        // flag_display of the row
  bool badge = false;          // flag_badge of the row
};

struct PlateLayout {
  std::uint32_t badge = kPlateVanilla;  // with kPlateVanilla no other field means anything
  std::int32_t badge_x = 0;             // top-left of the badge box, written also without badge
  std::int32_t badge_y = 0;
  std::array<PlateRect, 3> line{};  // a line that was not placed is all zero
  std::int32_t name_x = 0;
  std::int32_t name_width = 0;
  std::int32_t prefix_width = 0;
  PlateRect background{};
  std::uint8_t line_count = 0;  // lines laid out, 1..3
  std::uint8_t name_line = 0;
};

// The PlateInput of one TagRow. Line count, name line and align above a byte read as 255, which
// lays out as vanilla; the frame step refuses such rows before.
PlateInput plate_input_from_row(std::span<const std::int32_t, frame_words::tag_ints> row);

PlateLayout layout_plate(const PlateInput& input);

// Equal for every cache keyed by a layout: all fields, the badge position only when the badge
// is shown.
bool plate_layout_equal(const PlateLayout& a, const PlateLayout& b);

// The player name's box and the badge's 9 x 8 box of a layout that is not vanilla.
PlateRect plate_name_box(const PlateLayout& layout);
PlateRect plate_badge_box(const PlateLayout& layout);

}  // namespace brisklume
