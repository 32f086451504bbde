// Parsing a cosmetic bundle into an asset and reading its textures, sounds and effect textures:
// the C functions and the natives of org.corvinel.brisklume.CosmeticAsset. Both forms run the
// work of cosmetic_asset_handle.hpp; C leaves a failure in the thread's cosmetic error, Java
// throws it.
#include <jni.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "asset/texture_resolution.hpp"
#include "brisklume/brisklume.h"
#include "common/copy_bytes_out.hpp"
#include "common/java_conversions.hpp"
#include "common/java_handle.hpp"
#include "common/text_args.hpp"
#include "common/thread_buffers.hpp"
#include "cosmetic_asset_handle.hpp"
#include "util/saturate.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

namespace {

// A length or count as a C status word, or the stored failure.
template <class Count>
std::int32_t c_status(const FfiResult<Count>& result) {
  if (!result.ok()) return store_cosmetic_error(result.error());
  // A count above 2147483647 is reported as that number. A plain cast could turn it negative, and
  // the host reads a negative status as a failure.
  return saturate_cast<std::int32_t>(result.value());
}

// The Java twin of c_status. On failure the exception carries the message, and the number returned
// next to it is only what throw_failure supplies.
template <class Count>
jint java_status(JNIEnv* env, const FfiResult<Count>& result) {
  if (!result.ok()) return throw_failure(env, result.error());
  return saturate_cast<jint>(result.value());
}

// What an info call returns: the size of the texture resolved to RGBA, and the stored bytes of
// an effect image.
std::uint64_t info_bytes(const CosmeticTexture& texture) {
  return resolved_texture_size(texture);
}
// This is the same number of bytes that the effect texture copy calls write, so a host can size
// its buffer from the info call.
std::uint64_t info_bytes(const EffectTexture& texture) {
  return texture.pixels->size();
}

// Serves both kinds of texture: the Texture type picks the matching texture_info_words and
// info_bytes. info_out carries no capacity, so it must have room for three words; null skips them
// and only the size is returned. On a failure info_out is left untouched.
template <class Texture>
std::int32_t c_texture_info(const FfiResult<const Texture*>& texture, std::uint32_t* info_out) {
  if (!texture.ok()) return store_cosmetic_error(texture.error());
  if (info_out != nullptr) {
    const std::array<std::uint32_t, 3> words = texture_info_words(*texture.value());
    for (std::size_t i = 0; i < words.size(); ++i) info_out[i] = words[i];
  }
  return saturate_cast<std::int32_t>(info_bytes(*texture.value()));
}

template <class Texture>
jint java_texture_info(JNIEnv* env, const FfiResult<const Texture*>& texture, jintArray info) {
  if (!texture.ok()) return throw_failure(env, texture.error());
  const std::array<std::uint32_t, 3> words = texture_info_words(*texture.value());
  std::array<std::int32_t, 3> ints{};
  // The bits are kept rather than clamped, so a word above 2147483647 reaches Java as a negative
  // int.
  for (std::size_t i = 0; i < words.size(); ++i) ints[i] = static_cast<std::int32_t>(words[i]);
  // The words are written before the size is returned, and a failed write becomes a thrown failure
  // in place of the size.
  const auto written = write_java_ints(env, info, ints.data(), ints.size(), "info");
  if (!written.ok()) return throw_failure(env, written.error());
  return saturate_cast<jint>(info_bytes(*texture.value()));
}

}  // namespace

