#pragma once
// The small bundle that material tests, the material fuzz target and the material benchmark read
// against: a palette of two slots ("accent" with 4 tones, "glow" with 16), two parameters, one
// texture and one sprite sheet, with fresh expression names and programs. Free of GoogleTest, so
// that every one of them can include it.
#include <string>
#include <vector>

#include "nameplate/format/program_names.hpp"
#include "nameplate/material/material_context.hpp"

namespace brisklume::testing {

// The query names a material expression may read: the nameplate reader's own filter for Expr
// nodes, so material tests compile expressions exactly as a bundle load does.
inline QueryFilter material_query_filter() {
  return program_query_filter(ProgramKind::material_expr);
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
  std::vector<NameplateProgram> programs{};
  MaterialExpressions expressions = material_expressions(names, programs, material_query_filter());

  MaterialBundle() = default;
  MaterialBundle(const MaterialBundle&) = delete;
  MaterialBundle& operator=(const MaterialBundle&) = delete;

  MaterialLookup lookup() { return {palettes, params, textures, sprites, expressions}; }
};

}  // namespace brisklume::testing
