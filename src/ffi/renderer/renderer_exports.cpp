// Creating and freeing a renderer and reading its error text: the C functions and the natives of
// org.corvinel.brisklume.Renderer.
#include <jni.h>

#include <cstdint>

#include "brisklume/brisklume.h"
#include "common/error_text.hpp"
#include "common/fault_target.hpp"
#include "common/java_conversions.hpp"
#include "common/java_handle.hpp"
#include "renderer_handle.hpp"
#include "util/saturate.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

extern "C" {

// A failed allocation throws into the noexcept boundary and ends the process: a renderer the host
// cannot have is not a state it could go on from.
BRISKLUME_API BrisklumeRenderer* renderer_new() noexcept {
  return renderer_of(new Scene());
}

// Deleting null does nothing, which makes a repeated close on the host side harmless.
// An aim of this thread's fault hook at the renderer goes with it, so that a renderer later made
// at the same address does not inherit a failed frame.
BRISKLUME_API void renderer_free(BrisklumeRenderer* renderer) noexcept {
  take_fault(scene_of(renderer));
  delete scene_of(renderer);
}

BRISKLUME_API const std::uint8_t* renderer_error(const BrisklumeRenderer* renderer) noexcept {
  return text_bytes(scene_of(renderer)->error_text);
}

BRISKLUME_API std::int32_t renderer_error_len(const BrisklumeRenderer* renderer) noexcept {
  return saturate_cast<std::int32_t>(scene_of(renderer)->error_text.size());
}

JNIEXPORT jlong JNICALL Java_org_corvinel_brisklume_Renderer_nCreate(JNIEnv*, jclass) noexcept {
  return to_java_handle(renderer_new());
}

JNIEXPORT void JNICALL Java_org_corvinel_brisklume_Renderer_nFree(JNIEnv*, jclass,
                                                                  jlong handle) noexcept {
  renderer_free(cell_pointer<BrisklumeRenderer>(handle));
}

// A new string of the error text, empty before any failure; null (with the virtual machine's
// exception pending) when the string cannot be made.
JNIEXPORT jstring JNICALL Java_org_corvinel_brisklume_Renderer_nError(JNIEnv* env, jclass,
                                                                      jlong handle) noexcept {
  return new_java_string(env, cell_pointer<Scene>(handle)->error_text);
}

}  // extern "C"
