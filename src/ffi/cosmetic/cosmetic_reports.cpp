/*
 * Turns the bundle of a cosmetic asset into its JSON texts. Both functions that take an asset ask
 * loaded_bundle first and hand its error on unchanged; the analysis then runs inside guarded,
 * where a caught fault becomes the fixed text the caller chose.
 */
#include "cosmetic_reports.hpp"

#include "common/guard.hpp"
#include "cosmetic_asset_handle.hpp"
#include "reports/bundle_meta_json.hpp"
#include "reports/cosmetic_analysis_json.hpp"

namespace brisklume::ffi {

FfiResult<std::string> cosmetic_meta_json(const CosmeticAsset& asset) {
  const auto bundle = loaded_bundle(asset);
  if (!bundle.ok()) return bundle.error();
  return write_bundle_meta_json(*bundle.value());
}

FfiResult<std::string> try_cosmetic_analysis_json(const char* failure,
                                                  const CosmeticBundle& bundle) {
  return guarded(failure, [&bundle] { return write_cosmetic_analysis_json(bundle); });
}

FfiResult<std::string> cosmetic_analysis_json(const CosmeticAsset& asset) {
  const auto bundle = loaded_bundle(asset);
  if (!bundle.ok()) return bundle.error();
  return try_cosmetic_analysis_json(kAnalysisFailure, *bundle.value());
}

}  // namespace brisklume::ffi
