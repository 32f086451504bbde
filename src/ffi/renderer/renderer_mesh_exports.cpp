// The mesh builds: the posed picture through an orbiting camera, the static mesh of the pose at
// the last frame's time and the skin mesh. A caught fault goes to the standard error stream and
// gives -1 without touching the error text; the build's lists may then hold part of the result.
#include <jni.h>

#include <cstdint>

#include "brisklume/brisklume.h"
#include "common/guard.hpp"
#include "common/java_handle.hpp"
#include "renderer_handle.hpp"
#include "scene/build/posed_mesh.hpp"
#include "scene/build/static_mesh.hpp"
#include "scene/skin/skin_mesh.hpp"
#include "util/saturate.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

namespace {

// Folds a build's result into one int: a count of zero or more, or the bad-argument status for a
// fault. A count above 2147483647 is held at that value, since wrapping would make it negative and
// it would look like a failure.
std::int32_t build_status(const FfiResult<std::uint32_t>& built) {
  return built.ok() ? saturate_cast<std::int32_t>(built.value()) : BRISKLUME_STATUS_BAD_ARGUMENT;
}

}  // namespace

extern "C" {

BRISKLUME_API std::int32_t renderer_build_f64(BrisklumeRenderer* renderer, float yaw, float pitch,
                                              float distance, float look_height, float width,
                                              float height, double time) noexcept {
  Scene& scene = *scene_of(renderer);
  // The fields are filled by position and all are floats, so this order must follow the
  // declaration of OrbitCamera.
  const OrbitCamera camera{yaw, pitch, distance, look_height, width, height};
  // guarded turns a fault inside the lambda into an error result. Without it an exception would
  // reach this noexcept function and end the process.
  return build_status(guarded("the core failed building the posed mesh",
                              [&] { return build_posed_mesh(scene, camera, time); }));
}

BRISKLUME_API std::int32_t renderer_build(BrisklumeRenderer* renderer, float yaw, float pitch,
                                          float distance, float look_height, float width,
                                          float height, float time) noexcept {
  // Widening the time to double adds no precision. At a time of 100000 neighbouring floats are
  // 0.0078125 apart, so a long-running host gets smoother steps from renderer_build_f64.
  return renderer_build_f64(renderer, yaw, pitch, distance, look_height, width, height, time);
}

BRISKLUME_API std::int32_t renderer_build_mesh(BrisklumeRenderer* renderer,
                                               std::int32_t space) noexcept {
  Scene& scene = *scene_of(renderer);
  return build_status(guarded("the core failed building the mesh", [&] {
    // The cast keeps the bits, so a negative space arrives as a large unsigned number: -1 becomes
    // 4294967295.
    return build_static_mesh(scene, static_cast<std::uint32_t>(space));
  }));
}

// Cheap while the layout is unchanged: the same count, the same lists.
BRISKLUME_API std::int32_t renderer_build_skin(BrisklumeRenderer* renderer) noexcept {
  Scene& scene = *scene_of(renderer);
  return build_status(guarded("the core failed building the skin", [&] {
    build_skin_mesh(scene);
    // Read after build_skin_mesh, so the count belongs to the current lists. The glow list has one
    // entry per vertex, and dividing by the vertices in a quad gives quads: at 4 per quad, 24
    // entries would give 6.
    return saturate_cast<std::uint32_t>(scene.skin.glow.size() / kSkinVerticesPerQuad);
  }));
}

// Takes the time as a float and so has the coarser steps of renderer_build; nBuildF64 carries a
// Java double through unchanged.
JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nBuild(
    JNIEnv*, jclass, jlong handle, jfloat yaw, jfloat pitch, jfloat distance, jfloat look_height,
    jfloat width, jfloat height, jfloat time) noexcept {
  return renderer_build(cell_pointer<BrisklumeRenderer>(handle), yaw, pitch, distance, look_height,
                        width, height, time);
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nBuildF64(
    JNIEnv*, jclass, jlong handle, jfloat yaw, jfloat pitch, jfloat distance, jfloat look_height,
    jfloat width, jfloat height, jdouble time) noexcept {
  return renderer_build_f64(cell_pointer<BrisklumeRenderer>(handle), yaw, pitch, distance,
                            look_height, width, height, time);
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nBuildMesh(JNIEnv*, jclass,
                                                                       jlong handle,
                                                                       jint space) noexcept {
  // space goes on as a signed int, and the C function does the cast, so both routes treat a
  // negative value alike.
  return renderer_build_mesh(cell_pointer<BrisklumeRenderer>(handle), space);
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nBuildSkin(JNIEnv*, jclass,
                                                                       jlong handle) noexcept {
  // The result is a number of quads or the failure status, not a number of vertices.
  return renderer_build_skin(cell_pointer<BrisklumeRenderer>(handle));
}

}  // extern "C"