extern "C" {

// Returns null with the error stored when an argument or the parse fails. A non-null handle does
// not yet mean that the bundle loaded: the record may hold only a status and its issues, so the
// host asks cosmetic_asset_status. The host owns the reference it gets and ends it with
// cosmetic_asset_free.
BRISKLUME_API BrisklumeCosmeticAsset* cosmetic_parse(const std::uint8_t* bundle,
                                                     std::uint32_t bundle_len, std::uint32_t mode,
                                                     const std::uint8_t* capabilities,
                                                     std::uint32_t capabilities_len,
                                                     std::uint64_t identity) noexcept {
  std::optional<std::vector<std::string>> names;
  // Only null with length 0 means that no list was given, which selects the known capabilities. A
  // non-null pointer with length 0 goes through the check, and an empty text that passes it gives
  // an empty list. The capabilities are checked before the bundle, so when both are bad the stored
  // error is about the capabilities.
  if (capabilities != nullptr || capabilities_len != 0) {
    const auto text =
        check_utf8_arg(capabilities, capabilities_len, "capabilities", "capabilities are");
    if (!text.ok()) {
      store_cosmetic_error(text.error());
      return nullptr;
    }
    names = split_capability_text(text.value());
  }
  const auto bytes = check_bytes_arg(bundle, bundle_len, "bundle");
  if (!bytes.ok()) {
    store_cosmetic_error(bytes.error());
    return nullptr;
  }
  const auto parsed = parse_cosmetic_bundle(bytes.value(), mode, names, identity);
  if (!parsed.ok()) {
    store_cosmetic_error(parsed.error());
    return nullptr;
  }
  return handle_of(parsed.value());
}

// Works on every live handle, including one whose bundle did not load, where the counts and
// lookups fail. The handle is dereferenced unchecked, so it must not be null.
BRISKLUME_API std::uint32_t cosmetic_asset_status(const BrisklumeCosmeticAsset* asset) noexcept {
  return static_cast<std::uint32_t>(asset_of(asset)->status);
}

// Gives up the reference that cosmetic_parse handed out, so the host must not use the handle
// afterwards.
BRISKLUME_API void cosmetic_asset_free(BrisklumeCosmeticAsset* asset) noexcept {
  release_cosmetic_asset(asset_of(asset));
}

// A result of 0 means a loaded bundle without textures. A bundle that did not load gives -1 and a
// stored error instead.
BRISKLUME_API std::int32_t cosmetic_texture_count(const BrisklumeCosmeticAsset* asset) noexcept {
  return c_status(texture_count(*asset_of(asset)));
}

// The unsigned index is widened without a sign, so 4294967295 on a bundle of 2 textures is
// reported as "no texture 4294967295, the bundle has 2".
BRISKLUME_API std::int32_t cosmetic_texture_info(const BrisklumeCosmeticAsset* asset,
                                                 std::uint32_t index,
                                                 std::uint32_t* info_out) noexcept {
  return c_texture_info(texture_at(*asset_of(asset), index), info_out);
}

BRISKLUME_API std::int32_t cosmetic_sound_count(const BrisklumeCosmeticAsset* asset) noexcept {
  return c_status(sound_count(*asset_of(asset)));
}

BRISKLUME_API std::int32_t cosmetic_sound(const BrisklumeCosmeticAsset* asset, std::uint32_t index,
                                          std::uint8_t* out, std::uint32_t out_capacity) noexcept {
  // The span points into the asset's own bytes, so the handle has to stay alive until the copy
  // below is done.
  const auto sound = sound_at(*asset_of(asset), index);
  if (!sound.ok()) return store_cosmetic_error(sound.error());
  return copy_bytes_out(sound.value(), "out", out, out_capacity);
}

BRISKLUME_API std::int32_t cosmetic_effect_texture_count(
    const BrisklumeCosmeticAsset* asset) noexcept {
  return c_status(effect_texture_count(*asset_of(asset)));
}

BRISKLUME_API std::int32_t cosmetic_effect_texture_info(const BrisklumeCosmeticAsset* asset,
                                                        std::uint32_t index,
                                                        std::uint32_t* info_out) noexcept {
  return c_texture_info(effect_texture_at(*asset_of(asset), index), info_out);
}

// Copies the pixel bytes as the asset stores them, with no resolving step.
// cosmetic_effect_texture_info returns the length to expect.
BRISKLUME_API std::int32_t cosmetic_effect_texture(const BrisklumeCosmeticAsset* asset,
                                                   std::uint32_t index, std::uint8_t* rgba_out,
                                                   std::uint32_t rgba_capacity) noexcept {
  const auto texture = effect_texture_at(*asset_of(asset), index);
  if (!texture.ok()) return store_cosmetic_error(texture.error());
  return copy_bytes_out(*texture.value()->pixels, "rgba_out", rgba_out, rgba_capacity);
}

// A String that cannot be read counts as no capabilities given, like a null one.
JNIEXPORT jlong JNICALL
Java_org_corvinel_brisklume_CosmeticAsset_nParse(JNIEnv* env, jclass, jbyteArray bundle, jint mode,
                                                 jlong identity, jstring capabilities) noexcept {
  // The bundle is read before the capabilities here, the reverse of cosmetic_parse. Each failure
  // returns 0 with a Java exception thrown, so 0 is never a usable handle.
  const auto bytes = read_java_bytes(env, bundle, "could not read the bundle bytes");
  if (!bytes.ok()) {
    throw_into_java(env, bytes.error());
    return 0;
  }
  std::optional<std::vector<std::string>> names;
  if (capabilities != nullptr) {
    if (const auto text = java_string_to_utf8(env, capabilities)) {
      names = split_capability_text(*text);
    } else {
      // The failed conversion may leave an exception pending. It has to go, or a successful parse
      // would still throw once control is back in Java. names stays unset, which selects the known
      // capabilities, whereas cosmetic_parse rejects text that is not UTF-8.
      env->ExceptionClear();
    }
  }
  // mode keeps its sign, so -1 fails with "no mode -1". identity is only a bit pattern: a Java -1
  // becomes 18446744073709551615.
  const auto parsed =
      parse_cosmetic_bundle(bytes.value(), mode, names, static_cast<std::uint64_t>(identity));
  if (!parsed.ok()) {
    throw_into_java(env, parsed.error());
    return 0;
  }
  return to_java_handle(parsed.value());
}

// Takes no JNIEnv because nothing here throws. The handle must be a live one from nParse, since
// asset_of_java dereferences it.
JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_CosmeticAsset_nStatus(JNIEnv*, jclass,
                                                                         jlong handle) noexcept {
  return static_cast<jint>(asset_of_java(handle).status);
}

// A handle of 0 does nothing, as cosmetic_asset_free does with null.
JNIEXPORT void JNICALL Java_org_corvinel_brisklume_CosmeticAsset_nFree(JNIEnv*, jclass,
                                                                       jlong handle) noexcept {
  // cell_pointer keeps the handle a pointer; asset_of_java would form a reference, which a handle
  // of 0 does not allow.
  release_cosmetic_asset(cell_pointer<const CosmeticAsset>(handle));
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_CosmeticAsset_nTextureCount(
    JNIEnv* env, jclass, jlong handle) noexcept {
  return java_status(env, texture_count(asset_of_java(handle)));
}

// The signed index goes through as it is, so a Java -1 is reported as "no texture -1" and not as a
// huge number.
JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_CosmeticAsset_nTextureInfo(
    JNIEnv* env, jclass, jlong handle, jint index, jintArray info) noexcept {
  return java_texture_info(env, texture_at(asset_of_java(handle), index), info);
}

JNIEXPORT jint JNICALL
Java_org_corvinel_brisklume_CosmeticAsset_nSoundCount(JNIEnv* env, jclass, jlong handle) noexcept {
  return java_status(env, sound_count(asset_of_java(handle)));
}

// Returns a new Java array holding its own copy of the sound, so the array outlives the asset. An
// empty sound gives an empty array; null comes only with a thrown failure.
JNIEXPORT jbyteArray JNICALL Java_org_corvinel_brisklume_CosmeticAsset_nSound(JNIEnv* env, jclass,
                                                                              jlong handle,
                                                                              jint index) noexcept {
  const auto sound = sound_at(asset_of_java(handle), index);
  if (!sound.ok()) {
    throw_into_java(env, sound.error());
    return nullptr;
  }
  const std::span<const std::uint8_t> file = sound.value();
  // A Java array length is a jsize, so a larger file gets no array at all; casting its size would
  // give a wrong length.
  jbyteArray array = file.size() <= static_cast<std::size_t>(std::numeric_limits<jsize>::max())
                         ? env->NewByteArray(static_cast<jsize>(file.size()))
                         : nullptr;
  if (array != nullptr && !file.empty()) {
    env->SetByteArrayRegion(array, 0, static_cast<jsize>(file.size()),
                            reinterpret_cast<const jbyte*>(file.data()));
  }
  // One test covers three failures: a file too large for an array, an allocation that failed, and
  // a copy that left an exception pending.
  if (array == nullptr || env->ExceptionCheck()) {
    throw_into_java(env, FfiError::bad_argument("could not copy the sound"));
    return nullptr;
  }
  return array;
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_CosmeticAsset_nEffectTextureCount(
    JNIEnv* env, jclass, jlong handle) noexcept {
  return java_status(env, effect_texture_count(asset_of_java(handle)));
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_CosmeticAsset_nEffectTextureInfo(
    JNIEnv* env, jclass, jlong handle, jint index, jintArray info) noexcept {
  return java_texture_info(env, effect_texture_at(asset_of_java(handle), index), info);
}

// With a null rgba this is a size query. Otherwise the whole texture is written from the start of
// the array, and bytes beyond its length are left alone.
JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_CosmeticAsset_nEffectTexture(
    JNIEnv* env, jclass, jlong handle, jint index, jbyteArray rgba) noexcept {
  const auto texture = effect_texture_at(asset_of_java(handle), index);
  if (!texture.ok()) return throw_failure(env, texture.error());
  const std::vector<std::uint8_t>& pixels = *texture.value()->pixels;
  const jint length = saturate_cast<jint>(pixels.size());
  if (rgba == nullptr) return length;
  const jsize capacity = env->GetArrayLength(rgba);
  // Compares with the real size, not the clamped length. Once this passes, the size fits a jsize,
  // so the casts below lose nothing. An array of 1000 bytes for a texture of 1024 throws and
  // nothing is written.
  if (static_cast<std::size_t>(capacity) < pixels.size()) {
    return throw_failure(
        env, FfiError::bad_argument("rgba holds " + std::to_string(capacity) +
                                    " bytes, the texture needs " + std::to_string(pixels.size())));
  }
  if (!pixels.empty()) {
    env->SetByteArrayRegion(rgba, 0, static_cast<jsize>(pixels.size()),
                            reinterpret_cast<const jbyte*>(pixels.data()));
  }
  // A failed region copy shows itself only as a pending exception, so it is checked before the
  // length is returned as a success.
  if (env->ExceptionCheck()) {
    return throw_failure(env, FfiError::bad_argument("could not write the texture"));
  }
  return length;
}

}  // extern "C"
