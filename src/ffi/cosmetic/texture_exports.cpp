// Texture keys and textures painted in a colorway with a wearer's custom colours: the C
// functions and the natives of org.corvinel.brisklume.CosmeticAsset. Both run the checked request
// of texture_requests.hpp; C leaves a failure in the thread's cosmetic error, Java throws it.
#include <jni.h>

#include <cstdint>
#include <span>
#include <vector>

#include "brisklume/brisklume.h"
#include "common/java_conversions.hpp"
#include "common/text_args.hpp"
#include "common/thread_buffers.hpp"
#include "cosmetic_asset_handle.hpp"
#include "texture_requests.hpp"
#include "util/saturate.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

namespace {

// The C request: the two lists share one count; a null list with a count is refused, slots first.
FfiResult<TextureRequest> c_texture_request(const BrisklumeCosmeticAsset* asset,
                                            std::uint32_t texture, std::int32_t colorway,
                                            const std::uint32_t* custom_slots,
                                            const std::uint32_t* custom_rgb, std::uint32_t count) {
  // Each list is checked against the shared count before it becomes a span, so the later checks
  // can index both without looking at raw pointers again.
  const auto slots = check_array_arg(custom_slots, count, "custom_slots");
  if (!slots.ok()) return slots.error();
  const auto colors = check_array_arg(custom_rgb, count, "custom_rgb");
  if (!colors.ok()) return colors.error();
  // The unsigned texture index widens to 64 bits here without changing its value. The request
  // copies the colours it needs, so the caller's two lists are not read again once this returns.
  return check_texture_request(*asset_of(asset), texture, colorway, slots.value(), colors.value());
}

// The Java request: each list is read on its own, a null array as empty.
FfiResult<TextureRequest> java_texture_request(JNIEnv* env, jlong handle, jint texture,
                                               jint colorway, jintArray custom_slots,
                                               jintArray custom_rgb) {
  // With separate lengths the lists can disagree, which check_texture_request refuses: a null slot
  // array beside two colours gives "0 custom slots for 2 colors".
  const auto slots = read_custom_colors(env, custom_slots);
  if (!slots.ok()) return slots.error();
  const auto colors = read_custom_colors(env, custom_rgb);
  if (!colors.ok()) return colors.error();
  // The jint index keeps its sign on the way to the 64-bit parameter, so a Java -1 is looked up as
  // -1 and not as 4294967295.
  return check_texture_request(asset_of_java(handle), texture, colorway, slots.value(),
                               colors.value());
}

}  // namespace

