// What the host feeds a renderer between frames: a host query value, a single game part, the
// game parts' present flags, seed wearers, signal overrides, and forgetting a wearer. A name
// that is null or not UTF-8 is the empty name here: these calls have no message to give.
#include <jni.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "brisklume/brisklume.h"
#include "common/java_conversions.hpp"
#include "common/java_handle.hpp"
#include "common/text_args.hpp"
#include "renderer_handle.hpp"
#include "scene/frame/game_part_input.hpp"
#include "scene/record/scene_registrations.hpp"
#include "scene/record/scene_slots.hpp"
#include "wearer/seed_aliases.hpp"
#include "wearer/signals.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

namespace {

// refuse_value adds a space and the number, so a Java channel of -1 is reported as "no signal -1".
// The C function and the Java native share this text.
constexpr std::string_view kNoSignal = "no signal";

using GamePartFloats = std::array<float, kGamePartInputFloats>;

void set_query(Scene& scene, std::string_view name, float value) {
  // The index is applied only after host_query_id returns, so an entry which that call registers
  // is already in the list when the value is written.
  scene.host_queries[host_query_id(scene, name)].value = value;
}

// Resolves the name to its part id first, then hands the whole float array over in one call. The C
// and Java setters both end here, so they treat a part the same way.
void set_game_part(Scene& scene, std::string_view name, const GamePartFloats& floats) {
  apply_game_part_input(scene, game_part_id(scene, name), floats);
}

}  // namespace

extern "C" {

BRISKLUME_API void renderer_set_query(BrisklumeRenderer* renderer, const std::uint8_t* name,
                                      std::uint32_t name_len, float value) noexcept {
  set_query(*scene_of(renderer), utf8_text(name, name_len).value_or(""), value);
}

// The twelve floats are four groups of three: pivot, x y z, rotation and scale. They are packed
// into one array, and from then on only their position tells them apart.
BRISKLUME_API void renderer_set_game_part(BrisklumeRenderer* renderer, const std::uint8_t* name,
                                          std::uint32_t name_len, float pivot_x, float pivot_y,
                                          float pivot_z, float x, float y, float z,
                                          float rotation_x, float rotation_y, float rotation_z,
                                          float scale_x, float scale_y, float scale_z) noexcept {
  // Must list the floats in the same order as nSetGamePart; a swapped pair would still compile.
  // The braces reject more values than the array holds but fill a shortfall with zeros, so
  // kGamePartInputFloats has to agree with this list.
  set_game_part(*scene_of(renderer), utf8_text(name, name_len).value_or(""),
                {pivot_x, pivot_y, pivot_z, x, y, z, rotation_x, rotation_y, rotation_z, scale_x,
                 scale_y, scale_z});
}

// Names, ids and transforms stay; the next frame's input sets the flags again.
BRISKLUME_API void renderer_clear_game_parts(BrisklumeRenderer* renderer) noexcept {
  // Belongs before a frame's renderer_set_game_part calls: run after them, it would drop the flags
  // of the parts just set.
  for (GamePart& part : scene_of(renderer)->game_parts) part.present = 0;
}

// Both ids are plain 64-bit numbers, so the compiler does not notice a swap: the wearer that gets
// the alias comes first, the wearer it points to second.
BRISKLUME_API void renderer_set_seed_wearer(BrisklumeRenderer* renderer, std::uint64_t wearer,
                                            std::uint64_t seed_wearer) noexcept {
  set_seed_alias(scene_of(renderer)->wearers.seed_aliases, wearer, seed_wearer);
}

// Returns 0 when the override is accepted and the bad-argument status otherwise.
BRISKLUME_API std::int32_t renderer_set_signal_override(BrisklumeRenderer* renderer,
                                                        std::uint64_t target, std::uint32_t channel,
                                                        float value) noexcept {
  Scene& scene = *scene_of(renderer);
  // A false result is reported as an unknown channel, so the message carries the channel number
  // and not the target.
  if (!set_signal_override(scene.wearers, target, channel, value)) {
    return refuse_value(scene, kNoSignal, channel);
  }
  return 0;
}

// The result is the answer of forget_wearer itself; no error text is written here.
BRISKLUME_API bool renderer_forget_wearer(BrisklumeRenderer* renderer,
                                          std::uint64_t wearer) noexcept {
  return forget_wearer(*scene_of(renderer), wearer);
}

JNIEXPORT void JNICALL Java_org_corvinel_brisklume_Renderer_nSetQuery(JNIEnv* env, jclass,
                                                                      jlong handle, jstring name,
                                                                      jfloat value) noexcept {
  // Calls set_query directly, because the name is already a C++ string and needs no trip through
  // bytes and length. The converted string is a temporary that lives until set_query returns.
  set_query(*cell_pointer<Scene>(handle), java_string_or_empty(env, name), value);
}

JNIEXPORT void JNICALL Java_org_corvinel_brisklume_Renderer_nSetGamePart(
    JNIEnv* env, jclass, jlong handle, jstring name, jfloat pivot_x, jfloat pivot_y, jfloat pivot_z,
    jfloat x, jfloat y, jfloat z, jfloat rotation_x, jfloat rotation_y, jfloat rotation_z,
    jfloat scale_x, jfloat scale_y, jfloat scale_z) noexcept {
  // Same order as in renderer_set_game_part: pivot, x y z, rotation, scale.
  set_game_part(*cell_pointer<Scene>(handle), java_string_or_empty(env, name),
                {pivot_x, pivot_y, pivot_z, x, y, z, rotation_x, rotation_y, rotation_z, scale_x,
                 scale_y, scale_z});
}

JNIEXPORT void JNICALL Java_org_corvinel_brisklume_Renderer_nClearGameParts(JNIEnv*, jclass,
                                                                            jlong handle) noexcept {
  renderer_clear_game_parts(cell_pointer<BrisklumeRenderer>(handle));
}

JNIEXPORT void JNICALL Java_org_corvinel_brisklume_Renderer_nSetSeedWearer(JNIEnv*, jclass,
                                                                           jlong handle,
                                                                           jlong wearer,
                                                                           jlong seed) noexcept {
  // Java has no unsigned long, so an id travels as its 64 bits: a jlong of -1 becomes
  // 18446744073709551615, the id a C caller would pass for the same wearer.
  renderer_set_seed_wearer(cell_pointer<BrisklumeRenderer>(handle),
                           static_cast<std::uint64_t>(wearer), static_cast<std::uint64_t>(seed));
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nSetSignalOverride(
    JNIEnv*, jclass, jlong handle, jlong target, jint channel, jfloat value) noexcept {
  // The sign is tested before the cast below. Otherwise -1 would become 4294967295, and the
  // refusal would name that number instead of the one the Java caller passed.
  if (channel < 0) return refuse_value(*cell_pointer<Scene>(handle), kNoSignal, channel);
  return renderer_set_signal_override(cell_pointer<BrisklumeRenderer>(handle),
                                      static_cast<std::uint64_t>(target),
                                      static_cast<std::uint32_t>(channel), value);
}

JNIEXPORT jboolean JNICALL Java_org_corvinel_brisklume_Renderer_nForgetWearer(
    JNIEnv*, jclass, jlong handle, jlong wearer) noexcept {
  // Spells the C++ bool out as the two JNI constants, since jboolean is an integer type.
  return renderer_forget_wearer(cell_pointer<BrisklumeRenderer>(handle),
                                static_cast<std::uint64_t>(wearer))
             ? JNI_TRUE
             : JNI_FALSE;
}

}  // extern "C"
