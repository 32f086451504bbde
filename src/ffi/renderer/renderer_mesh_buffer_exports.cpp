// The static mesh as the last static mesh build left it: positions, normals, uvs and glow bytes
// per vertex and runs per slot, read in place from C or copied into new Java arrays.
#include <jni.h>

#include <cstdint>
#include <span>

#include "brisklume/brisklume.h"
#include "common/java_arrays.hpp"
#include "common/java_handle.hpp"
#include "common/output_buffers.hpp"
#include "renderer_handle.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

namespace {

// Gives a reference into the scene, not a copy, so it must not outlive the scene or be kept across
// a build. The natives below use it only within one call.
const StaticMesh& mesh_of(jlong handle) {
  return cell_pointer<const Scene>(handle)->mesh;
}

}  // namespace

extern "C" {

// The pointer leads into the scene's own list. A later static mesh build may move or rewrite that
// list, so the host should fetch the pointer again after each build.
BRISKLUME_API const float* renderer_mesh_positions(const BrisklumeRenderer* renderer) noexcept {
  return first_element(scene_of(renderer)->mesh.positions);
}

BRISKLUME_API const float* renderer_mesh_normals(const BrisklumeRenderer* renderer) noexcept {
  return first_element(scene_of(renderer)->mesh.normals);
}

BRISKLUME_API const float* renderer_mesh_uvs(const BrisklumeRenderer* renderer) noexcept {
  return first_element(scene_of(renderer)->mesh.uvs);
}

BRISKLUME_API const std::uint8_t* renderer_mesh_glow(const BrisklumeRenderer* renderer) noexcept {
  return first_element(scene_of(renderer)->mesh.glow);
}

// Shows the run records as one flat row of 32-bit words, several words to a run if the record has
// several fields.
BRISKLUME_API const std::uint32_t* renderer_mesh_runs(const BrisklumeRenderer* renderer) noexcept {
  return record_words<std::uint32_t>(scene_of(renderer)->mesh.runs);
}

// Counts records, not words: the row from renderer_mesh_runs is this count times the words in one
// record.
BRISKLUME_API std::uint32_t renderer_mesh_run_count(const BrisklumeRenderer* renderer) noexcept {
  return record_count(scene_of(renderer)->mesh.runs);
}

JNIEXPORT jfloatArray JNICALL
Java_org_corvinel_brisklume_Renderer_nMeshPositions(JNIEnv* env, jclass, jlong handle) noexcept {
  // Java gets its own array, so a later build does not change one already handed out, and each
  // call makes a new copy.
  return new_java_floats(env, mesh_of(handle).positions);
}

JNIEXPORT jfloatArray JNICALL
Java_org_corvinel_brisklume_Renderer_nMeshNormals(JNIEnv* env, jclass, jlong handle) noexcept {
  return new_java_floats(env, mesh_of(handle).normals);
}

JNIEXPORT jfloatArray JNICALL Java_org_corvinel_brisklume_Renderer_nMeshUvs(JNIEnv* env, jclass,
                                                                            jlong handle) noexcept {
  return new_java_floats(env, mesh_of(handle).uvs);
}

JNIEXPORT jbyteArray JNICALL Java_org_corvinel_brisklume_Renderer_nMeshGlow(JNIEnv* env, jclass,
                                                                            jlong handle) noexcept {
  return new_java_bytes(env, mesh_of(handle).glow);
}

JNIEXPORT jintArray JNICALL Java_org_corvinel_brisklume_Renderer_nMeshRuns(JNIEnv* env, jclass,
                                                                           jlong handle) noexcept {
  // The records are first flattened into a list of words and then copied. The array's length
  // counts words, so a Java caller divides it by the words per run to get the number of runs.
  return new_java_ints(env, record_word_list<std::uint32_t>(mesh_of(handle).runs));
}

}  // extern "C"
