#pragma once
// The small bundle that material tests, the material fuzz target and the material benchmark read
// against: a palette of two slots ("accent" with 4 tones, "glow" with 16), two parameters, one
// texture and one sprite sheet. Free of GoogleTest, so that every one of them can include it.
#include <string>
#include <vector>

#include "nameplate/material/material_context.hpp"

namespace brisklume::testing {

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
  MaterialLookup lookup() const { return {palettes, params, textures, sprites}; }
};

}  // namespace brisklume::testing
