#pragma once
// A small bundle for material tests: a palette of two slots ("accent" with 4 tones, "glow" with
// 16), two parameters, one texture and one sprite sheet; and a read of a material text against it.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/json_reader.hpp"
#include "nameplate/material/material_reader.hpp"

namespace brisklume::testing {

inline constexpr const char* kMaterialFile = "materials/glow.json";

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

inline JsonDocument parse_material(const std::string& text) {
  JsonParseResult parsed = parse_json(text);
  if (!parsed.document) ADD_FAILURE() << "not JSON: " << text;
  return std::move(*parsed.document);
}

struct MaterialRead {
  std::optional<MaterialGraph> graph;
  std::vector<Issue> issues;
};

inline MaterialRead read_material_text(const std::string& text, bool keep_all = false) {
  const MaterialBundle bundle;
  const MaterialLookup lookup = bundle.lookup();
  IssueReport report(keep_all);
  const JsonDocument document = parse_material(text);
  MaterialContext context(kMaterialFile, lookup, report);
  MaterialRead read;
  read.graph = read_material(context, document.root());
  EXPECT_TRUE(context.nodes.empty() && context.ids.empty()) << "nodes kept after the read";
  read.issues = report.take_issues();
  return read;
}

}  // namespace brisklume::testing
