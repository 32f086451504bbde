/*
 * Opens a bundle input and turns the outcome into a parse result, opening a second time when an
 * old pet or emote bundle has to be converted first. The first open decides the path: a manifest
 * goes straight to the loader, a skip or a failure is wrapped as it is, and loose files go to the
 * legacy branch. There a conversion yields new files that are opened under the same limits and
 * passed to the loader with a LegacySource naming their parts. The original loose files stay
 * intact until the legacy branch has decided, because several of its paths hand them back.
 */
#include "asset/cosmetic_parse.hpp"

#include <algorithm>
#include <utility>

#include "asset/legacy/legacy_emote.hpp"
#include "asset/legacy/legacy_files.hpp"
#include "asset/legacy/legacy_pet.hpp"
#include "asset/manifest_loader.hpp"
#include "container/bundle_names.hpp"
#include "container/entry_classification.hpp"
#include "container/manifest_container.hpp"
#include "util/path_pieces.hpp"

namespace brisklume {
namespace {

// The capabilities stay borrowed from the caller's options. The result serves both opens, so
// converted files meet the same download, unpacked and entry limits as the input.
ContainerOptions first_open_options(const CosmeticParseOptions& options) {
  return ContainerOptions{
      .per_file_limit = std::nullopt,
      .download_limit = item_download_bytes,
      .unpacked_limit = item_unpacked_bytes,
      .max_entries = item_entries,
      .offered_capabilities = options.capabilities,
      .keep_all = options.keep_all,
  };
}

OpenedContainer open_input(BundleInput input, const ContainerOptions& options) {
  if (const auto* bytes = std::get_if<std::span<const std::uint8_t>>(&input)) {
    return open_container_bytes(*bytes, options);
  }
  return open_named_files(std::get<std::span<const NamedFile>>(input), options);
}

ParseInvalid pet_failure() {
  IssueList issues;
  issues.add(with_name_detail(
      new_issue(IssueCode::pet_legacy_invalid, Severity::error, std::string(kPetFileName)), "file",
      kPetFileName));
  return ParseInvalid{std::move(issues)};
}

// Whether a bundle without pet.json at its root reads as an emote: one with emote files, or one
// whose only models (if any) are player models, which an emote animates.
bool looks_like_emote(std::span<const NamedFile* const> sorted) {
  // An empty list keeps these starting values and so reads as an emote. One geometry file without
  // the player suffix turns the second flag off for good, and then an emote file is needed to
  // pass.
  bool emote_files = false;
  bool only_player_models = true;
  for (const NamedFile* entry : sorted) {
    const std::string& name = entry->name;
    emote_files |= name.ends_with(kEmoteSettingsSuffix) || name.starts_with(kEmotesFolder);
    if (name.ends_with(kGeometrySuffix) && !name.ends_with(kPlayerGeometrySuffix)) {
      only_player_models = false;
    }
  }
  return emote_files || only_player_models;
}

enum class LegacyKind : std::uint8_t { pet, emote };

// Opens and loads a converted bundle. The loader reads the geometry and texture the conversion
// chose, not the ones the file names would classify.
BundleParseResult load_converted(LegacyConversion conversion, LegacyKind kind, LooseFiles& first,
                                 const ContainerOptions& options, std::uint64_t identity) {
  // The parts are collected first and the conversion's choices written over them, so the order
  // matters. The conversion is held by value, which keeps its files alive while the open and the
  // loader work on them.
  LegacySource source = collect_loose_parts(conversion.files);
  source.geometry_file = std::move(conversion.geometry_file);
  source.texture_file = std::move(conversion.texture_file);
  OpenedContainer opened = open_named_files(conversion.files, options);
  if (auto* bundle = std::get_if<WithManifest>(&opened)) {
    return load_manifest_asset(std::move(bundle->container), &source, identity);
  }
  if (auto* skipped = std::get_if<UnsupportedManifest>(&opened)) {
    return ParseSkipped{std::move(*skipped)};
  }
  if (auto* failed = std::get_if<OpenFailed>(&opened)) {
    return ParseInvalid{std::move(failed->issues)};
  }
  // Reached when the converted files opened without a manifest. A pet is then an error, while an
  // emote falls back to the original files, which is why they come in by reference and are moved
  // from here alone.
  if (kind == LegacyKind::pet) return pet_failure();
  return ParseLegacy{std::move(first)};
}

BundleParseResult parse_loose_files(LooseFiles loose, const ContainerOptions& options,
                                    std::uint64_t identity) {
  const bool has_pet = std::any_of(loose.files.begin(), loose.files.end(),
                                   [](const NamedFile& file) { return file.name == kPetFileName; });
  if (has_pet) {
    std::optional<LegacyConversion> pet = convert_legacy_pet(loose.files);
    // A pet.json at the root commits the bundle to being a pet: a failed conversion is invalid and
    // does not fall back to legacy or to the emote check.
    if (!pet) return pet_failure();
    return load_converted(std::move(*pet), LegacyKind::pet, loose, options, identity);
  }
  // These pointers refer into loose.files, so loose may not be moved or changed before the emote
  // conversion has read them.
  const std::vector<const NamedFile*> sorted = sorted_without_resource_forks(loose.files);
  const bool nested_pet = std::any_of(sorted.begin(), sorted.end(), [](const NamedFile* file) {
    return path_base_name(file->name) == kPetFileName;
  });
  // A root pet.json has already been handled, so a match here sits in a folder, such as
  // "a/pet.json". Such a bundle is returned as loose files even if it also holds emote files.
  if (nested_pet || !looks_like_emote(sorted)) return ParseLegacy{std::move(loose)};
  std::optional<LegacyConversion> emote = convert_legacy_emote(sorted);
  if (!emote) return ParseLegacy{std::move(loose)};
  return load_converted(std::move(*emote), LegacyKind::emote, loose, options, identity);
}

}  // namespace

AssetStatus asset_status(const BundleParseResult& result) {
  // The variant index is the status number, so ParseInvalid at index 3 gives AssetStatus::invalid.
  // Reordering either list alone would mislabel results without a compile error.
  return static_cast<AssetStatus>(result.index());
}

BundleParseResult parse_cosmetic_asset(BundleInput input, const CosmeticParseOptions& options) {
  const ContainerOptions open_options = first_open_options(options);
  OpenedContainer opened = open_input(input, open_options);
  if (auto* bundle = std::get_if<WithManifest>(&opened)) {
    return load_manifest_asset(std::move(bundle->container), nullptr, options.identity);
  }
  if (auto* skipped = std::get_if<UnsupportedManifest>(&opened)) {
    return ParseSkipped{std::move(*skipped)};
  }
  if (auto* failed = std::get_if<OpenFailed>(&opened))
    return ParseInvalid{std::move(failed->issues)};
  return parse_loose_files(std::move(std::get<LooseFiles>(opened)), open_options, options.identity);
}

LegacySource collect_loose_parts(std::span<const NamedFile> files) {
  std::vector<std::string> names;
  for (const NamedFile& file : files) {
    if (file.name != kManifestFileName && !is_resource_fork_name(file.name))
      names.push_back(file.name);
  }
  // Sorting has to come before classification: the indices in parts point into this vector, and
  // the animation cursor walks it too. It must stay unchanged until the last lookup below.
  std::sort(names.begin(), names.end());
  const BundleParts parts = classify_bundle_entries(names);
  LegacySource source;
  AnimationFileCursor cursor{.names = names};
  while (std::optional<std::string> name = next_animation_file_name(cursor)) {
    source.animation_files.push_back(std::move(*name));
  }
  for (const std::size_t index : parts.controller_entries) {
    source.controller_files.push_back(names.at(index));
  }
  if (parts.geometry_entry) source.geometry_file = names.at(*parts.geometry_entry);
  if (parts.texture_entry) source.texture_file = names.at(*parts.texture_entry);
  return source;
}

}  // namespace brisklume
