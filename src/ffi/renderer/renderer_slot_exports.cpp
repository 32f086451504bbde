// Per-slot state the host sets between frames: play start, stop, scale, visibility, the elytra
// pose and emptying a slot. None of these returns a status: a refused slot number leaves its
// message in the renderer's error text and changes nothing. The Java natives pass a slot as its
// 32 bits unsigned, so a negative slot is refused with its unsigned value.
#include <jni.h>

#include <cstdint>
#include <optional>

#include "brisklume/brisklume.h"
#include "common/java_handle.hpp"
#include "model/elytra_pose.hpp"
#include "renderer_handle.hpp"
#include "scene/record/scene_slots.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

namespace {

// The slot after growing the list to it, or none (with the message stored) for a bad number.
AssetSlot* checked_slot(BrisklumeRenderer* renderer, std::uint32_t slot) {
  Scene& scene = *scene_of(renderer);
  const std::optional<std::size_t> index = slot_index(scene, slot);
  if (!index) return nullptr;
  return &slot_at(scene, *index);
}

BrisklumeRenderer* java_renderer(jlong handle) {
  return cell_pointer<BrisklumeRenderer>(handle);
}

std::uint32_t java_slot(jint slot) {
  return static_cast<std::uint32_t>(slot);
}

}  // namespace

extern "C" {

BRISKLUME_API void renderer_play(BrisklumeRenderer* renderer, std::uint32_t slot,
                                 float start) noexcept {
  if (AssetSlot* target = checked_slot(renderer, slot)) target->play_start = start;
}

BRISKLUME_API void renderer_play_f64(BrisklumeRenderer* renderer, std::uint32_t slot,
                                     double start) noexcept {
  if (AssetSlot* target = checked_slot(renderer, slot)) target->play_start = start;
}

BRISKLUME_API void renderer_stop(BrisklumeRenderer* renderer, std::uint32_t slot) noexcept {
  if (AssetSlot* target = checked_slot(renderer, slot)) target->play_start.reset();
}

BRISKLUME_API void renderer_set_scale(BrisklumeRenderer* renderer, std::uint32_t slot,
                                      float scale) noexcept {
  if (AssetSlot* target = checked_slot(renderer, slot)) target->scale = scale;
}

// Only a change of the flag moves the layout: hosts set visibility every frame.
BRISKLUME_API void renderer_set_visible(BrisklumeRenderer* renderer, std::uint32_t slot,
                                        std::int32_t visible) noexcept {
  AssetSlot* target = checked_slot(renderer, slot);
  if (target == nullptr) return;
  const std::uint8_t flag = visible != 0 ? 1 : 0;
  if (target->visible == flag) return;
  target->visible = flag;
  ++scene_of(renderer)->layout_stamp;
}

// Both stamps move even for an empty slot: the wings' pivots and cubes move, so the skin and the
// bone resolution of whatever is installed later are rebuilt either way.
BRISKLUME_API void renderer_set_elytra_pose(BrisklumeRenderer* renderer, std::uint32_t slot,
                                            std::int32_t kind, float value) noexcept {
  Scene& scene = *scene_of(renderer);
  const std::optional<std::size_t> index = slot_index(scene, slot);
  if (!index) return;
  ++scene.layout_stamp;
  ++scene.rig_stamp;
  AssetSlot& target = slot_at(scene, *index);
  if (!target.part_model) return;
  pose_elytra(target.part_model->bones, {elytra_kind_of_setter(kind), value});
}

BRISKLUME_API void renderer_clear(BrisklumeRenderer* renderer, std::uint32_t slot) noexcept {
  Scene& scene = *scene_of(renderer);
  if (const std::optional<std::size_t> index = slot_index(scene, slot)) reset_slot(scene, *index);
}

JNIEXPORT void JNICALL Java_org_corvinel_brisklume_Renderer_nPlay(JNIEnv*, jclass, jlong handle,
                                                                  jint slot,
                                                                  jdouble start) noexcept {
  renderer_play_f64(java_renderer(handle), java_slot(slot), start);
}

JNIEXPORT void JNICALL Java_org_corvinel_brisklume_Renderer_nStop(JNIEnv*, jclass, jlong handle,
                                                                  jint slot) noexcept {
  renderer_stop(java_renderer(handle), java_slot(slot));
}

JNIEXPORT void JNICALL Java_org_corvinel_brisklume_Renderer_nSetScale(JNIEnv*, jclass, jlong handle,
                                                                      jint slot,
                                                                      jfloat scale) noexcept {
  renderer_set_scale(java_renderer(handle), java_slot(slot), scale);
}

JNIEXPORT void JNICALL Java_org_corvinel_brisklume_Renderer_nSetVisible(JNIEnv*, jclass,
                                                                        jlong handle, jint slot,
                                                                        jboolean visible) noexcept {
  renderer_set_visible(java_renderer(handle), java_slot(slot), visible != JNI_FALSE ? 1 : 0);
}

JNIEXPORT void JNICALL Java_org_corvinel_brisklume_Renderer_nSetElytraPose(JNIEnv*, jclass,
                                                                           jlong handle, jint slot,
                                                                           jint kind,
                                                                           jfloat value) noexcept {
  renderer_set_elytra_pose(java_renderer(handle), java_slot(slot), kind, value);
}

JNIEXPORT void JNICALL Java_org_corvinel_brisklume_Renderer_nClear(JNIEnv*, jclass, jlong handle,
                                                                   jint slot) noexcept {
  renderer_clear(java_renderer(handle), java_slot(slot));
}

}  // extern "C"
