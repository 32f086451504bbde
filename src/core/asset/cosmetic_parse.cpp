#include "asset/cosmetic_parse.hpp"

#include <algorithm>
#include <utility>

#include "asset/manifest_loader.hpp"
#include "container/manifest_container.hpp"
#include "util/path_pieces.hpp"

namespace brisklume {
namespace {

// Resource-fork files that some archivers add beside every file.
constexpr std::string_view kResourceForkPrefix = "._";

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

bool is_resource_fork(std::string_view name) {
  return path_base_name(name).starts_with(kResourceForkPrefix);
}

}  // namespace

AssetStatus asset_status(const BundleParseResult& result) {
  return static_cast<AssetStatus>(result.index());
}

BundleParseResult parse_cosmetic_asset(BundleInput input, const CosmeticParseOptions& options) {
  OpenedContainer opened = open_input(input, first_open_options(options));
  if (auto* bundle = std::get_if<WithManifest>(&opened)) {
    return load_manifest_asset(std::move(bundle->container), nullptr, options.identity);
  }
  if (auto* skipped = std::get_if<UnsupportedManifest>(&opened)) {
    return ParseSkipped{std::move(*skipped)};
  }
  if (auto* failed = std::get_if<OpenFailed>(&opened))
    return ParseInvalid{std::move(failed->issues)};
  // Legacy pet and emote bundles are converted by later work; until then every bundle without
  // manifest comes back as its loose files.
  return ParseLegacy{std::move(std::get<LooseFiles>(opened))};
}

LegacySource collect_loose_parts(std::span<const NamedFile> files) {
  std::vector<std::string> names;
  for (const NamedFile& file : files) {
    if (file.name != kManifestFileName && !is_resource_fork(file.name)) names.push_back(file.name);
  }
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