extern "C" {

// The key fills all 64 bits, so it leaves through `key_out` while the return value carries the
// status. `key_out` is written on success alone; after a refusal it still holds what the caller
// put there.
BRISKLUME_API std::int32_t cosmetic_texture_key(const BrisklumeCosmeticAsset* asset,
                                                std::uint32_t texture, std::int32_t colorway,
                                                const std::uint32_t* custom_slots,
                                                const std::uint32_t* custom_rgb,
                                                std::uint32_t custom_count,
                                                std::uint64_t* key_out) noexcept {
  if (key_out == nullptr) return store_cosmetic_error(FfiError::bad_argument("key_out is null"));
  const auto request =
      c_texture_request(asset, texture, colorway, custom_slots, custom_rgb, custom_count);
  if (!request.ok()) return store_cosmetic_error(request.error());
  *key_out = texture_request_key(request.value());
  return 0;
}

// Serves two calls with one function: with a null `rgba_out` it reports the byte size, with a
// buffer it paints. Both forms check the whole request first, so a bad slot or colorway already
// fails the size call.
BRISKLUME_API std::int32_t cosmetic_resolve_texture(
    const BrisklumeCosmeticAsset* asset, std::uint32_t texture, std::int32_t colorway,
    const std::uint32_t* custom_slots, const std::uint32_t* custom_rgb, std::uint32_t custom_count,
    std::uint8_t* rgba_out, std::uint32_t rgba_capacity) noexcept {
  const auto request =
      c_texture_request(asset, texture, colorway, custom_slots, custom_rgb, custom_count);
  if (!request.ok()) return store_cosmetic_error(request.error());
  // Kept in 64 bits because the product can pass 32: a 32768 x 32768 texture needs 4294967296
  // bytes, which the saturating return shows as 2147483647.
  const std::uint64_t size = texture_request_size(request.value());
  // The capacity is not looked at in the size call, so it may be anything, zero included.
  if (rgba_out == nullptr) return saturate_cast<std::int32_t>(size);
  // The 32-bit capacity is widened for this comparison, so a size beyond 32 bits is refused
  // instead of wrapping to a small number that fits.
  if (rgba_capacity < size) {
    return store_cosmetic_error(
        FfiError::bad_argument("rgba_out holds " + std::to_string(rgba_capacity) +
                               " bytes, the texture needs " + std::to_string(size)));
  }
  // The span covers exactly the texture's bytes, not the capacity: of a 20000-byte buffer a 64 x
  // 64 texture is given the first 16384, and the rest is left alone.
  const auto painted = resolve_texture_request(
      request.value(), std::span<std::uint8_t>(rgba_out, static_cast<std::size_t>(size)));
  if (!painted.ok()) return store_cosmetic_error(painted.error());
  return saturate_cast<std::int32_t>(size);
}

JNIEXPORT jlong JNICALL Java_org_corvinel_brisklume_CosmeticAsset_nTextureKey(
    JNIEnv* env, jclass, jlong handle, jint texture, jint colorway, jintArray custom_slots,
    jintArray custom_rgb) noexcept {
  const auto request =
      java_texture_request(env, handle, texture, colorway, custom_slots, custom_rgb);
  // The returned 0 goes with a pending exception, which Java sees in place of the number; the 0 by
  // itself is no sign of failure.
  if (!request.ok()) {
    throw_into_java(env, request.error());
    return 0;
  }
  // Java has no unsigned long, so the same 64 bits are handed over and a key with its top bit set
  // shows as negative there.
  return static_cast<jlong>(texture_request_key(request.value()));
}

// A failing write into `rgba` may leave `size` written; every earlier failure writes nothing.
JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_CosmeticAsset_nResolveTexture(
    JNIEnv* env, jclass, jlong handle, jint texture, jint colorway, jintArray custom_slots,
    jintArray custom_rgb, jintArray size, jbyteArray rgba) noexcept {
  const auto request =
      java_texture_request(env, handle, texture, colorway, custom_slots, custom_rgb);
  if (!request.ok()) return throw_failure(env, request.error());
  const std::uint64_t length = texture_request_size(request.value());
  // A null `rgba` asks for the sizes alone and skips this check. An array that is too short is
  // refused before anything is painted or written.
  if (rgba != nullptr && static_cast<std::uint64_t>(env->GetArrayLength(rgba)) < length) {
    return throw_failure(
        env, FfiError::bad_argument("rgba holds " + std::to_string(env->GetArrayLength(rgba)) +
                                    " bytes, the texture needs " + std::to_string(length)));
  }
  // Painting goes into a native buffer first, so a fault while resolving leaves the Java array as
  // it was.
  std::vector<std::uint8_t> pixels;
  if (rgba != nullptr) {
    pixels.resize(static_cast<std::size_t>(length));
    const auto painted = resolve_texture_request(request.value(), pixels);
    if (!painted.ok()) return throw_failure(env, painted.error());
  }
  // The sides come from the stored texture the request points at, which the asset's bundle owns.
  const CosmeticTexture& stored = *request.value().texture;
  const std::int32_t sides[2] = {static_cast<std::int32_t>(stored.width),
                                 static_cast<std::int32_t>(stored.height)};
  // The sides are written before the pixels, so a `size` array that cannot take them fails while
  // `rgba` is still untouched. A 64 x 32 texture writes 64 and 32 and returns 8192.
  const auto written = write_java_ints(env, size, sides, 2, "size");
  if (!written.ok()) return throw_failure(env, written.error());
  // A texture with a zero side has no bytes to copy, and the data pointer of an empty vector may
  // be null.
  if (rgba != nullptr && !pixels.empty()) {
    env->SetByteArrayRegion(rgba, 0, static_cast<jsize>(pixels.size()),
                            reinterpret_cast<const jbyte*>(pixels.data()));
    // SetByteArrayRegion returns nothing; a pending exception is the one sign that the copy was
    // refused.
    if (env->ExceptionCheck()) {
      return throw_failure(env, FfiError::bad_argument("could not write the texture"));
    }
  }
  return saturate_cast<jint>(length);
}

}  // extern "C"
