#pragma once
// The names by which the readers recognise a bundle's files. Opening the container, classifying
// loose files and converting legacy bundles must agree on every one of them, so they are spelt
// here once. Names compare byte for byte; where a reader lower-cases a name first, it says so.
#include <string_view>

namespace brisklume {

// The manifest at the root of a bundle; issues about its members are located in it.
inline constexpr std::string_view kManifestFileName = "manifest.json";
// The settings of a legacy pet.
inline constexpr std::string_view kPetFileName = "pet.json";
// Model files, and the player models among them that an emote animates but never shows.
inline constexpr std::string_view kGeometrySuffix = ".geo.json";
inline constexpr std::string_view kPlayerGeometrySuffix = "player.geo.json";
// The settings file of a legacy emote, and the folder legacy emotes are kept in.
inline constexpr std::string_view kEmoteSettingsSuffix = ".emote.json";
inline constexpr std::string_view kEmotesFolder = "emotes/";
// Animation controller files.
inline constexpr std::string_view kControllerFileSuffix = ".animation_controllers.json";
// The start of a base name of the resource-fork files that macOS archivers add beside every
// file; no reader takes them for bundle parts.
inline constexpr std::string_view kResourceForkPrefix = "._";
// The UTF-8 byte-order mark some editors put before a JSON text.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace brisklume
