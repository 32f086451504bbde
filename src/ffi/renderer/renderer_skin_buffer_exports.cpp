// The skin mesh as its last build left it (positions, normals, uvs, glow bytes and bone numbers
// per vertex, runs per slot, the bone count) and the bone transforms and sheet offsets the last
// frame of the host's player wrote for it. C reads them in place; Java gets copies of the mesh,
// and the transforms and offsets through its frame calls.
#include <jni.h>

#include <cstdint>
#include <span>

#include "brisklume/brisklume.h"
#include "common/java_arrays.hpp"
#include "common/java_handle.hpp"
#include "common/output_buffers.hpp"
#include "renderer_handle.hpp"
#include "util/saturate.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

namespace {

const SkinMesh& skin_of(jlong handle) {
  return cell_pointer<const Scene>(handle)->skin;
}

}  // namespace

extern "C" {

BRISKLUME_API const float* renderer_skin_positions(const BrisklumeRenderer* renderer) noexcept {
  return first_element(scene_of(renderer)->skin.positions);
}

BRISKLUME_API const float* renderer_skin_normals(const BrisklumeRenderer* renderer) noexcept {
  return first_element(scene_of(renderer)->skin.normals);
}

BRISKLUME_API const float* renderer_skin_uvs(const BrisklumeRenderer* renderer) noexcept {
  return first_element(scene_of(renderer)->skin.uvs);
}

BRISKLUME_API const std::uint8_t* renderer_skin_glow(const BrisklumeRenderer* renderer) noexcept {
  return first_element(scene_of(renderer)->skin.glow);
}

BRISKLUME_API const std::uint32_t* renderer_skin_bones(const BrisklumeRenderer* renderer) noexcept {
  return first_element(scene_of(renderer)->skin.bones);
}

BRISKLUME_API const std::uint32_t* renderer_skin_runs(const BrisklumeRenderer* renderer) noexcept {
  return record_words<std::uint32_t>(scene_of(renderer)->skin.runs);
}

BRISKLUME_API std::uint32_t renderer_skin_run_count(const BrisklumeRenderer* renderer) noexcept {
  return record_count(scene_of(renderer)->skin.runs);
}

BRISKLUME_API std::uint32_t renderer_skin_bone_count(const BrisklumeRenderer* renderer) noexcept {
  return scene_of(renderer)->skin.bone_count;
}

BRISKLUME_API const float* renderer_skin_transforms(const BrisklumeRenderer* renderer) noexcept {
  return first_element(scene_of(renderer)->skin.transforms);
}

BRISKLUME_API const float* renderer_skin_offsets(const BrisklumeRenderer* renderer) noexcept {
  return first_element(scene_of(renderer)->skin.offsets);
}

// Read as the last build left it; nothing is built.
JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nSkinBoneCount(JNIEnv*, jclass,
                                                                           jlong handle) noexcept {
  return saturate_cast<jint>(skin_of(handle).bone_count);
}

JNIEXPORT jfloatArray JNICALL
Java_org_corvinel_brisklume_Renderer_nSkinPositions(JNIEnv* env, jclass, jlong handle) noexcept {
  return new_java_floats(env, skin_of(handle).positions);
}

JNIEXPORT jfloatArray JNICALL
Java_org_corvinel_brisklume_Renderer_nSkinNormals(JNIEnv* env, jclass, jlong handle) noexcept {
  return new_java_floats(env, skin_of(handle).normals);
}

JNIEXPORT jfloatArray JNICALL Java_org_corvinel_brisklume_Renderer_nSkinUvs(JNIEnv* env, jclass,
                                                                            jlong handle) noexcept {
  return new_java_floats(env, skin_of(handle).uvs);
}

JNIEXPORT jbyteArray JNICALL Java_org_corvinel_brisklume_Renderer_nSkinGlow(JNIEnv* env, jclass,
                                                                            jlong handle) noexcept {
  return new_java_bytes(env, skin_of(handle).glow);
}

JNIEXPORT jintArray JNICALL Java_org_corvinel_brisklume_Renderer_nSkinBones(JNIEnv* env, jclass,
                                                                            jlong handle) noexcept {
  return new_java_ints(env, std::span<const std::uint32_t>(skin_of(handle).bones));
}

JNIEXPORT jintArray JNICALL Java_org_corvinel_brisklume_Renderer_nSkinRuns(JNIEnv* env, jclass,
                                                                           jlong handle) noexcept {
  return new_java_ints(env, record_word_list<std::uint32_t>(skin_of(handle).runs));
}

}  // extern "C"
