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
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "container/zip_reader.hpp"

namespace brisklume {

struct LegacyConversion {
  std::vector<NamedFile> files;  // "manifest.json" first
  // The geometry and texture the conversion chose, by their names in `files`.
  std::optional<std::string> geometry_file;
  std::optional<std::string> texture_file;
};

// The files of a bundle holding "pet.json", or nothing when the bundle is not a usable pet.
std::optional<LegacyConversion> convert_legacy_pet(std::span<const NamedFile> entries);

// The entries without resource-fork files ("._" base names), sorted by name in byte order: the
// view of a loose bundle that the emote test and conversion work on.
std::vector<const NamedFile*> sorted_without_resource_forks(std::span<const NamedFile> entries);

// The files of an emote bundle from the list above, or nothing when no animation file is found.
std::optional<LegacyConversion> convert_legacy_emote(std::span<const NamedFile* const> sorted);

// Among the animation names that hold the geometry stem as a middle segment ("pet.<stem>.walk")
// or, when none does, among all of them: the name equal to `wanted`, else the one name ending
// with "." and `wanted`; nothing when none or several do.
std::optional<std::string> resolve_pet_animation(std::span<const std::string> names,
                                                 std::string_view wanted,
                                                 std::string_view geometry_stem);

// Ids made from file names: the first 64 characters, ASCII letters lowered, digits kept, every
// other character "_"; "pet" or "emote" for an empty name.
std::string legacy_pet_id(std::string_view name);
std::string legacy_emote_id(std::string_view name);

// A number written as text in an old bundle: optional sign, digits with an optional fraction and
// exponent, or "inf", "infinity" and "nan" in any case. Nothing for anything else (hex, inner
// spaces); the caller trims the text first.
std::optional<double> parse_legacy_number(std::string_view text);

}  // namespace brisklume
