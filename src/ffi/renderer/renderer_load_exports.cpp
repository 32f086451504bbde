// Filling a renderer's slots: the C functions renderer_load_* and the natives nLoad* of
// org.corvinel.brisklume.Renderer. Both report through the renderer's error text; the natives
// never throw.
#include <jni.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asset_loading.hpp"
#include "brisklume/brisklume.h"
#include "common/error_text.hpp"
#include "common/java_conversions.hpp"
#include "common/java_handle.hpp"
#include "common/text_args.hpp"
#include "cosmetic/cosmetic_asset_handle.hpp"
#include "renderer_handle.hpp"
#include "util/saturate.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

namespace {

// The long is a cosmetic asset's handle, not a renderer's; both are bare numbers in Java, so the
// native's parameter order is all that keeps them apart.
const CosmeticAsset* java_asset(jlong handle) {
  return asset_of(cell_pointer<BrisklumeCosmeticAsset>(handle));
}

// The cape and elytra natives: the frame width and height, then the texture's, each an int taken
// as its unsigned bits.
jint java_sheet_part(JNIEnv* env, jlong handle, jint slot, SheetPart part,
                     std::array<jint, 4> sizes, jstring texture_name) {
  // The array positions are fixed: 0 and 1 are the frame's width and height, 2 and 3 the
  // texture's. Swapping the pairs would compile and describe a different sheet.
  return load_sheet_part(*cell_pointer<Scene>(handle), static_cast<std::uint32_t>(slot), part,
                         static_cast<std::uint32_t>(sizes[0]), static_cast<std::uint32_t>(sizes[1]),
                         static_cast<std::uint32_t>(sizes[2]), static_cast<std::uint32_t>(sizes[3]),
                         java_string_or_empty(env, texture_name));
}

}  // namespace

