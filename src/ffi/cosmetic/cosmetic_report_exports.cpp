// The JSON reports of a cosmetic asset (description, analysis, issues) and the constants report:
// the C functions, which leave the text in the thread's cosmetic text, and the natives of
// org.corvinel.brisklume.CosmeticAsset, which return it as a String.
#include <jni.h>

#include <cstdint>
#include <string>

#include "brisklume/brisklume.h"
#include "common/java_conversions.hpp"
#include "common/thread_buffers.hpp"
#include "cosmetic_asset_handle.hpp"
#include "cosmetic_reports.hpp"
#include "reports/cosmetic_constants_json.hpp"
#include "reports/cosmetic_issues_json.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

extern "C" {

BRISKLUME_API std::int32_t cosmetic_asset_meta_json(const BrisklumeCosmeticAsset* asset) noexcept {
  return store_cosmetic_text(cosmetic_meta_json(*asset_of(asset)));
}

BRISKLUME_API std::int32_t cosmetic_asset_analyze_json(
    const BrisklumeCosmeticAsset* asset) noexcept {
  return store_cosmetic_text(cosmetic_analysis_json(*asset_of(asset)));
}

BRISKLUME_API std::int32_t cosmetic_asset_issues_json(
    const BrisklumeCosmeticAsset* asset) noexcept {
  return store_cosmetic_text(write_cosmetic_issues_json(*asset_of(asset)));
}

BRISKLUME_API std::int32_t cosmetic_constants_json() noexcept {
  return store_cosmetic_text(write_cosmetic_constants_json());
}

JNIEXPORT jstring JNICALL
Java_org_corvinel_brisklume_CosmeticAsset_nMetaJson(JNIEnv* env, jclass, jlong handle) noexcept {
  return string_result_to_java(env, cosmetic_meta_json(asset_of_java(handle)));
}

JNIEXPORT jstring JNICALL
Java_org_corvinel_brisklume_CosmeticAsset_nAnalyzeJson(JNIEnv* env, jclass, jlong handle) noexcept {
  return string_result_to_java(env, cosmetic_analysis_json(asset_of_java(handle)));
}

JNIEXPORT jstring JNICALL
Java_org_corvinel_brisklume_CosmeticAsset_nIssuesJson(JNIEnv* env, jclass, jlong handle) noexcept {
  return string_result_to_java(env, write_cosmetic_issues_json(asset_of_java(handle)));
}

}  // extern "C"
