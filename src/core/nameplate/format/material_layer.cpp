/*
 * Reads a material layer's object and, through the material it names, the graph, textures and
 * sprite sheets behind it. Results collect in the shared context: materials and their names sit in
 * two lists with matching indices, and texture reads are remembered by name together with their
 * outcome. A layer asks for its material by name, an unknown name reserves a slot and reads the
 * file into it, and a slot left empty marks a failure for later layers. Textures load before the
 * graph is lowered, because lowering looks them up by name.
 */
#include "nameplate/format/material_layer.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "container/bundle_files.hpp"
#include "issues/recorded_issues.hpp"
#include "json/json_limited.hpp"
#include "json/json_members.hpp"
#include "nameplate/format/field_readers.hpp"
#include "nameplate/format/layer_entries.hpp"
#include "nameplate/format/load_context.hpp"
#include "nameplate/format/program_names.hpp"
#include "nameplate/format/sprite_sheet_reader.hpp"
#include "nameplate/format/texture_refs.hpp"
#include "nameplate/material/material_reader.hpp"
#include "texture/png_texture.hpp"
#include "util/fault.hpp"

namespace brisklume {

namespace {

// Material indices are 16-bit in the layer record.
constexpr std::size_t kMaxMaterials = 65536;

// Without "of" the default target is returned silently. "$name" picks the name, and other text
// must match a layer entry of kind body, whose position becomes the index. A value that is not
// text, an unknown layer or a layer of another kind is reported, and the layer goes on with the
// default target.
LayerTarget read_material_of(NameplateLoadContext& context, JsonValue object,
                             const IssueLocation& location) {
  const std::optional<JsonValue> of = object.find("of");
  if (!of) return {};
  const std::optional<std::string_view> text = of->string_value();
  // Both sides are optionals, so a value that is not a string compares unequal instead of being
  // dereferenced.
  if (text == std::optional<std::string_view>("$name")) return {.kind = LayerTargetKind::name};
  if (text) {
    const std::optional<std::uint8_t> position = find_target_layer(context.layer_entries, *text);
    if (position && context.layer_entries[*position].kind == LayerKind::body) {
      return {.kind = LayerTargetKind::body, .index = *position};
    }
  }
  push_issue(context.report(),
             new_error_issue(child_location(location, "of"), IssueCode::material));
  return {};
}

// An empty slot means that the material failed. The cast loses nothing, since load_layer_material
// adds no slot beyond index 65535.
std::optional<std::uint16_t> graph_index(const NameplateLoadContext& context, std::size_t k) {
  if (!checked_at(context.materials, k)) return std::nullopt;
  return static_cast<std::uint16_t>(k);
}

// Reads and lowers the material document of `file` into slot k.
void read_material_file(NameplateLoadContext& context, const std::string& file, std::size_t k,
                        const std::string& reference) {
  ManifestContainer& container = context.reader.container;
  const std::optional<std::vector<std::uint8_t>> bytes =
      read_bundle_file(container, file, reference, /*is_json=*/true);
  // This return and the one after parsing leave slot k empty, which graph_index later gives as
  // none.
  if (!bytes) return;
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  const std::optional<JsonDocument> document = parse_json_limited(text, file, context.report());
  if (!document) return;
  FirstSeenNames textures;
  FirstSeenNames sprites;
  read_texture_ref(document->root(), textures, sprites);
  const IssueLocation at{file, ""};
  // These loads come before the lookup is built, since they append to the names it offers. A
  // texture that fails here does not stop the material from being read, its name is just not
  // added.
  for (const std::string& texture : textures.list()) load_material_texture(context, texture, at);
  for (const std::string& sprite : sprites.list()) read_sprite_sheet(context, sprite, at);
  const MaterialExpressions expressions = material_expressions(
      context.names(), context.programs, program_query_filter(ProgramKind::material_expr));
  const MaterialLookup lookup{.palettes = context.reader.palettes,
                              .params = context.params,
                              .textures = context.texture_names,
                              .sprites = context.sprites,
                              .expressions = expressions};
  MaterialContext material(file, lookup, context.report());
  checked_at(context.materials, k) = read_material(material, document->root());
}

// Reads and decodes the texture file; true when its texture was appended.
bool decode_material_texture(NameplateLoadContext& context, std::string_view name,
                             const std::string& file, const std::string& reference) {
  ManifestContainer& container = context.reader.container;
  const std::optional<std::vector<std::uint8_t>> bytes =
      read_bundle_file(container, file, reference, /*is_json=*/false);
  if (!bytes) return false;
  // The side limit depends on the kind of the container, so the same PNG can pass in one kind of
  // bundle and fail in another.
  const std::uint32_t side_limit =
      container.kind == BundleKind::nameplate ? nameplate_texture_max_size : texture_max_size;
  std::optional<DecodedTexture> texture =
      decode_png_texture(*bytes, file, side_limit, context.report());
  if (!texture) return false;
  // Name and texture are appended together, and only after a successful decode, so the position of
  // a name here is also the position of its texture. A failed decode leaves both lists as they
  // were.
  context.texture_names.emplace_back(name);
  context.textures.push_back(std::move(*texture));
  return true;
}

}  // namespace

std::optional<std::uint16_t> load_layer_material(NameplateLoadContext& context,
                                                 std::string_view name,
                                                 const IssueLocation& location) {
  const auto& names = context.material_names;
  // Failed materials are found here too, since their names stay in the list. They give none again
  // without touching the file.
  const auto known = std::find(names.begin(), names.end(), name);
  if (known != names.end()) {
    return graph_index(context, static_cast<std::size_t>(known - names.begin()));
  }
  const std::string reference = path_text(location);
  const std::optional<std::string> file =
      id_file_path(context.reader.container, "materials", name, "json", reference);
  if (!file || names.size() >= kMaxMaterials) return std::nullopt;
  const std::size_t k = names.size();
  // Name and empty slot are added before the read, so both lists keep the same length and a
  // failure is remembered. With two materials known, the next one takes k = 2 in both.
  context.material_names.emplace_back(name);
  context.materials.emplace_back();
  read_material_file(context, *file, k, reference);
  return graph_index(context, k);
}

void load_material_texture(NameplateLoadContext& context, std::string_view name,
                           const IssueLocation& location) {
  ManifestContainer& container = context.reader.container;
  const std::string reference = path_text(location);
  const std::optional<std::string> file =
      id_file_path(container, "textures", name, "png", reference);
  // A name that yields no path is not recorded in texture_reads, so each material using it has the
  // name checked afresh under its own reference.
  if (!file) return;
  // Each material names a texture once, and no material file is read once the unpacked budget
  // is spent, so a repeat never stands in for a read that the budget would have changed.
  if (const auto known = context.texture_reads.find(name); known != context.texture_reads.end()) {
    if (!known->second.decoded) {
      repeat_recorded_issues(context.report(), known->second.failure, reference);
    }
    return;
  }
  // Taken before the decode, so that issues_since picks out only what this texture added to the
  // report. Moving it below the call would record an empty failure, and later materials would then
  // have nothing to repeat.
  const IssueMark mark = issue_mark(context.report());
  const bool decoded = decode_material_texture(context, name, *file, reference);
  TextureRead read{.decoded = decoded};
  if (!decoded) read.failure = issues_since(context.report(), mark, reference);
  // Successes are recorded as well, which keeps a second material from appending the same texture
  // again.
  context.texture_reads.emplace(std::string(name), std::move(read));
}

std::optional<MaterialLayerRead> read_material_layer(NameplateLoadContext& context,
                                                     JsonValue object,
                                                     const IssueLocation& location) {
  check_unknown_keys(context.report(), location.file_name, location.pointer, object,
                     {"kind", "material", "of", "drift", "mirror", "mirrorDelay", "mirrorSeed"});
  MaterialLayerRead read;
  // The target, drift and mirror are read before the material, so their problems are reported even
  // when the material fails and the whole layer is dropped.
  read.target = read_material_of(context, object, location);
  read.material.drift =
      get_bool_member(context.report(), object, "drift", location, IssueCode::material, false);
  read.mirror = read_mirror(context, context.loop_frames, object, location);
  const IssueLocation at = child_location(location, "material");
  const std::optional<std::string> name =
      get_string_member(context.report(), object, "material", location, IssueCode::material);
  if (!name) {
    push_issue(context.report(), new_error_issue(at, IssueCode::material));
    return std::nullopt;
  }
  const std::optional<std::uint16_t> index = load_layer_material(context, *name, at);
  if (!index) return std::nullopt;
  read.material.material = *index;
  return read;
}

}  // namespace brisklume
