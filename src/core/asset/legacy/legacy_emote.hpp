#pragma once
// The conversion of a legacy emote: the first animation file, its settings file with the emote
// rules, and a model with its texture when the emote lives in a folder of its own name.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "asset/legacy/legacy_files.hpp"
#include "container/zip_reader.hpp"

namespace brisklume {

// The files of an emote bundle from sorted_without_resource_forks, or nothing when no animation
// file is found.
std::optional<LegacyConversion> convert_legacy_emote(std::span<const NamedFile* const> sorted);

}  // namespace brisklume
