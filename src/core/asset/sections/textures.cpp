/*
 * Fills the bundle's texture list, either from the one file of a legacy bundle or from the
 * manifest's list. For the manifest, an element is parsed into an id and a palette flag, the id
 * becomes a path, the PNG is decoded, and a palette texture also has its index image decoded and
 * reduced to one byte a pixel. Malformed entries are reported in load.sections, while trouble with
 * an image goes to the container's report. A failed entry is skipped and the loop goes on with the
 * next.
 */
#include "asset/sections/textures.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "asset/bundle_load.hpp"
#include "container/bundle_files.hpp"
#include "container/bundle_names.hpp"
#include "issues/issue_location.hpp"
#include "json/json_members.hpp"
#include "texture/png_texture.hpp"
#include "util/path_pieces.hpp"

namespace brisklume {
namespace {

constexpr std::string_view kPngExtension = ".png";

Issue texture_issue(std::string_view path) {
  return with_name_detail(new_issue(IssueCode::texture, Severity::error, std::string(path)), "file",
                          path);
}

// Nothing when either the read or the decoding fails. The read is given the place that names the
// file, the decoder the file's own path.
std::optional<DecodedTexture> read_texture(BundleLoad& load, const std::string& path,
                                           std::string_view location) {
  const auto bytes = read_bundle_file(load.container, path, location, false);
  if (!bytes) return std::nullopt;
  return decode_png_texture(*bytes, path, texture_max_size, load.container.report);
}

// The red byte of every pixel when the index image has the texture's size and is grey
// throughout; otherwise an issue at the image and nothing.
std::optional<std::vector<std::uint8_t>> index_bytes(BundleLoad& load,
                                                     const DecodedTexture& texture,
                                                     const DecodedTexture& image,
                                                     const std::string& path) {
  IssueReport& report = load.container.report;
  if (image.width != texture.width || image.height != texture.height) {
    Issue issue = with_value_detail(with_value_detail(texture_issue(path), "width", texture.width),
                                    "height", texture.height);
    push_issue(report,
               with_value_detail(with_value_detail(std::move(issue), "index_width", image.width),
                                 "index_height", image.height));
    return std::nullopt;
  }
  // Multiplied in 64 bits, so that large sides cannot wrap the count.
  const std::uint64_t pixels = std::uint64_t{image.width} * image.height;
  std::vector<std::uint8_t> indices(pixels);
  for (std::uint64_t i = 0; i < pixels; ++i) {
    // at() checks the last of the pixel's four bytes, which covers the other three, and the
    // pointer then steps back to red.
    const std::uint8_t* rgba = &image.rgba.at(i * 4 + 3) - 3;
    // Alpha is not compared, so a grey pixel of any opacity is accepted.
    if (rgba[0] != rgba[1] || rgba[0] != rgba[2]) {
      // The first pixel that is not grey ends the check. Its place comes from the row order: at
      // width 16, pixel 35 is x 3, y 2.
      push_issue(report, with_value_detail(with_value_detail(texture_issue(path), "x",
                                                             static_cast<double>(i % image.width)),
                                           "y", static_cast<double>(i / image.width)));
      return std::nullopt;
    }
    indices[i] = rgba[0];
  }
  return indices;
}

struct TextureEntry {
  std::string id;
  bool palette = false;
};

// Accepts a plain string such as "cape", which asks for no palette, or an object such as {"id":
// "cape", "palette": true}. Other elements get an issue and no entry.
std::optional<TextureEntry> read_texture_entry(BundleLoad& load, JsonValue element,
                                               const IssueLocation& location) {
  if (const std::optional<std::string_view> id = element.string_value()) {
    return TextureEntry{std::string(*id), false};
  }
  if (element.is_object()) {
    // Unknown keys are checked separately and do not by themselves refuse the entry.
    check_unknown_keys(load.sections, location.file_name, location.pointer, element,
                       {"id", "palette"});
    const std::optional<JsonValue> id = element.find("id");
    const std::optional<JsonValue> palette = element.find("palette");
    const std::optional<std::string_view> id_text = id ? id->string_value() : std::nullopt;
    // A missing palette means false, but one that is not a boolean refuses the whole entry, even
    // with a good id.
    if (id_text && (!palette || palette->is_bool())) {
      return TextureEntry{std::string(*id_text), palette && palette->bool_value() == true};
    }
  }
  push_issue(load.sections, new_issue(IssueCode::texture, Severity::error, path_text(location)));
  return std::nullopt;
}

std::optional<CosmeticTexture> load_manifest_texture(BundleLoad& load, const TextureEntry& entry,
                                                     const std::string& location,
                                                     std::unordered_set<std::string>& tried_ids) {
  const std::optional<std::string> path =
      id_file_path(load.container, "textures", entry.id, "png", location);
  if (!path) return std::nullopt;
  // Textures are found by name, the first of a name first, so a later texture of the same id
  // could never be drawn; reading it again would let a small manifest decode one large image
  // (and check its index image against the palettes) tens of thousands of times over.
  if (!tried_ids.insert(entry.id).second) return std::nullopt;
  // The id is already recorded here, so when this read fails, a later entry with the same id is
  // still skipped.
  std::optional<DecodedTexture> decoded = read_texture(load, *path, location);
  if (!decoded) return std::nullopt;
  CosmeticTexture texture{.name = entry.id,
                          .pixels = {},
                          .indices = std::nullopt,
                          .width = decoded->width,
                          .height = decoded->height};
  if (entry.palette) {
    const std::string index_path = index_image_path(entry.id);
    // A failed index image does not cost the texture: it is still returned, with no indices.
    if (const std::optional<DecodedTexture> image = read_texture(load, index_path, location)) {
      texture.indices = index_bytes(load, *decoded, *image, index_path);
    }
  }
  texture.pixels = std::move(decoded->rgba);
  return texture;
}

void load_legacy_texture(BundleLoad& load, const std::string& file) {
  std::optional<DecodedTexture> decoded = read_texture(load, file, kManifestFileName);
  if (!decoded) return;
  // Each trailing extension is cut, so "cape.png.png" is named "cape".
  std::string_view name = path_base_name(file);
  while (name.ends_with(kPngExtension)) name.remove_suffix(kPngExtension.size());
  load.bundle.textures.push_back(CosmeticTexture{.name = std::string(name),
                                                 .pixels = std::move(decoded->rgba),
                                                 .indices = std::nullopt,
                                                 .width = decoded->width,
                                                 .height = decoded->height});
}

}  // namespace

// The name is put in as given; load_manifest_texture calls this after id_file_path has accepted
// the id.
std::string index_image_path(std::string_view texture_name) {
  return "textures/" + std::string(texture_name) + ".idx.png";
}

void load_textures_section(BundleLoad& load) {
  if (load.legacy != nullptr) {
    if (load.legacy->texture_file) load_legacy_texture(load, *load.legacy->texture_file);
    return;
  }
  const std::optional<JsonValue> textures = load.manifest().find("textures");
  // A manifest without the list is valid and gives no issue.
  if (!textures) return;
  const IssueLocation list_location{std::string(kManifestFileName), "textures"};
  if (!textures->is_array()) {
    push_issue(load.sections,
               new_issue(IssueCode::texture, Severity::error, path_text(list_location)));
    return;
  }
  std::unordered_set<std::string> tried_ids;
  for (std::size_t i = 0; i < textures->size(); ++i) {
    const IssueLocation location = child_location(list_location, i);
    const std::optional<TextureEntry> entry = read_texture_entry(load, textures->at(i), location);
    if (!entry) continue;
    std::optional<CosmeticTexture> texture =
        load_manifest_texture(load, *entry, path_text(location), tried_ids);
    // Skipped entries leave no gap: if entry 1 of three fails, entry 2 becomes the second texture
    // in the bundle.
    if (texture) load.bundle.textures.push_back(std::move(*texture));
  }
}

}  // namespace brisklume
