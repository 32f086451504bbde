/*
 * Gives a variant's colours the tone table and ramps of its colorway choice, building them only
 * when that choice is not yet in the map.
 */
#include "nameplate/format/colorway_tables.hpp"

#include <limits>

namespace brisklume {

namespace {

// This is 65536, one past the largest 16-bit value, so the map key has to be 32 bits wide.
constexpr std::uint32_t kNoColorwayKey =
    std::uint32_t{std::numeric_limits<std::uint16_t>::max()} + 1;

}  // namespace

void ColorwayTables::fill(NameplateColors& colors) {
  const ColorwayChoice choice = colors.colorway;
  const std::uint32_t key = choice.use ? choice.index : kNoColorwayKey;
  auto found = by_choice_.find(key);
  if (found == by_choice_.end()) {
    found = by_choice_
                .emplace(key, Tables{.tones = tone_table(palettes_, choice),
                                     .ramps = slot_ramps(palettes_, choice)})
                .first;
  }
  colors.tones = found->second.tones;
  colors.ramps = found->second.ramps;
}

}  // namespace brisklume
