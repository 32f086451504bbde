#pragma once
// The working state of one nameplate parse: the reader context every format reader shares (id,
// palettes, Molang names, capabilities, the container and its report) and the nameplate under
// construction, which the manifest reader and the readers it calls fill step by step and which
// becomes the NameplateBundle at the end.
//
//   NameplateLoadContext context = new_nameplate_context(container);
//   context.loop_frames = 60;
//   std::optional<std::uint32_t> program =
//       compile_param_expr(context, text, ProgramKind::number_expr, location);
//
// Excused errors: with keep_all a report also holds error issues that a plain report never sees
// (unknown keys aside, such as a constant expression). Each is recorded with raise_excused, a
// full-report finding of the report (IssueReport::push_full_only) like an unknown key, so that
// neither ever refuses the bundle: the report mode changes what is recorded, not what is built.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "asset/reader_context.hpp"
#include "issues/issue.hpp"
#include "issues/lazy_location.hpp"
#include "issues/recorded_issues.hpp"
#include "json/json_value.hpp"
#include "nameplate/format/layer_entry.hpp"
#include "nameplate/format/literal_color_table.hpp"
#include "nameplate/format/nameplate_flag.hpp"
#include "nameplate/format/nameplate_group.hpp"
#include "nameplate/format/nameplate_layer.hpp"
#include "nameplate/material/material_graph.hpp"
#include "nameplate/nameplate_param.hpp"
#include "nameplate/nameplate_program.hpp"
#include "nameplate/sprite_sheet.hpp"
#include "texture/png_texture.hpp"
#include "util/keyed_hash.hpp"

namespace brisklume {

// How reading a bundle texture ended: decoded, or failed with these issues.
struct TextureRead {
  bool decoded = false;
  RecordedIssues failure{};
};

struct NameplateLoadContext {
  ReaderContext reader;
  std::uint64_t excused_errors = 0;  // see raise_excused
  std::uint8_t fps = 1;
  std::uint16_t loop_frames = 1;  // the manifest "loop", set before the animations are read
  bool flags_needed = false;      // a fill names a flag: flags.json must be read
  bool flags_file_read = false;
  bool owned_text = false;  // some "text" object has the mode "motion" or "owned"
  std::vector<NameplateParam> params{};

  // One per accepted manifest layer, and at the same positions its layer slot (empty until
  // built) and whether a track drives its frames (0 or 1).
  std::vector<LayerEntry> layer_entries{};
  std::vector<std::optional<NameplateLayer>> layers{};
  std::vector<std::uint8_t> layer_track_frames{};
  // The layer files the entries' objects point into.
  std::vector<JsonDocument> layer_documents{};

  std::vector<NameplateGroup> groups{};
  std::vector<std::string> group_ids{};
  std::vector<std::string> sprite_names{};  // in reading order, parallel to sprites
  // Each name's position in sprite_names: an emitter may name thousands of sprites, and every
  // reference asks before anything else is done with it.
  KeyedTextMap<std::uint16_t> sprite_positions{};
  std::vector<SpriteSheet> sprites{};
  std::vector<NameplateFlag> flags{};
  std::vector<std::string> material_names{};              // parallel to materials
  std::vector<std::optional<MaterialGraph>> materials{};  // none: failed
  std::vector<std::string> texture_names{};               // parallel to textures
  std::vector<DecodedTexture> textures{};
  // What the first read of each texture name gave, so that no file is decoded twice.
  KeyedTextMap<TextureRead> texture_reads{};
  LiteralColorTable literal_colors{};
  std::vector<std::int32_t> width_thresholds{};
  std::vector<std::uint8_t> gradient_slots{};  // palette slots a fill or track uses, no repeats
  std::vector<std::uint8_t> cycled_slots{};    // palette slots with a cycle track
  // Every compiled expression, material Expr nodes included; all share reader.names.
  std::vector<NameplateProgram> programs{};

  IssueReport& report() { return reader.report(); }
  bool keep_all() const { return reader.keep_all; }
  MolangNames& names() { return reader.names; }
};

// A fresh context over an open container: counts 0, fps and loop 1, flags clear, lists empty.
NameplateLoadContext new_nameplate_context(ManifestContainer& container);

// Records an error in the load's report: the issue as it is, or a plain error at `at`.
void push_error(NameplateLoadContext& context, Issue issue);
void push_error(NameplateLoadContext& context, const LazyLocation& at, IssueCode code);

// Records an excused error: with keep_all it is pushed as a full-report finding and counted in
// excused_errors, else it is dropped. No excused error is recorded any other way.
void raise_excused(NameplateLoadContext& context, Issue issue);

// True when the report has recorded an error that a plain report records too (kept in its list
// or left out of it): the bundle cannot be built. The caller of the manifest reader asks the same
// after it.
bool has_unexcused_errors(const NameplateLoadContext& context);

}  // namespace brisklume
