/*
 * Turns a parse result into a reference-counted record and ends its life. A visitor with one
 * overload per outcome moves the payload out of the result, leaving the fields that the outcome
 * lacks at their defaults. The count starts at one, and the release that takes it to zero deletes
 * the record.
 */
#include "asset/cosmetic_asset.hpp"

#include <array>
#include <memory>
#include <utility>
#include <variant>

namespace brisklume {
namespace {

struct RecordFiller {
  CosmeticAsset& record;

  void operator()(ParsedAsset& parsed) const {
    record.bundle = std::move(parsed.bundle);
    record.issues = std::move(parsed.issues);
  }
  void operator()(ParsedDraft& parsed) const {
    record.bundle = std::move(parsed.bundle);
    record.issues = std::move(parsed.issues);
  }
  void operator()(ParseSkipped& parsed) const {
    record.skip_reason = std::move(parsed.skip.reason);
  }
  void operator()(ParseInvalid& parsed) const { record.issues = std::move(parsed.issues); }
  // The contents are dropped here: a host that wants the loose files has its own bytes.
  void operator()(ParseLegacy& parsed) const {
    record.legacy_files.reserve(parsed.files.files.size());
    for (NamedFile& file : parsed.files.files) record.legacy_files.push_back(std::move(file.name));
  }
};

// Indexed by the numeric value of AssetStatus, so the order has to follow that enum.
constexpr std::array<std::string_view, 5> kStatusNames = {"asset", "draft", "skipped", "invalid",
                                                          "legacy"};

}  // namespace

CosmeticAsset* new_cosmetic_asset(BundleParseResult&& result) {
  auto record = std::make_unique<CosmeticAsset>();
  // Read before the visit, which moves the contents out of the result.
  record->status = asset_status(result);
  std::visit(RecordFiller{*record}, result);
  return record.release();
}

void retain_cosmetic_asset(const CosmeticAsset& asset) {
  // Relaxed is enough, as the caller already holds a reference that keeps the record alive.
  asset.references.fetch_add(1, std::memory_order_relaxed);
}

void release_cosmetic_asset(const CosmeticAsset* asset) {
  if (asset == nullptr) return;
  // acq_rel: every reader's use of the record happens before the delete of the last release.
  if (asset->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete asset;
}

std::string_view asset_status_name(AssetStatus status) {
  const auto index = static_cast<std::size_t>(status);
  return index < kStatusNames.size() ? kStatusNames[index] : "invalid";
}

}  // namespace brisklume
