#pragma once
// What the legacy pet and emote conversions share: reading their JSON files, names and the
// manifest they write.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "container/zip_reader.hpp"
#include "json/json_node.hpp"
#include "json/json_reader.hpp"

namespace brisklume {

inline constexpr std::string_view kLegacyManifestName = "manifest.json";
inline constexpr std::string_view kGeometrySuffix = ".geo.json";
inline constexpr std::string_view kJsonSuffix = ".json";
inline constexpr std::string_view kPngSuffix = ".png";

std::string_view bytes_text(std::span<const std::uint8_t> bytes);

// The file as JSON within the bundle limits; its issues are dropped.
std::optional<JsonDocument> parse_legacy_json(const NamedFile& file);

// The names of the "animations" object of a document, in member order; none when the document
// has no such object.
std::vector<std::string> animation_names(const JsonDocument& document);

// Resource-fork files ("._" base names), which macOS archivers add beside every file.
bool is_resource_fork_name(std::string_view name);

NamedFile text_file(std::string_view name, std::string text);

// The manifest members every converted bundle starts with.
JsonNode legacy_manifest(std::string_view kind, std::string_view id);

}  // namespace brisklume
