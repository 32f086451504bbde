// Posing a renderer without drawing: the clock advances and the host's own player goes through
// the frame update, with no game-part input and no outputs written. A caught fault is reported
// on the standard error stream and gives -1 without touching the error text, as a failed frame
// does.
#include <jni.h>

#include <cstdint>

#include "brisklume/brisklume.h"
#include "common/guard.hpp"
#include "common/java_handle.hpp"
#include "renderer_handle.hpp"
#include "scene/frame/frame_clock.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

extern "C" {

BRISKLUME_API std::int32_t renderer_pose_f64(BrisklumeRenderer* renderer, double time) noexcept {
  Scene& scene = *scene_of(renderer);
  const FfiResult<Unit> posed =
      guarded("the core failed on this frame", [&] { advance_frame(scene, time); });
  return posed.ok() ? 0 : BRISKLUME_STATUS_BAD_ARGUMENT;
}

BRISKLUME_API std::int32_t renderer_pose(BrisklumeRenderer* renderer, float time) noexcept {
  return renderer_pose_f64(renderer, time);
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nPose(JNIEnv*, jclass, jlong handle,
                                                                  jfloat time) noexcept {
  return renderer_pose(cell_pointer<BrisklumeRenderer>(handle), time);
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nPoseF64(JNIEnv*, jclass, jlong handle,
                                                                     jdouble time) noexcept {
  return renderer_pose_f64(cell_pointer<BrisklumeRenderer>(handle), time);
}

}  // extern "C"
