// The services that need no parsed asset: the identity of a bundle's bytes (C only), and which
// of a loose bundle's file names are its geometry, animation, texture, sheet and controller
// files (C and the natives of org.corvinel.brisklume.Renderer, which need no renderer and report
// nothing but their result).
#include <jni.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asset/bundle_identity.hpp"
#include "brisklume/brisklume.h"
#include "common/java_conversions.hpp"
#include "common/text_args.hpp"
#include "common/thread_buffers.hpp"
#include "container/entry_classification.hpp"
#include "util/path_pieces.hpp"
#include "util/saturate.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

namespace {

// Values of the `part` argument of bundle_part; any other value asks for the sheet.
constexpr std::uint32_t kPartGeometry = 0;
constexpr std::uint32_t kPartAnimation = 1;
constexpr std::uint32_t kPartTexture = 2;

// One entry per line, empty lines included and nothing trimmed.
BundleParts classify_name_text(std::string_view text) {
  const std::vector<std::string_view> lines = split_path_pieces(text, "\n");
  const std::vector<std::string> names(lines.begin(), lines.end());
  return classify_bundle_entries(names);
}

std::int32_t part_line(std::string_view text, std::uint32_t part) {
  const BundleParts parts = classify_name_text(text);
  const std::optional<std::size_t> line = part == kPartGeometry    ? parts.geometry_entry
                                          : part == kPartAnimation ? parts.animation_entry
                                          : part == kPartTexture   ? parts.texture_entry
                                                                   : parts.sheet_entry;
  return line ? saturate_cast<std::int32_t>(*line) : -1;
}

std::string java_names(JNIEnv* env, jstring names) {
  const std::optional<std::string> text = java_string_to_utf8(env, names);
  // A String that cannot be read counts as no names; its exception is not the caller's business.
  if (!text && names != nullptr) env->ExceptionClear();
  return text.value_or(std::string());
}

}  // namespace

extern "C" {

BRISKLUME_API std::uint64_t cosmetic_bundle_identity(const std::uint8_t* bundle,
                                                     std::uint32_t bundle_len) noexcept {
  const auto bytes = check_bytes_arg(bundle, bundle_len, "bundle");
  if (!bytes.ok()) {
    store_cosmetic_error(bytes.error());
    return 0;
  }
  return bundle_identity(bytes.value());
}

BRISKLUME_API std::int32_t bundle_part(const std::uint8_t* names, std::uint32_t names_len,
                                       std::uint32_t part) noexcept {
  return part_line(utf8_text(names, names_len).value_or(std::string_view()), part);
}

BRISKLUME_API std::int32_t bundle_controllers(const std::uint8_t* names, std::uint32_t names_len,
                                              std::int32_t* out,
                                              std::uint32_t out_capacity) noexcept {
  const BundleParts parts =
      classify_name_text(utf8_text(names, names_len).value_or(std::string_view()));
  const std::vector<std::size_t>& lines = parts.controller_entries;
  if (out != nullptr) {
    const std::size_t written = std::min<std::size_t>(lines.size(), out_capacity);
    for (std::size_t i = 0; i < written; ++i) out[i] = saturate_cast<std::int32_t>(lines[i]);
  }
  return saturate_cast<std::int32_t>(lines.size());
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nBundlePart(JNIEnv* env, jclass,
                                                                        jstring names,
                                                                        jint part) noexcept {
  return part_line(java_names(env, names), static_cast<std::uint32_t>(part));
}

// Null when the array cannot be made; the virtual machine's exception then stays pending.
JNIEXPORT jintArray JNICALL Java_org_corvinel_brisklume_Renderer_nBundleControllers(
    JNIEnv* env, jclass, jstring names) noexcept {
  const BundleParts parts = classify_name_text(java_names(env, names));
  const std::vector<std::size_t>& lines = parts.controller_entries;
  if (lines.size() > static_cast<std::size_t>(std::numeric_limits<jsize>::max())) return nullptr;
  std::vector<jint> ints;
  ints.reserve(lines.size());
  for (const std::size_t line : lines) ints.push_back(saturate_cast<jint>(line));
  jintArray array = env->NewIntArray(static_cast<jsize>(ints.size()));
  if (array == nullptr) return nullptr;
  if (!ints.empty()) env->SetIntArrayRegion(array, 0, static_cast<jsize>(ints.size()), ints.data());
  return array;
}

}  // extern "C"
