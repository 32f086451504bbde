// The posed picture as the last posed build left it: screen positions, uvs, grey colours, 16-bit
// triangle indices and runs per slot, read in place from C or copied into new Java arrays.
#include <jni.h>

#include <cstdint>
#include <span>
#include <vector>

#include "brisklume/brisklume.h"
#include "common/java_arrays.hpp"
#include "common/java_handle.hpp"
#include "common/output_buffers.hpp"
#include "renderer_handle.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

namespace {

// A position is two floats, so a list of 12 floats holds 6 vertices.
inline constexpr std::size_t kPosedPositionFloats = 2;

// The handle is read as the scene itself, and the result is a reference into it, not a copy, so it
// must not be kept past the scene's life.
const PosedMesh& posed_of(jlong handle) {
  return cell_pointer<const Scene>(handle)->posed;
}

}  // namespace

extern "C" {

// The pointer leads into the scene's own list and carries no length; renderer_vertex_count tells
// how far it may be read.
BRISKLUME_API const float* renderer_positions(const BrisklumeRenderer* renderer) noexcept {
  return first_element(scene_of(renderer)->posed.positions);
}

// Derived from the float count instead of being stored, so it cannot drift from the positions: 8
// floats give 4 vertices, an empty list gives 0.
BRISKLUME_API std::uint64_t renderer_vertex_count(const BrisklumeRenderer* renderer) noexcept {
  return scene_of(renderer)->posed.positions.size() / kPosedPositionFloats;
}

BRISKLUME_API const float* renderer_uvs(const BrisklumeRenderer* renderer) noexcept {
  return first_element(scene_of(renderer)->posed.uvs);
}

BRISKLUME_API const std::uint32_t* renderer_colors(const BrisklumeRenderer* renderer) noexcept {
  return first_element(scene_of(renderer)->posed.colors);
}

BRISKLUME_API const std::uint16_t* renderer_indices(const BrisklumeRenderer* renderer) noexcept {
  return first_element(scene_of(renderer)->posed.indices);
}

// The pointer steps by 32-bit words while renderer_run_count counts whole records, so a reader
// must multiply by the words in one record.
BRISKLUME_API const std::int32_t* renderer_runs(const BrisklumeRenderer* renderer) noexcept {
  return record_words<std::int32_t>(scene_of(renderer)->posed.runs);
}

BRISKLUME_API std::uint32_t renderer_run_count(const BrisklumeRenderer* renderer) noexcept {
  return record_count(scene_of(renderer)->posed.runs);
}

JNIEXPORT jfloatArray JNICALL
Java_org_corvinel_brisklume_Renderer_nPositions(JNIEnv* env, jclass, jlong handle) noexcept {
  return new_java_floats(env, posed_of(handle).positions);
}

JNIEXPORT jfloatArray JNICALL Java_org_corvinel_brisklume_Renderer_nUvs(JNIEnv* env, jclass,
                                                                        jlong handle) noexcept {
  return new_java_floats(env, posed_of(handle).uvs);
}

JNIEXPORT jintArray JNICALL Java_org_corvinel_brisklume_Renderer_nColors(JNIEnv* env, jclass,
                                                                         jlong handle) noexcept {
  // The span only views the scene's colours; the Java array is the one copy made here.
  return new_java_ints(env, std::span<const std::uint32_t>(posed_of(handle).colors));
}

// Each index widened without sign, through a list that lives only for the call.
JNIEXPORT jintArray JNICALL Java_org_corvinel_brisklume_Renderer_nIndices(JNIEnv* env, jclass,
                                                                          jlong handle) noexcept {
  const std::vector<std::uint16_t>& indices = posed_of(handle).indices;
  // The range constructor converts element by element, so 0xFFFF arrives as 65535, where a Java
  // short would show -1.
  const std::vector<std::int32_t> widened(indices.begin(), indices.end());
  // The span borrows from the local list, so the Java array has to be filled before this function
  // returns.
  return new_java_ints(env, std::span<const std::int32_t>(widened));
}

JNIEXPORT jintArray JNICALL Java_org_corvinel_brisklume_Renderer_nRuns(JNIEnv* env, jclass,
                                                                       jlong handle) noexcept {
  return new_java_ints(env, record_word_list<std::int32_t>(posed_of(handle).runs));
}

}  // extern "C"
