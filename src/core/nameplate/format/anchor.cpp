/*
 * Turns an anchor name into its number by a linear search; a name's position in the table is its
 * Anchor value, so the order must not change.
 */
#include "nameplate/format/anchor.hpp"

#include <array>

namespace brisklume {

namespace {

constexpr std::array<std::string_view, kAnchorCount> kAnchorNames = {
    "top",       "bottom",      "left",         "right",     "top_left",
    "top_right", "bottom_left", "bottom_right", "name_left", "name_right"};

}  // namespace

std::uint8_t compare_anchor_name(std::string_view text) {
  for (std::uint8_t i = 0; i < kAnchorCount; ++i) {
    if (kAnchorNames[i] == text) return i;
  }
  return kNoAnchor;
}

}  // namespace brisklume
