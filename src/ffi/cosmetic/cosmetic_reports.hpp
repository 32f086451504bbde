#pragma once
// The JSON reports of a CosmeticAsset as the C functions and the Java natives return them: the
// text, or the error that stands in its place.
//
//   FfiResult<std::string> text = cosmetic_analysis_json(asset);
//   // C: store_cosmetic_text(std::move(text)); Java: string_result_to_java(env, text)
#include <string>

#include "asset/cosmetic_asset.hpp"
#include "common/ffi_error.hpp"

namespace brisklume::ffi {

inline constexpr const char* kAnalysisFailure = "the core failed analysing this bundle";

// The description; "the bundle did not load: it is {status}" without a bundle.
FfiResult<std::string> cosmetic_meta_json(const CosmeticAsset& asset);

// The analysis written inside the fault guard; a caught fault gives `failure`.
FfiResult<std::string> try_cosmetic_analysis_json(const char* failure,
                                                  const CosmeticBundle& bundle);

// The analysis of the asset's bundle; the missing bundle's error without one.
FfiResult<std::string> cosmetic_analysis_json(const CosmeticAsset& asset);

}  // namespace brisklume::ffi
