#pragma once
// A nameplate load context over a bundle holding only its manifest, made by hand for the format
// readers, in either report mode. Shared by the tests and the fuzz target: no GoogleTest here.
//
//   NameplateContextFixture fixture(/*keep_all=*/true, {"speed", "hue"});
//   compile_param_expr(fixture.context, "q.frame", ProgramKind::number_expr, location);
//   NameplateContextFixture sprites(false, {}, {{"sprites/star.json", R"({"rows":["."]})"}});
//   add_palette_slot(sprites.context, "primary", 16);
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "../../container/zip_builder.hpp"  // relative: the fuzz targets include it too
#include "container/container_open.hpp"
#include "json/json_reader.hpp"
#include "nameplate/format/load_context.hpp"
#include "nameplate/format/member_list.hpp"

namespace brisklume::testing {

inline ManifestContainer open_nameplate_manifest(const std::vector<std::uint8_t>& archive,
                                                 bool keep_all) {
  static const std::vector<std::string> kOffered = {"nameplate"};
  OpenedContainer opened = open_container_bytes(archive, ContainerOptions{
                                                             .per_file_limit = std::nullopt,
                                                             .download_limit = 1u << 20,
                                                             .unpacked_limit = 1u << 20,
                                                             .max_entries = 16,
                                                             .offered_capabilities = kOffered,
                                                             .keep_all = keep_all,
                                                         });
  if (!std::holds_alternative<WithManifest>(opened)) throw std::runtime_error("not a manifest");
  return std::move(std::get<WithManifest>(opened).container);
}

// The context refers to the container: the fixture stays where it was made.
struct NameplateContextFixture {
  // `files` are (name, contents) of further bundle entries.
  NameplateContextFixture(bool keep_all, const std::vector<std::string>& param_names = {},
                          const std::vector<std::pair<std::string, std::string>>& files = {})
      : archive(build_zip(bundle_spec(files))),
        container(open_nameplate_manifest(archive, keep_all)),
        context(new_nameplate_context(container)) {
    for (const std::string& name : param_names) context.params.push_back({name, 0.0, 0.0, 1.0});
  }
  NameplateContextFixture(const NameplateContextFixture&) = delete;
  NameplateContextFixture& operator=(const NameplateContextFixture&) = delete;

  static ZipArchiveSpec bundle_spec(const std::vector<std::pair<std::string, std::string>>& files) {
    ZipArchiveSpec spec{.entries = {{.name = "manifest.json",
                                     .data = R"({"format":1,"kind":"nameplate","id":"plate"})"}}};
    for (const auto& [name, data] : files) spec.entries.push_back({.name = name, .data = data});
    return spec;
  }

  std::vector<std::uint8_t> archive;
  ManifestContainer container;
  NameplateLoadContext context;
};

// The document of a JSON text that a test writes; text that is no JSON throws.
inline JsonDocument parse_document(const std::string& text) {
  JsonParseResult parsed = parse_json(text);
  if (!parsed.document) throw std::runtime_error("not JSON: " + text);
  return std::move(*parsed.document);
}

// The members of a test's object below `at`: with their locations, as an object of its own, or
// without, as the bundle's members that a variant's empty override takes over.
inline MemberList test_members(const JsonDocument& document, const IssueLocation& at,
                               bool located) {
  if (located) return collect_members(document.root(), at);
  static const JsonDocument kNoOverride = parse_document("{}");
  return merge_members(document.root(), kNoOverride.root(), at);
}

// Appends a palette slot as palettes.json would give it: `tones` tones, all opaque black.
inline void add_palette_slot(NameplateLoadContext& context, const std::string& id,
                             std::uint8_t tones) {
  PaletteSet& palettes = context.reader.palettes;
  palettes.slots.push_back(
      PaletteSlot{.id = id, .name = id, .tones = std::vector<std::uint32_t>(tones, 0xFF000000u)});
  palettes.tone_counts.push_back(tones);
}

}  // namespace brisklume::testing
