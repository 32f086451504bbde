/*
 * Walks a NameplateBundle and lists as text the places where an index, colour reference, count or
 * limit does not hold; an empty list means that no check failed. nameplate_index_faults builds one
 * IndexWalk and hands it to the walk functions in turn, which share its bundle and its fault list.
 * Checks end in expect, often by way of index, and a failure adds a line and lets the walk go on.
 * The bool they return tells whether a value may be used to read the bundle, so it must be tested
 * before a lookup that depends on it.
 */
#include "support/nameplate_index_walk.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "container/known_capabilities.hpp"
#include "support/nameplate_index_walk_state.hpp"

namespace brisklume::testing {

// Records "where: what" when the check fails and hands the outcome back, so that a caller can skip
// the steps that rely on it.
bool IndexWalk::expect(bool holds, const std::string& where, std::string_view what) {
  if (!holds) faults_.push_back(where + ": " + std::string(what));
  return holds;
}

// Valid values run from 0 to size - 1, so an empty list refuses every value. Value 5 among 5
// layers is recorded as "5, past the 5 layers".
bool IndexWalk::index(const std::string& where, std::size_t value, std::size_t size,
                      std::string_view list) {
  return expect(
      value < size, where,
      std::to_string(value) + ", past the " + std::to_string(size) + " " + std::string(list));
}

bool IndexWalk::layer(const std::string& where, std::size_t value) {
  return index(where, value, bundle_.layers.size(), "layers");
}

bool IndexWalk::sprite(const std::string& where, std::size_t value) {
  return index(where, value, bundle_.sprites.size(), "sprite sheets");
}

bool IndexWalk::slot(const std::string& where, std::size_t value) {
  return index(where, value, bundle_.palettes.slots.size(), "palette slots");
}

// The top four bits choose how a reference is read. Form 1 has the index of a literal colour in
// its low 28 bits, so 0x10000005 is colour 5. Form 0 is a palette slot times kTonesPerSlot plus a
// tone. Any other form is taken as a ramp sample, of which only the slot is checked.
void IndexWalk::color(const std::string& where, ColorRef ref) {
  const std::uint32_t form = ref >> 28;
  if (form == 1) {
    index(where, ref & 0x0FFFFFFFu, bundle_.colors.size(), "literal colours");
    return;
  }
  if (form != 0) {
    // The slot sits in bits 21 to 25, which can name 0 to 31: 0x20600000 names slot 3.
    slot(where + " (ramp sample)", (ref >> 21) & 31u);
    return;
  }
  const std::uint32_t slot_index = ref / kTonesPerSlot;
  if (!slot(where, slot_index)) return;
  // tone_counts may be shorter than slots, which walk_palettes reports separately; a missing count
  // becomes 0 here, so the tone is refused and nothing is read past the end. With 16 tones per
  // slot, reference 35 is tone 3 of slot 2, and that slot needs at least 4 tones.
  const std::size_t tones = slot_index < bundle_.palettes.tone_counts.size()
                                ? bundle_.palettes.tone_counts[slot_index]
                                : 0;
  index(where + " (tone)", ref % kTonesPerSlot, tones, "tones of its slot");
}

void IndexWalk::colors(const std::string& where, std::span<const ColorRef> refs) {
  for (std::size_t i = 0; i < refs.size(); ++i) color(at_index(where, i), refs[i]);
}

// The index comes first because the kind is read from the program it points to. An existing
// program of the wrong kind gives a fault with both kinds as numbers.
void IndexWalk::program(const std::string& where, std::size_t value, ProgramKind kind) {
  if (!index(where, value, bundle_.expression_programs.size(), "programs")) return;
  expect(bundle_.expression_programs[value].kind == kind, where,
         "a program of kind " +
             std::to_string(static_cast<int>(bundle_.expression_programs[value].kind)) +
             " where kind " + std::to_string(static_cast<int>(kind)) + " belongs");
}

// A sheet index past the list gives 0, just like a sheet without frames, and records no fault; the
// sprite check is what reports such an index.
std::size_t IndexWalk::sheet_frames(std::size_t sheet) const {
  return sheet < bundle_.sprites.size() ? bundle_.sprites[sheet].frames.size() : 0;
}

// Calls nest to build a full path, such as "palettes.colorways[1].entries[0].slot".
std::string at_index(const std::string& where, std::size_t i) {
  return where + "[" + std::to_string(i) + "]";
}

namespace {

void walk_params(IndexWalk& walk) {
  const std::vector<NameplateParam>& params = walk.bundle().params;
  walk.expect(params.size() <= 64, "params", "more than 64");
  for (std::size_t i = 0; i < params.size(); ++i) {
    const NameplateParam& param = params[i];
    // Both ends of the range are allowed. isfinite refuses an infinite value even where the bounds
    // would admit it, and a NaN bound fails its comparison and is reported too.
    walk.expect(std::isfinite(param.value) && param.min <= param.value && param.value <= param.max,
                at_index("params", i), "its value lies outside min..max");
  }
}

void walk_palettes(IndexWalk& walk) {
  const PaletteSet& palettes = walk.bundle().palettes;
  walk.expect(palettes.slots.size() <= kPaletteMaxSlots, "palettes.slots", "more than 32");
  walk.expect(palettes.tone_counts.size() == palettes.slots.size(), "palettes.tone_counts",
              "not one per slot");
  for (std::size_t i = 0; i < palettes.colorways.size(); ++i) {
    const Colorway& colorway = palettes.colorways[i];
    for (std::size_t k = 0; k < colorway.entries.size(); ++k) {
      walk.slot(at_index(at_index("palettes.colorways", i) + ".entries", k) + ".slot",
                colorway.entries[k].slot);
    }
  }
}

void walk_text_colors(IndexWalk& walk, const std::string& where, const TextColorSettings& text) {
  walk.colors(where + ".candidates", text.candidates);
  walk.colors(where + ".backdrop_hint", text.backdrop_hint);
  const std::pair<const char*, const TextColorSetting*> settings[] = {
      {".color", &text.color}, {".shadow", &text.shadow}, {".outline", &text.outline}};
  for (const auto& [name, setting] : settings) {
    // The colour is checked only under kind 2; under another kind it is skipped, so whatever it
    // holds raises no fault.
    if (setting->kind == 2) walk.color(where + name, setting->color);
  }
}

void walk_badge_colors(IndexWalk& walk, const std::string& where, const BadgeColorSettings& badge) {
  walk.colors(where + ".candidates", badge.candidates);
  if (badge.tint) walk.color(where + ".tint", *badge.tint);
  if (badge.decoration_color) walk.color(where + ".decoration_color", *badge.decoration_color);
}

void walk_text_style(IndexWalk& walk, const std::string& where, const TextStyle& text) {
  if (text.letter_program) {
    walk.program(where + ".letter_program", *text.letter_program, ProgramKind::letter_expr);
  }
}

void walk_badge_style(IndexWalk& walk, const std::string& where, const BadgeStyle& badge) {
  // The layer check has to stay on the left: it keeps a bad index from reaching the layers lookup
  // below. An unset value is accepted.
  if (badge.of && walk.layer(where + ".of", *badge.of)) {
    walk.expect(std::holds_alternative<BodyLayer>(walk.bundle().layers[*badge.of].content),
                where + ".of", "follows a layer that is no body");
  }
  walk.expect(badge.anchor < kAnchorCount || badge.anchor == kNoAnchor, where + ".anchor",
              "no anchor");
}

void walk_variants(IndexWalk& walk) {
  const NameplateBundle& bundle = walk.bundle();
  walk.expect(!bundle.variants.empty(), "variants", "none, not even the default");
  for (std::size_t i = 0; i < bundle.variants.size(); ++i) {
    const NameplateVariant& variant = bundle.variants[i];
    const std::string where = at_index("variants", i);
    // The entries are walked only when the length is right, so a list of the wrong length gives
    // one fault and none for its entries.
    if (walk.expect(variant.layers.size() == bundle.layers.size(), where + ".layers",
                    "not one slot per layer")) {
      for (std::size_t k = 0; k < variant.layers.size(); ++k) {
        walk.layer(at_index(where + ".layers", k) + ".layer", variant.layers[k].layer);
      }
    }
    if (variant.flag) walk.index(where + ".flag", *variant.flag, bundle.flags.size(), "flags");
    walk.expect(variant.params.size() == bundle.params.size(), where + ".params",
                "not one value per parameter");
    const NameplateColors& colors = variant.colors;
    if (colors.colorway.use) {
      walk.index(where + ".colors.colorway", colors.colorway.index,
                 bundle.palettes.colorways.size(), "colorways");
    }
    // The tones of all slots lie in one flat list, so 3 slots need 3 * kTonesPerSlot entries, even
    // if a slot has fewer tones in tone_counts.
    walk.expect(colors.tones.size() == bundle.palettes.slots.size() * kTonesPerSlot,
                where + ".colors.tones", "not 16 tones per palette slot");
    walk.expect(colors.ramps.size() == bundle.palettes.slots.size(), where + ".colors.ramps",
                "not one ramp per palette slot");
    walk_text_colors(walk, where + ".colors.text", colors.text);
    walk_badge_colors(walk, where + ".colors.badge", colors.badge);
    walk_text_style(walk, where + ".text", variant.text);
    walk_badge_style(walk, where + ".badge", variant.badge);
  }
}

void walk_groups(IndexWalk& walk) {
  const NameplateBundle& bundle = walk.bundle();
  // For each layer, the group that claimed it last, or -1 while none has. A layer listed twice
  // within one group is caught as well, with the same message.
  std::vector<int> owner(bundle.layers.size(), -1);
  for (std::size_t i = 0; i < bundle.groups.size(); ++i) {
    const NameplateGroup& group = bundle.groups[i];
    const std::string where = at_index("groups", i);
    // Looking only at earlier groups puts the fault on the later one. Three groups with the same
    // id give three faults: one at the second and two at the third.
    for (std::size_t k = 0; k < i; ++k) {
      walk.expect(bundle.groups[k].id != group.id, where + ".id", "an earlier group has it");
    }
    for (const NameplateLayer& layer : bundle.layers) {
      walk.expect(layer.id != group.id, where + ".id", "a layer has it");
    }
    for (std::size_t k = 0; k < group.layers.size(); ++k) {
      const std::string member = at_index(where + ".layers", k);
      // A bad index is skipped because it would reach past the end of owner.
      if (!walk.layer(member, group.layers[k])) continue;
      walk.expect(owner[group.layers[k]] < 0, member, "the layer is in another group already");
      owner[group.layers[k]] = static_cast<int>(i);
    }
    walk_breakpoints(walk, where + ".breakpoints", group.breakpoints);
    for (std::size_t k = 0; k < group.breakpoints.size(); ++k) {
      walk.expect(!group.breakpoints[k].sprite, at_index(where + ".breakpoints", k),
                  "a group breakpoint has a sprite");
    }
    if (!group.parent ||
        !walk.index(where + ".parent", *group.parent, bundle.groups.size(), "groups")) {
      continue;
    }
    // A chain of parents that ends within as many links as there are groups.
    std::optional<std::uint8_t> next = group.parent;
    std::size_t links = 0;
    // The cap on links ends a chain that runs into a loop without group i. If group 0 has parent
    // 1, 1 has 2 and 2 has 1, the walk from 0 never meets 0 again and stops at the cap; the loop
    // is reported when i is 1 and when it is 2. A parent index out of range also ends the walk and
    // is reported at the group that holds it.
    while (next && *next < bundle.groups.size() && links <= bundle.groups.size()) {
      if (!walk.expect(*next != i, where + ".parent", "its chain of parents comes back to it")) {
        break;
      }
      next = bundle.groups[*next].parent;
      ++links;
    }
  }
}

void walk_sprite_sheets(IndexWalk& walk) {
  const NameplateBundle& bundle = walk.bundle();
  for (std::size_t i = 0; i < bundle.sprites.size(); ++i) {
    const SpriteSheet& sheet = bundle.sprites[i];
    const std::string where = at_index("sprites", i);
    walk.expect(sheet.loaded, where, "a sheet that failed to load");
    walk.colors(where + ".colors", sheet.colors);
    const std::size_t cells = std::size_t{sheet.frame_width} * sheet.frame_height;
    for (std::size_t f = 0; f < sheet.frames.size(); ++f) {
      const std::vector<std::uint8_t>& frame = sheet.frames[f];
      const std::string at = at_index(where + ".frames", f);
      // A frame may hold fewer cells than width x height; only a surplus is a fault.
      walk.expect(frame.size() <= cells, at, "more cells than the frame holds");
      const auto bad = std::find_if(frame.begin(), frame.end(), [&](std::uint8_t cell) {
        return cell != kSpriteCellTransparent && cell >= sheet.colors.size();
      });
      // This check is certain to fail and serves to word the fault. Only the first bad cell is
      // named, so a damaged frame does not flood the list.
      if (bad != frame.end()) walk.index(at, *bad, sheet.colors.size(), "colours of the sheet");
    }
  }
}

void walk_flags(IndexWalk& walk) {
  const NameplateBundle& bundle = walk.bundle();
  for (std::size_t i = 0; i < bundle.flags.size(); ++i) {
    const NameplateFlag& flag = bundle.flags[i];
    const std::string where = at_index("flags", i);
    for (std::size_t b = 0; b < flag.bands.size(); ++b) {
      walk.color(at_index(where + ".bands", b), flag.bands[b].color);
    }
    for (std::size_t r = 0; r < flag.rows_overrides.size(); ++r) {
      // Row counts pair with bands by position, so a flag of 3 bands needs 3 counts in each
      // override.
      walk.expect(flag.rows_overrides[r].band_rows.size() == flag.bands.size(),
                  at_index(where + ".rows_overrides", r), "not one row count per band");
    }
    if (!flag.overlay) continue;
    walk.colors(where + ".overlay.colors", flag.overlay->colors);
  }
}

void walk_textures(IndexWalk& walk) {
  const NameplateBundle& bundle = walk.bundle();
  for (std::size_t i = 0; i < bundle.textures.size(); ++i) {
    const PlateTexture& texture = bundle.textures[i];
    // Four bytes a pixel: 64 x 32 needs 8192. The size_t factor stands first so that the whole
    // product is worked out in that type.
    walk.expect(texture.rgba.size() == std::size_t{4} * texture.width * texture.height,
                at_index("textures", i), "its pixels do not fill width x height");
  }
}

void walk_programs(IndexWalk& walk) {
  const NameplateBundle& bundle = walk.bundle();
  // Programs refer to names by id in tables shared by the whole bundle, so an id is valid when it
  // lies below the count of its table.
  const std::size_t variables = bundle.expression_names.count(MolangNameTable::kVariables);
  const std::size_t queries = bundle.expression_names.count(MolangNameTable::kQueries);
  for (std::size_t i = 0; i < bundle.expression_programs.size(); ++i) {
    const MolangProgram& program = bundle.expression_programs[i].program;
    const std::string where = at_index("expression_programs", i);
    for (const std::uint16_t id : program.variable_ids()) {
      walk.index(where + ".variable", id, variables, "variable names");
    }
    for (const std::uint16_t id : program.query_ids()) {
      walk.index(where + ".query", id, queries, "query names");
    }
  }
}

void walk_bundle_lists(IndexWalk& walk) {
  const NameplateBundle& bundle = walk.bundle();
  walk.expect(!bundle.required.empty() && bundle.required[0] == "nameplate", "required",
              "does not start with \"nameplate\"");
  std::size_t table_position = 0;
  for (std::size_t i = 0; i < bundle.required.size(); ++i) {
    // Each search starts just after the last match, so one pass catches unknown, repeated and
    // misplaced names. With a table A, B, C, the list A, C, B fails at B, since the search then
    // starts past C. A failed name leaves the position alone, so the names after it are still
    // judged fairly.
    const auto found = std::find(kKnownCapabilities.begin() + table_position,
                                 kKnownCapabilities.end(), bundle.required[i]);
    if (walk.expect(found != kKnownCapabilities.end(), at_index("required", i),
                    "unknown, repeated or out of the table's order")) {
      table_position = static_cast<std::size_t>(found - kKnownCapabilities.begin()) + 1;
    }
  }
  // Sorted, so that a bundle with many literal colours is walked quickly.
  std::vector<std::uint32_t> colors = bundle.colors;
  // Sorting makes equal colours neighbours, and one fault covers any number of repeats. It works
  // on a copy because literal references index the bundle's own order.
  std::sort(colors.begin(), colors.end());
  walk.expect(std::adjacent_find(colors.begin(), colors.end()) == colors.end(), "colors",
              "a colour is listed twice");
  // The values must rise strictly, so equal neighbours fail too. An empty list or a single entry
  // passes.
  for (std::size_t i = 1; i < bundle.breakpoints.size(); ++i) {
    walk.expect(bundle.breakpoints[i - 1] < bundle.breakpoints[i], at_index("breakpoints", i),
                "not above the one before");
  }
}

void walk_counts(IndexWalk& walk) {
  const NameplateBundle& bundle = walk.bundle();
  const WearerRecordCounts& counts = bundle.record_counts;
  walk.expect(counts.variables == bundle.expression_names.count(MolangNameTable::kVariables),
              "record_counts.variables", "not the number of variable names");
  // The count stops at 8: 3 one-shots must be counted as 3, and 10 as 8. Having more than 8 is no
  // fault in itself.
  walk.expect(counts.one_shots == std::min<std::size_t>(bundle.animations.one_shots.size(), 8),
              "record_counts.one_shots", "not the one-shots, at most 8");
  walk.expect(counts.flag_bits == bundle.layers.size(), "record_counts.flag_bits",
              "not one per layer");
  walk.expect(bundle.layers.size() <= 32, "layers", "more than 32");
  walk.expect(bundle.loop_frames >= 1 && bundle.loop_frames <= 600, "loop_frames",
              "outside 1..600");
  walk.expect(bundle.fps >= 1 && bundle.fps <= 24, "fps", "outside 1..24");
}

}  // namespace

// The faults come out in the order of these calls, and a fault in one walk does not keep the later
// ones from running. The text and badge helpers that walk_variants applies to each variant are
// called here again for the bundle's own settings.
std::vector<std::string> nameplate_index_faults(const NameplateBundle& bundle) {
  IndexWalk walk(bundle);
  walk_params(walk);
  walk_palettes(walk);
  walk_variants(walk);
  walk_layers(walk);
  walk_groups(walk);
  walk_sprite_sheets(walk);
  walk_flags(walk);
  walk_materials(walk);
  walk_textures(walk);
  walk_animations(walk);
  walk_text_style(walk, "text", bundle.text);
  walk_text_colors(walk, "text_colors", bundle.text_colors);
  walk_badge_style(walk, "badge", bundle.badge);
  walk_badge_colors(walk, "badge_colors", bundle.badge_colors);
  walk_programs(walk);
  walk_bundle_lists(walk);
  walk_counts(walk);
  return walk.take_faults();
}

}  // namespace brisklume::testing
