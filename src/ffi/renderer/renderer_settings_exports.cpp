// The scene-wide settings of a renderer and what the host asks of it as a whole: motion level,
// physics mode, rig, light level, the layout stamp and whether anything animates. The natives
// of org.corvinel.brisklume.Renderer refuse a negative int themselves, so that the message shows
// the number the host passed.
#include <jni.h>

#include <cstdint>
#include <string_view>

#include "brisklume/brisklume.h"
#include "common/java_handle.hpp"
#include "renderer_handle.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

namespace {

// Each text is shared by the C setter and its Java native, so a refusal reads the same from both
// sides.
constexpr std::string_view kNoMotion = "no motion";
constexpr std::string_view kNoPhysicsMode = "no physics mode";
constexpr std::string_view kNoRig = "no rig";

// Rig 1 has no bone table: no bundle names it.
bool is_settable_rig(std::uint32_t rig) {
  // The upper bound is the value of horse: a rig kind numbered after it stays refused until this
  // bound moves.
  return rig == 0 || (rig >= 2 && rig <= static_cast<std::uint32_t>(RigKind::horse));
}

// A slot without a part model is skipped when renderer_is_animating looks for movement, whatever
// its other fields hold.
bool draws_something(const AssetSlot& slot) {
  return slot.part_model.has_value();
}

}  // namespace

extern "C" {

// The stamp goes up when a slot's visibility changes or an elytra pose is set, so a host can
// compare it with the value it read before.
BRISKLUME_API std::uint32_t renderer_layout(const BrisklumeRenderer* renderer) noexcept {
  return scene_of(renderer)->layout_stamp;
}

BRISKLUME_API bool renderer_is_animating(const BrisklumeRenderer* renderer) noexcept {
  const Scene& scene = *scene_of(renderer);
  // The still level silences only the sheets. A slot with 4 sheet frames and animating at 0 gives
  // false at still and true at the other levels, while a nonzero animating flag counts at every
  // level.
  const bool sheets_move = scene.motion != MotionLevel::still;
  for (const AssetSlot& slot : scene.slots) {
    if (!draws_something(slot)) continue;
    if (slot.animating != 0 || (sheets_move && slot.sheet_frames > 1)) return true;
  }
  return false;
}

BRISKLUME_API std::int32_t renderer_set_motion(BrisklumeRenderer* renderer,
                                               std::uint32_t level) noexcept {
  Scene& scene = *scene_of(renderer);
  // The bound is tested before the cast, so scene.motion never takes a number above still; a
  // refused level leaves the old one in place.
  if (level > static_cast<std::uint32_t>(MotionLevel::still))
    return refuse_value(scene, kNoMotion, level);
  scene.motion = static_cast<MotionLevel>(level);
  return 0;
}

BRISKLUME_API std::int32_t renderer_set_physics(BrisklumeRenderer* renderer, std::uint32_t mode,
                                                std::uint64_t wearer) noexcept {
  Scene& scene = *scene_of(renderer);
  if (mode > static_cast<std::uint32_t>(PhysicsKind::none)) {
    return refuse_value(scene, kNoPhysicsMode, mode);
  }
  // Kind and wearer id are replaced together, so no id from an earlier call survives. The id is
  // stored unchecked for every mode.
  scene.physics = PhysicsMode{.kind = static_cast<PhysicsKind>(mode), .wearer_id = wearer};
  return 0;
}

BRISKLUME_API std::int32_t renderer_set_rig(BrisklumeRenderer* renderer,
                                            std::uint32_t rig) noexcept {
  Scene& scene = *scene_of(renderer);
  if (!is_settable_rig(rig)) return refuse_value(scene, kNoRig, rig);
  scene.rig = static_cast<RigKind>(rig);
  // Raised on every accepted call, even when the rig is the one already set, so bones resolved
  // against the earlier stamp count as stale.
  ++scene.rig_stamp;
  return 0;
}

// The level is stored as passed, with no range check, and no stamp moves.
BRISKLUME_API void renderer_set_light_level(BrisklumeRenderer* renderer, float level) noexcept {
  scene_of(renderer)->light_level = level;
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nLayout(JNIEnv*, jclass,
                                                                    jlong handle) noexcept {
  // The cast keeps the 32 bits, so a stamp of 4294967295 reads as -1 in Java: compare stamps for
  // equality, not order.
  return static_cast<jint>(renderer_layout(cell_pointer<BrisklumeRenderer>(handle)));
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nSetMotion(JNIEnv*, jclass,
                                                                       jlong handle,
                                                                       jint level) noexcept {
  // Without this test the cast below would turn -1 into 4294967295, and the C setter would refuse
  // it under that number.
  if (level < 0) return refuse_value(*cell_pointer<Scene>(handle), kNoMotion, level);
  return renderer_set_motion(cell_pointer<BrisklumeRenderer>(handle),
                             static_cast<std::uint32_t>(level));
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nSetPhysics(JNIEnv*, jclass,
                                                                        jlong handle, jint mode,
                                                                        jlong wearer) noexcept {
  if (mode < 0) return refuse_value(*cell_pointer<Scene>(handle), kNoPhysicsMode, mode);
  // The wearer id crosses bit for bit, so a negative jlong is a valid id and, unlike the mode, is
  // not refused.
  return renderer_set_physics(cell_pointer<BrisklumeRenderer>(handle),
                              static_cast<std::uint32_t>(mode), static_cast<std::uint64_t>(wearer));
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nSetRig(JNIEnv*, jclass, jlong handle,
                                                                    jint rig) noexcept {
  if (rig < 0) return refuse_value(*cell_pointer<Scene>(handle), kNoRig, rig);
  return renderer_set_rig(cell_pointer<BrisklumeRenderer>(handle), static_cast<std::uint32_t>(rig));
}

JNIEXPORT void JNICALL Java_org_corvinel_brisklume_Renderer_nSetLightLevel(JNIEnv*, jclass,
                                                                           jlong handle,
                                                                           jfloat level) noexcept {
  renderer_set_light_level(cell_pointer<BrisklumeRenderer>(handle), level);
}

}  // extern "C"
