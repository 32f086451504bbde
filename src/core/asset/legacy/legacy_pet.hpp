#pragma once
// The conversion of a legacy pet: pet.json with its settings, the geometry and texture picked
// by name, the bundle's own controller or one generated for the archetype, and the manifest.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "asset/legacy/legacy_files.hpp"
#include "container/zip_reader.hpp"

namespace brisklume {

// The files of a bundle holding "pet.json", or nothing when the bundle is not a usable pet.
std::optional<LegacyConversion> convert_legacy_pet(std::span<const NamedFile> entries);

// Among the animation names that hold the geometry stem as a middle segment ("pet.<stem>.walk")
// or, when none does, among all of them: the name equal to `wanted`, else the one name ending
// with "." and `wanted`; nothing when none or several do.
std::optional<std::string> resolve_pet_animation(std::span<const std::string> names,
                                                 std::string_view wanted,
                                                 std::string_view geometry_stem);

}  // namespace brisklume
