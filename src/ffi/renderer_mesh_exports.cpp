// The static mesh build: the pose at the last frame's time baked into plain quads in model or
// block space. It does not move the clock. A caught fault goes to the standard error stream and
// gives -1 without touching the error text; the mesh may then hold part of the quads.
#include <jni.h>

#include <cstdint>

#include "brisklume/brisklume.h"
#include "guard.hpp"
#include "java_handle.hpp"
#include "renderer_handle.hpp"
#include "scene/static_mesh.hpp"
#include "util/saturate.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

extern "C" {

BRISKLUME_API std::int32_t renderer_build_mesh(BrisklumeRenderer* renderer,
                                               std::int32_t space) noexcept {
  Scene& scene = *scene_of(renderer);
  const FfiResult<std::uint32_t> quads = guarded("the core failed building the mesh", [&] {
    return build_static_mesh(scene, static_cast<std::uint32_t>(space));
  });
  return quads.ok() ? saturate_cast<std::int32_t>(quads.value()) : BRISKLUME_STATUS_BAD_ARGUMENT;
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nBuildMesh(JNIEnv*, jclass,
                                                                       jlong handle,
                                                                       jint space) noexcept {
  return renderer_build_mesh(cell_pointer<BrisklumeRenderer>(handle), space);
}

}  // extern "C"
