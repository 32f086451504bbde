#pragma once
// Bundles for the loader tests: zip archives built in memory from (name, text) pairs, parsed in
// either mode, and the pieces of their manifests and geometry documents.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "asset/cosmetic_parse.hpp"
#include "core/container/test_support.hpp"
#include "core/container/zip_builder.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume::testing {

using BundleFiles = std::vector<std::pair<std::string, std::string>>;

inline std::vector<std::uint8_t> zip_of(const BundleFiles& files) {
  ZipArchiveSpec spec;
  for (const auto& [name, data] : files) spec.entries.push_back({.name = name, .data = data});
  return build_zip(spec);
}

// Every file below tests/data/asset/full/KIND (one complete bundle of that kind, see the README
// there), named by its path inside that folder, in name order.
inline BundleFiles full_bundle_files(const std::string& kind) {
  const std::filesystem::path root =
      std::filesystem::path(BRISKLUME_TEST_DATA_DIR) / "asset" / "full" / kind;
  BundleFiles files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files.push_back({entry.path().lexically_relative(root).generic_string(),
                     std::string(std::istreambuf_iterator<char>(in), {})});
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) ADD_FAILURE() << "no files in " << root;
  return files;
}

// Every capability a manifest can require.
inline const std::vector<std::string> kAllCapabilities = {
    "controllers", "springs",       "effects", "particles", "trails", "sounds", "reactions",
    "palettes",    "custom_colors", "rigs",    "pets",      "roles",  "events"};

inline BundleParseResult parse_bundle(const BundleFiles& files, bool keep_all,
                                      std::vector<std::string> capabilities = kAllCapabilities,
                                      std::uint64_t identity = 7) {
  const std::vector<std::uint8_t> archive = zip_of(files);
  const CosmeticParseOptions options{
      .capabilities = capabilities, .identity = identity, .keep_all = keep_all};
  return parse_cosmetic_asset(std::span<const std::uint8_t>(archive), options);
}

// The manifest container of an archive, opened with room to spare; the archive must outlive it.
inline ManifestContainer open_manifest(const std::vector<std::uint8_t>& archive, bool keep_all) {
  static const std::vector<std::string> kNoCapabilities;
  OpenedContainer opened =
      open_container_bytes(archive, ContainerOptions{
                                        .per_file_limit = std::nullopt,
                                        .download_limit = 1u << 20,
                                        .unpacked_limit = 1u << 20,
                                        .max_entries = 8,
                                        .offered_capabilities = kNoCapabilities,
                                        .keep_all = keep_all,
                                    });
  if (!std::holds_alternative<WithManifest>(opened)) throw std::runtime_error("not a manifest");
  return std::move(std::get<WithManifest>(opened).container);
}

// A manifest of the given kind and id "cape" with more members (a JSON member list, may be
// empty). Pets declare "pets" and "controllers", which every pet with its generated controller
// uses, unless the members say what they require, and walk unless the members give their
// archetype.
inline std::string manifest(std::string_view kind, std::string_view members = "") {
  std::string text = R"({"format":1,"kind":")" + std::string(kind) + R"(","id":"cape")";
  if (kind == "pet" && members.find("\"requires\"") == std::string_view::npos) {
    text += R"(,"requires":["pets","controllers"])";
  }
  if (kind == "pet" && members.find("\"archetype\"") == std::string_view::npos) {
    text += R"(,"archetype":"walking")";
  }
  if (!members.empty()) text += "," + std::string(members);
  return text + "}";
}

// A geometry document of one model with the given bones (a JSON array body).
inline std::string geometry(std::string_view bones, std::string_view identifier = "geometry.cape") {
  return R"({"format_version":"1.12.0","minecraft:geometry":[{"description":{"identifier":")" +
         std::string(identifier) + R"("},"bones":[)" + std::string(bones) + "]}]}";
}

// The bundle of an asset or draft result, or a failure naming the status met.
inline const CosmeticBundle* bundle_of(const BundleParseResult& result) {
  if (const auto* asset = std::get_if<ParsedAsset>(&result)) return asset->bundle.get();
  if (const auto* draft = std::get_if<ParsedDraft>(&result)) return draft->bundle.get();
  ADD_FAILURE() << "no bundle: status " << static_cast<int>(asset_status(result));
  return nullptr;
}

inline const std::vector<Issue>& issues_of(const BundleParseResult& result) {
  static const std::vector<Issue> kNone;
  if (const auto* asset = std::get_if<ParsedAsset>(&result)) return asset->issues.kept;
  if (const auto* draft = std::get_if<ParsedDraft>(&result)) return draft->issues.kept;
  if (const auto* invalid = std::get_if<ParseInvalid>(&result)) return invalid->issues.kept;
  return kNone;
}

}  // namespace brisklume::testing
