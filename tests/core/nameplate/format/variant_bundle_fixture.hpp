#pragma once
// The bundle around the variants that the variants tests and fuzz target read: layer entries,
// palettes with colorways, flags and parameters set by hand, and the bundle's own text and badge
// read from the manifest as the manifest reader reads them. No GoogleTest here.
//
//   NameplateContextFixture fixture(keep_all);
//   add_variant_bundle(fixture.context, {.flags_needed = true});
//   VariantBase base = read_bundle_styles(fixture.context, manifest.root(), animations);
#include <optional>
#include <utility>

#include "json/json_value.hpp"
#include "nameplate/format/badge_style.hpp"
#include "nameplate/format/layer_entry.hpp"
#include "nameplate/format/letter_program.hpp"
#include "nameplate/format/load_context.hpp"
#include "nameplate/format/member_list.hpp"
#include "nameplate/format/text_style.hpp"
#include "nameplate/format/variants_reader.hpp"

namespace brisklume::testing {

// What a case changes in the bundle around its manifest.
struct VariantBundle {
  bool colorways = true;
  bool flags_needed = false;
  bool flags_file_read = true;
  bool owns_background = false;
  bool body = true;  // "back" is a body layer, else a sprite
};

// Layers 0 "a" and 1 "b" (sprites), 2 "back" (body); slots "primary" and "accent", each with a
// colorway "night" and "day" of its own colours; flags "pride" and "trans"; parameters "speed"
// (0..1, 0.25) and "hue" (-1..1, 0).
inline void add_variant_bundle(NameplateLoadContext& context, const VariantBundle& bundle) {
  for (const auto& [id, kind] :
       {std::pair{"a", LayerKind::sprite}, std::pair{"b", LayerKind::sprite},
        std::pair{"back", bundle.body ? LayerKind::body : LayerKind::sprite}}) {
    context.layer_entries.push_back(LayerEntry{.id = id, .kind = kind});
  }
  PaletteSet& palettes = context.reader.palettes;
  palettes.slots = {
      PaletteSlot{
          .id = "primary", .tones = {0xFF102030u, 0xFF405060u}, .ramp = {0xFF102030u, 0xFF405060u}},
      PaletteSlot{.id = "accent", .tones = {0xFFA0B0C0u}, .ramp = {0xFFA0B0C0u}},
  };
  palettes.tone_counts = {2, 1};
  if (bundle.colorways) {
    palettes.colorways = {
        Colorway{.name = "night",
                 .entries = {{.tones = {0xFF000001u, 0xFF000002u},
                              .given = {0xFF000001u, 0xFF000002u},
                              .slot = 0}}},
        Colorway{.name = "day",
                 .entries = {{.tones = {0xFFFFFF01u}, .given = {0xFFFFFF01u}, .slot = 1}}},
    };
  }
  context.flags = {NameplateFlag{.id = "pride"}, NameplateFlag{.id = "trans"}};
  context.flags_needed = bundle.flags_needed;
  context.flags_file_read = bundle.flags_file_read;
  context.params = {{"speed", 0.25, 0.0, 1.0}, {"hue", 0.0, -1.0, 1.0}};
}

// The bundle's own text and badge as the manifest reader reads them before the variants: its
// issues are taken out of the report, so that a case sees only what the variants raise.
inline VariantBase read_bundle_styles(NameplateLoadContext& context, JsonValue manifest,
                                      const NameplateAnimations& animations) {
  VariantBase base{.animations = animations};
  const std::optional<JsonValue> text = manifest.find("text");
  if (text && text->is_object()) base.text_object = text;
  read_text_style(context, collect_members(base.text_object, {"manifest.json", "text"}), base.text,
                  base.text_colors);
  const std::optional<JsonValue> motion = text ? text->find("motion") : std::nullopt;
  base.text.letter_program =
      read_letter_program(context, motion ? motion->string_value() : std::nullopt, base.text.mode,
                          {"manifest.json", "text.motion"});
  const std::optional<JsonValue> badge = manifest.find("badge");
  if (badge && badge->is_object()) base.badge_object = badge;
  read_badge(context, collect_members(base.badge_object, {"manifest.json", "badge"}), base.badge,
             base.badge_colors, BadgeRead::placement_and_colors);
  context.report().take_issues();
  context.excused_errors = 0;
  return base;
}

// A variant's text and badge settings as the whole of the bundle's "text" and "badge" objects,
// merged under the variant's own and read over the bundle's settings, give them: what the
// variants reader gives (it reads only the bundle's members that the variant's own depend on),
// the letter program and a plate track's mode aside.
struct WholeMergeStyles {
  TextStyle text{};
  TextColorSettings text_colors{};
  BadgeStyle badge{};
  BadgeColorSettings badge_colors{};
};

inline WholeMergeStyles read_over_whole_bundle_objects(NameplateLoadContext& context,
                                                       const VariantBase& base, JsonValue variant) {
  WholeMergeStyles styles{base.text, base.text_colors, base.badge, base.badge_colors};
  const std::optional<JsonValue> text = variant.find("text");
  if (text && text->is_object()) {
    read_text_style(context, merge_members(base.text_object, *text, {"manifest.json", "text"}),
                    styles.text, styles.text_colors);
  }
  const std::optional<JsonValue> badge = variant.find("badge");
  if (badge && badge->is_object()) {
    const MemberList members = merge_members(base.badge_object, *badge, {"manifest.json", "badge"});
    read_badge(context, members, styles.badge, styles.badge_colors, badge_read_for(members));
  }
  return styles;
}

}  // namespace brisklume::testing
