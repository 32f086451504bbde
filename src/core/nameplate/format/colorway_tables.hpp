#pragma once
// The tone table and slot ramps of each colorway a bundle's variants choose, made on the first
// choice and shared by every variant that makes the same one: thousands of variants of a few
// colorways hold a few tables.
//
//   ColorwayTables tables(context.reader.palettes);
//   tables.fill(variant.colors);   // tones and ramps for variant.colors.colorway
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "palette/nameplate_colors.hpp"
#include "palette/palette_set.hpp"
#include "palette/tone_table.hpp"
#include "util/shared_list.hpp"

namespace brisklume {

class ColorwayTables {
 public:
  // Keeps a reference to `palettes`, which must outlive the tables unchanged.
  explicit ColorwayTables(const PaletteSet& palettes) : palettes_(palettes) {}

  // Sets the tones and ramps of `colors` to those of its colorway choice.
  void fill(NameplateColors& colors);

 private:
  struct Tables {
    SharedList<std::uint32_t> tones;
    SharedList<std::vector<std::uint32_t>> ramps;
  };

  const PaletteSet& palettes_;
  // By colorway position; every choice of no colorway gives the same tables, under one key past
  // the positions.
  std::unordered_map<std::uint32_t, Tables> by_choice_;
};

}  // namespace brisklume
