#pragma once
// What a host keeps of one bundle parse: the status, the issues, why the bundle was skipped or
// which loose files a legacy bundle held, and the loaded bundle itself. The record never changes
// after it is made, so any number of threads may read it; only its reference count moves.
//
//   CosmeticAsset* asset = new_cosmetic_asset(parse_cosmetic_asset(bytes, options));
//   if (asset->bundle) { ... read asset->bundle->textures ... }
//   release_cosmetic_asset(asset);   // the last release frees the record
//
// The count lives inside the record so that a handle handed to a host is one plain pointer. A
// renderer that installs the bundle holds the bundle's own shared reference, not the record's.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asset/cosmetic_bundle.hpp"
#include "asset/cosmetic_parse.hpp"
#include "container/container_open.hpp"
#include "issues/issue_list.hpp"

namespace brisklume {

// The manifest's format number, or the capabilities it requires that the host did not offer.
using SkipReason = UnsupportedReason;

struct CosmeticAsset {
  IssueList issues;                       // empty for skipped and legacy
  std::vector<std::string> legacy_files;  // names of a legacy bundle's loose files
  std::optional<SkipReason> skip_reason;  // skipped only
  SharedCosmeticBundle bundle;            // asset and draft only
  AssetStatus status = AssetStatus::invalid;
  mutable std::atomic<std::uint32_t> references{1};
};

// A new record holding one reference. Legacy bundles keep their file names, not the contents.
CosmeticAsset* new_cosmetic_asset(BundleParseResult&& result);

void retain_cosmetic_asset(const CosmeticAsset& asset);

// Drops one reference; the last frees the record (its bundle lives on wherever else it is held).
// Null does nothing.
void release_cosmetic_asset(const CosmeticAsset* asset);

// "asset", "draft", "skipped", "invalid" or "legacy"; a value outside the five reads "invalid".
std::string_view asset_status_name(AssetStatus status);

}  // namespace brisklume
