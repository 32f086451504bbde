#pragma once
// The one entry of cosmetic parsing: bundle bytes (or files the host hands over one by one) in,
// one of five outcomes out.
//
//   CosmeticParseOptions options{.capabilities = granted, .identity = id, .keep_all = false};
//   BundleParseResult result = parse_cosmetic_asset(bytes, options);
//   switch (asset_status(result)) { ... }   // asset, draft, skipped, invalid, legacy
//
// A bundle with manifest.json goes through the manifest loader (manifest_loader.hpp). A bundle
// the container open skips (a newer format, capabilities the host lacks) comes back with the
// open's skip record; a failed open with its issues. A bundle without manifest is a legacy one:
// an old pet or emote bundle is converted and loaded like a manifest bundle
// (legacy/legacy_files.hpp), anything else comes back as its loose files for the host to keep.
// Nothing fails outside the result; every problem of the bytes is an issue.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "asset/cosmetic_bundle.hpp"
#include "container/container_open.hpp"
#include "container/zip_reader.hpp"
#include "issues/issue_list.hpp"

namespace brisklume {

// Either one byte buffer (normally a zip archive) or named files; both are borrowed.
using BundleInput = std::variant<std::span<const std::uint8_t>, std::span<const NamedFile>>;

struct CosmeticParseOptions {
  std::span<const std::string> capabilities{};  // granted by the host; borrowed
  std::uint64_t identity = 0;                   // stored unchanged in the bundle
  bool keep_all = false;  // keep warnings and infos; a bundle with errors becomes a draft
};

struct ParsedAsset {
  SharedCosmeticBundle bundle;
  IssueList issues;  // no errors among them, kept or left out
};

// Loaded with errors in keep-all mode.
struct ParsedDraft {
  SharedCosmeticBundle bundle;
  IssueList issues;
};

struct ParseSkipped {
  UnsupportedManifest skip;
};

struct ParseInvalid {
  IssueList issues;
};

struct ParseLegacy {
  LooseFiles files;
};

// The alternatives are in the order of the asset status numbers.
using BundleParseResult =
    std::variant<ParsedAsset, ParsedDraft, ParseSkipped, ParseInvalid, ParseLegacy>;

enum class AssetStatus : std::uint8_t {
  asset = 0,
  draft = 1,
  skipped = 2,
  invalid = 3,
  legacy = 4
};

AssetStatus asset_status(const BundleParseResult& result);

BundleParseResult parse_cosmetic_asset(BundleInput input, const CosmeticParseOptions& options);

// The parts of a converted legacy bundle, read by the loader instead of the manifest's keys.
struct LegacySource {
  std::vector<std::string> animation_files;   // sorted
  std::vector<std::string> controller_files;  // in classification order
  std::optional<std::string> geometry_file;
  std::optional<std::string> texture_file;
};

// Classifies the names of a converted bundle's files (contents are not read): every name but
// manifest.json and resource-fork files ("._" base names), in byte order.
LegacySource collect_loose_parts(std::span<const NamedFile> files);

}  // namespace brisklume
