#pragma once
// Bundles from before the manifest: a pet (pet.json beside its geometry, textures and
// animations) or an emote (an animation file, perhaps with a settings file and a model). A
// conversion writes the manifest such a bundle would have had and lists the files of the new
// bundle; the loader then reads it like any manifest bundle, with lenient Molang.
//
//   std::optional<LegacyConversion> pet = convert_legacy_pet(loose.files);
//   if (!pet) fail_with_pet_legacy_invalid();
//   LegacySource parts = collect_loose_parts(pet->files);
//   parts.geometry_file = pet->geometry_file;   // the conversion's choices, never re-chosen
//   parts.texture_file = pet->texture_file;
//
// Every file is outside input: JSON is read within the usual limits into a report that is
// thrown away, and the text written comes from the JSON writer, so a name from the bundle can
// never change the structure of a generated document.
//
// This file holds what the pet and the emote conversions share: reading their JSON files, names
// and the manifest they write.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "container/zip_reader.hpp"
#include "json/json_node.hpp"
#include "json/json_reader.hpp"

namespace brisklume {

inline constexpr std::string_view kJsonSuffix = ".json";
inline constexpr std::string_view kPngSuffix = ".png";

std::string_view bytes_text(std::span<const std::uint8_t> bytes);

// The file as JSON within the bundle limits; its issues are dropped.
std::optional<JsonDocument> parse_legacy_json(const NamedFile& file);

// The names of the "animations" object of a document, in member order; none when the document
// has no such object.
std::vector<std::string> animation_names(const JsonDocument& document);

NamedFile text_file(std::string_view name, std::string text);

// The manifest members every converted bundle starts with.
JsonNode legacy_manifest(std::string_view kind, std::string_view id);

struct LegacyConversion {
  std::vector<NamedFile> files;  // "manifest.json" first
  // The geometry and texture the conversion chose, by their names in `files`.
  std::optional<std::string> geometry_file;
  std::optional<std::string> texture_file;
};

// The entries without resource-fork files ("._" base names), sorted by name in byte order: the
// view of a loose bundle that the emote test and conversion work on.
std::vector<const NamedFile*> sorted_without_resource_forks(std::span<const NamedFile> entries);

// Ids made from file names: the first 64 characters, ASCII letters lowered, digits kept, every
// other character "_"; "pet" or "emote" for an empty name.
std::string legacy_pet_id(std::string_view name);
std::string legacy_emote_id(std::string_view name);

// A number written as text in an old bundle: optional sign, digits with an optional fraction and
// exponent, or "inf", "infinity" and "nan" in any case. Nothing for anything else (hex, inner
// spaces); the caller trims the text first.
std::optional<double> parse_legacy_number(std::string_view text);

}  // namespace brisklume