extern "C" {

// The asset comes in as a pointer to const and is handed on that way, so this call has no mutable
// access to it. The result is the status of load_asset.
BRISKLUME_API std::int32_t renderer_load_asset(BrisklumeRenderer* renderer, std::uint32_t slot,
                                               const BrisklumeCosmeticAsset* asset) noexcept {
  return load_asset(*scene_of(renderer), slot, asset_of(asset));
}

// second_slot is signed while slot is unsigned, so a negative number reaches load_emote as it is
// instead of turning into a large slot number.
BRISKLUME_API std::int32_t renderer_load_emote(BrisklumeRenderer* renderer, std::uint32_t slot,
                                               std::int32_t second_slot,
                                               const BrisklumeCosmeticAsset* asset) noexcept {
  return load_emote(*scene_of(renderer), slot, second_slot, asset_of(asset));
}

BRISKLUME_API void renderer_load_player(BrisklumeRenderer* renderer, std::uint32_t slot,
                                        std::int32_t slim) noexcept {
  // Any non-zero value counts as slim, so 1, 2 and -1 mean the same. The function returns no
  // status, so the caller cannot learn from a result whether the load was refused.
  load_player(*scene_of(renderer), slot, slim != 0);
}

// Shares load_sheet_part with the elytra; only the SheetPart value differs. Four sizes of the same
// type stand side by side, frame before texture, and callers must keep that order.
BRISKLUME_API std::int32_t renderer_load_cape(BrisklumeRenderer* renderer, std::uint32_t slot,
                                              std::uint32_t frame_width, std::uint32_t frame_height,
                                              std::uint32_t texture_width,
                                              std::uint32_t texture_height,
                                              const std::uint8_t* texture_name,
                                              std::uint32_t texture_name_len) noexcept {
  // A texture name that is null or not UTF-8 becomes the empty name here and does not refuse the
  // load by itself.
  return load_sheet_part(*scene_of(renderer), slot, SheetPart::cape, frame_width, frame_height,
                         texture_width, texture_height,
                         utf8_text(texture_name, texture_name_len).value_or(""));
}

// Takes its arguments in the same order as renderer_load_cape, so a change to one signature or to
// its name handling belongs in both.
BRISKLUME_API std::int32_t renderer_load_elytra(
    BrisklumeRenderer* renderer, std::uint32_t slot, std::uint32_t frame_width,
    std::uint32_t frame_height, std::uint32_t texture_width, std::uint32_t texture_height,
    const std::uint8_t* texture_name, std::uint32_t texture_name_len) noexcept {
  return load_sheet_part(*scene_of(renderer), slot, SheetPart::elytra, frame_width, frame_height,
                         texture_width, texture_height,
                         utf8_text(texture_name, texture_name_len).value_or(""));
}

BRISKLUME_API std::int32_t renderer_load_cosmetic(
    BrisklumeRenderer* renderer, std::uint32_t slot, const std::uint8_t* geometry,
    std::uint32_t geometry_len, const std::uint8_t* body_slot, std::uint32_t body_slot_len,
    const std::uint8_t* follow, std::uint32_t follow_len, std::uint32_t texture_width,
    std::uint32_t texture_height) noexcept {
  // The three texts are passed on as optionals with no fallback, unlike the texture names above.
  // load_cosmetic can therefore tell a null or non-UTF-8 argument from an empty text.
  return load_cosmetic(*scene_of(renderer), slot, utf8_text(geometry, geometry_len),
                       utf8_text(body_slot, body_slot_len), utf8_text(follow, follow_len),
                       texture_width, texture_height);
}

BRISKLUME_API std::int32_t renderer_load_animation(BrisklumeRenderer* renderer, std::uint32_t slot,
                                                   const std::uint8_t* animation,
                                                   std::uint32_t animation_len) noexcept {
  // The optional is kept, so an animation that is null or not UTF-8 arrives as no text at all and
  // not as an empty one.
  return load_animation(*scene_of(renderer), slot, utf8_text(animation, animation_len));
}

// The controller files come as one block of bytes, with their sizes in a separate list of count
// entries. data_len counts bytes while count counts list entries, so the two are not
// interchangeable.
BRISKLUME_API std::int32_t renderer_load_controllers(
    BrisklumeRenderer* renderer, std::uint32_t slot, const std::uint8_t* animation,
    std::uint32_t animation_len, const std::uint8_t* names, std::uint32_t names_len,
    const std::uint8_t* data, std::uint32_t data_len, const std::uint32_t* sizes,
    std::uint32_t count, const std::uint8_t* wanted, std::uint32_t wanted_len) noexcept {
  // data and sizes are forwarded as the caller's own pointers without a copy, so both must stay
  // readable until the call returns.
  return load_controllers(*scene_of(renderer), slot, utf8_text(animation, animation_len),
                          utf8_text(names, names_len), data, data_len, sizes, count,
                          utf8_text(wanted, wanted_len));
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nLoadAsset(JNIEnv*, jclass,
                                                                       jlong handle, jint slot,
                                                                       jlong asset) noexcept {
  // The cast keeps the bits, so a slot of -1 becomes 4294967295. That lies far above kLastSlot and
  // is outside the slot range like any other number too large.
  return load_asset(*cell_pointer<Scene>(handle), static_cast<std::uint32_t>(slot),
                    java_asset(asset));
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nLoadEmote(JNIEnv*, jclass,
                                                                       jlong handle, jint slot,
                                                                       jint second_slot,
                                                                       jlong asset) noexcept {
  // Only the first slot is cast to unsigned. second_slot keeps its sign, so a Java caller's
  // negative number reaches load_emote just as a C caller's does.
  return load_emote(*cell_pointer<Scene>(handle), static_cast<std::uint32_t>(slot), second_slot,
                    java_asset(asset));
}

JNIEXPORT void JNICALL Java_org_corvinel_brisklume_Renderer_nLoadPlayer(JNIEnv*, jclass,
                                                                        jlong handle, jint slot,
                                                                        jboolean slim) noexcept {
  // jboolean is a whole byte, so comparing with JNI_FALSE makes every non-zero value slim, as the
  // C function does with its int.
  load_player(*cell_pointer<Scene>(handle), static_cast<std::uint32_t>(slot), slim != JNI_FALSE);
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nLoadCape(
    JNIEnv* env, jclass, jlong handle, jint slot, jint frame_width, jint frame_height,
    jint texture_width, jint texture_height, jstring texture_name) noexcept {
  // The braces fill the size array in the order java_sheet_part reads it: frame width, frame
  // height, texture width, texture height.
  return java_sheet_part(env, handle, slot, SheetPart::cape,
                         {frame_width, frame_height, texture_width, texture_height}, texture_name);
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nLoadElytra(
    JNIEnv* env, jclass, jlong handle, jint slot, jint frame_width, jint frame_height,
    jint texture_width, jint texture_height, jstring texture_name) noexcept {
  // Differs from the cape native only in the SheetPart value.
  return java_sheet_part(env, handle, slot, SheetPart::elytra,
                         {frame_width, frame_height, texture_width, texture_height}, texture_name);
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nLoadCosmetic(
    JNIEnv* env, jclass, jlong handle, jint slot, jstring geometry, jstring body_slot,
    jstring follow, jint texture_width, jint texture_height) noexcept {
  // A null string becomes an empty one, so load_cosmetic receives a present but empty text here.
  // The C function passes a null argument on as a missing text, and the two routes can therefore
  // be answered differently.
  const std::string geometry_text = java_string_or_empty(env, geometry);
  const std::string body_slot_text = java_string_or_empty(env, body_slot);
  const std::string follow_text = java_string_or_empty(env, follow);
  return load_cosmetic(*cell_pointer<Scene>(handle), static_cast<std::uint32_t>(slot),
                       geometry_text, body_slot_text, follow_text,
                       static_cast<std::uint32_t>(texture_width),
                       static_cast<std::uint32_t>(texture_height));
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nLoadAnimation(
    JNIEnv* env, jclass, jlong handle, jint slot, jstring animation) noexcept {
  // The converted string is a temporary that lives until load_animation returns. Null arrives as
  // an empty text, not as a missing one.
  return load_animation(*cell_pointer<Scene>(handle), static_cast<std::uint32_t>(slot),
                        java_string_or_empty(env, animation));
}

// Copies the Java strings and arrays into C++ storage first and calls load_controllers only when
// both arrays were read and no size is negative. A failure before that point returns without
// touching the slot.
JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nLoadControllers(
    JNIEnv* env, jclass, jlong handle, jint slot, jstring animation, jstring names, jbyteArray data,
    jintArray sizes, jstring wanted) noexcept {
  // Needed from the start, because the failures below are stored in this scene's error text before
  // load_controllers is reached.
  Scene& scene = *cell_pointer<Scene>(handle);
  const std::string animation_text = java_string_or_empty(env, animation);
  const std::string names_text = java_string_or_empty(env, names);
  const std::string wanted_text = java_string_or_empty(env, wanted);
  const FfiResult<std::vector<std::uint8_t>> bytes =
      read_java_bytes(env, data, "could not read the controller files");
  // The bytes are checked before the sizes are read, so when both arrays are unreadable the
  // message is about the files.
  if (!bytes.ok()) return store_error_text(scene.error_text, bytes.error());
  const FfiResult<std::vector<jint>> ints =
      read_java_ints(env, sizes, "could not read the controller file sizes");
  if (!ints.ok()) return store_error_text(scene.error_text, ints.error());
  std::vector<std::uint32_t> file_sizes;
  file_sizes.reserve(ints.value().size());
  // One negative entry refuses the whole call: sizes of 120 and 80 are copied, while 120 and -1
  // stop at the second entry with nothing loaded.
  for (const jint size : ints.value()) {
    // Has to come before the cast, which would turn -1 into a file size of 4294967295 bytes.
    if (size < 0) {
      set_renderer_error(scene, "controller file sizes must not be negative");
      return BRISKLUME_STATUS_BAD_ARGUMENT;
    }
    file_sizes.push_back(static_cast<std::uint32_t>(size));
  }
  // The pointers lead into the local vectors, which live until this call returns. A Java array has
  // at most 2147483647 elements, so both lengths fit and the saturating casts leave them
  // unchanged. Empty arrays give a length of 0, and their pointers must then not be read.
  return load_controllers(scene, static_cast<std::uint32_t>(slot), animation_text, names_text,
                          bytes.value().data(), saturate_cast<std::uint32_t>(bytes.value().size()),
                          file_sizes.data(), saturate_cast<std::uint32_t>(file_sizes.size()),
                          wanted_text);
}

}  // extern "C"
