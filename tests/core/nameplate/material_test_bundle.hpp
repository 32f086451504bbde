#pragma once
// The small bundle that material tests, the material fuzz target and the material benchmark read
// against: a palette of two slots ("accent" with 4 tones, "glow" with 16), two parameters, one
// texture and one sprite sheet, with fresh expression names and programs. Free of GoogleTest, so
// that every one of them can include it.
#include <string>
#include <vector>

#include "nameplate/material/material_context.hpp"
#include "util/owner_query.hpp"

namespace brisklume::testing {

// The query names a material expression may read: the fifteen names every nameplate expression
// may read, the owner queries, and the timers of the on/off ones.
inline QueryFilter material_query_allow_list() {
  std::vector<std::string> names = {"width", "height", "line_count", "frame",      "loop",
                                    "fps",   "name_x", "name_y",     "name_width", "prefix_width",
                                    "bg_x0", "bg_y0",  "bg_x1",      "bg_y1",      "variant_param"};
  for (std::size_t index = 0; index < kOwnerQueryCount; ++index) {
    names.emplace_back(kOwnerQueries[index].name);
    if (owner_query_has_timer(index)) {
      names.push_back(std::string(kOwnerQueries[index].name) + std::string(kOwnerTimerSuffix));
    }
  }
  return QueryFilter::allow_list(std::move(names));
}

inline PaletteSet material_palettes() {
  PaletteSet palettes;
  PaletteSlot accent;
  accent.id = "accent";
  accent.tones = {0xFF000000u, 0xFF404040u, 0xFF808080u, 0xFFFFFFFFu};
  accent.ramp = accent.tones;
  PaletteSlot glow;
  glow.id = "glow";
  glow.tones.assign(16, 0xFF00FF00u);
  glow.ramp = glow.tones;
  palettes.tone_counts = {4, 16};
  palettes.slots = {accent, glow};
  return palettes;
}

struct MaterialBundle {
  PaletteSet palettes = material_palettes();
  std::vector<NameplateParam> params = {{"speed", 1.0, 0.0, 4.0}, {"hue", 0.5, 0.0, 1.0}};
  std::vector<std::string> textures = {"stars"};
  std::vector<SpriteSheet> sprites = {
      SpriteSheet{"spark", true, {0x11u, 0xFFFFFFFFu}, {{0, 1, 255, 0}}, 2, 2}};
  MolangNames names{};
  std::vector<MolangProgram> programs{};
  MaterialExpressions expressions =
      material_expressions(names, programs, material_query_allow_list());

  MaterialBundle() = default;
  MaterialBundle(const MaterialBundle&) = delete;
  MaterialBundle& operator=(const MaterialBundle&) = delete;

  MaterialLookup lookup() { return {palettes, params, textures, sprites, expressions}; }
};

}  // namespace brisklume::testing
