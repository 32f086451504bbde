// Running frames of a renderer from Java: the host's own player (nFrame), many wearers in one
// call (nFrameWearers and its shaped form), the record layouts and the wearer totals. The natives
// copy the host's arrays into the renderer's scratch lists, run the same frames as the C
// functions and copy the records back. Every array is measured against what the call needs
// before a scratch list grows or the frame runs: a refused call leaves the clock, the rows and
// the frame's events as they were, and no count the host claims sizes anything its real arrays
// do not hold. A copy the virtual machine refuses leaves its exception pending.
#include <jni.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "brisklume/brisklume.h"
#include "common/error_text.hpp"
#include "common/java_conversions.hpp"
#include "common/java_handle.hpp"
#include "frame_calls.hpp"
#include "renderer_handle.hpp"
#include "util/saturate.hpp"
#include "wearer_sections.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

namespace {

constexpr const char* kInputFewerThanCounts = "input holds fewer floats than its parts and queries";
constexpr const char* kNegativeCounts = "counts must not be negative";
constexpr const char* kReadInputFailed = "could not read the frame input";
constexpr const char* kReadSectionsFailed = "could not read the sections";
constexpr const char* kWriteFrameFailed = "could not write the frame";
constexpr const char* kWriteLayoutFailed = "could not write the layout";

std::uint64_t count_or_zero(jint count) {
  return static_cast<std::uint64_t>(std::max<jint>(count, 0));
}

// The renderer's Java scratch lists, taken out of the scene for one call and put back when it
// ends, so that nothing a frame does to the scene moves the lists it reads and writes.
struct BorrowedScratch {
  explicit BorrowedScratch(Scene& owner)
      : scene(owner),
        ids(std::move(owner.jni_wearer_ids)),
        input(std::move(owner.jni_input)),
        out(std::move(owner.jni_output)) {}
  ~BorrowedScratch() {
    scene.jni_wearer_ids = std::move(ids);
    scene.jni_input = std::move(input);
    scene.jni_output = std::move(out);
  }
  BorrowedScratch(const BorrowedScratch&) = delete;
  BorrowedScratch& operator=(const BorrowedScratch&) = delete;

  Scene& scene;
  std::vector<std::uint64_t> ids;
  std::vector<float> input;
  std::vector<float> out;
};

// The first floats of `array`, as many as `into` holds; false when the copy raised an exception.
bool read_floats(JNIEnv* env, jfloatArray array, std::span<float> into) {
  if (into.empty()) return true;
  env->GetFloatArrayRegion(array, 0, static_cast<jsize>(into.size()), into.data());
  return !env->ExceptionCheck();
}

bool read_ids(JNIEnv* env, jlongArray array, std::span<std::uint64_t> into) {
  if (into.empty()) return true;
  // Each id crosses as the long of the same 64 bits.
  env->GetLongArrayRegion(array, 0, static_cast<jsize>(into.size()),
                          reinterpret_cast<jlong*>(into.data()));
  return !env->ExceptionCheck();
}

bool write_floats(JNIEnv* env, jfloatArray array, std::size_t at, std::span<const float> from) {
  if (from.empty()) return true;
  env->SetFloatArrayRegion(array, static_cast<jsize>(at), static_cast<jsize>(from.size()),
                           from.data());
  return !env->ExceptionCheck();
}

// The leading words that fit into `array` (none for a null or empty one).
template <std::size_t N>
bool write_layout_words(JNIEnv* env, jintArray array, const std::array<std::int32_t, N>& words) {
  const std::size_t count = std::min(java_array_length(env, array), N);
  if (count == 0) return true;
  env->SetIntArrayRegion(array, 0, static_cast<jsize>(count), words.data());
  return !env->ExceptionCheck();
}

// The 8 or 9 section ints of a Java array (null holds none) as a layout.
FfiResult<WearerLayout> read_java_sections(JNIEnv* env, jintArray sections) {
  const std::size_t count = java_array_length(env, sections);
  if (std::optional<FfiError> error = check_section_count(count)) return std::move(*error);
  std::array<jint, kMostWearerSections> ints{};
  env->GetIntArrayRegion(sections, 0, static_cast<jsize>(count), ints.data());
  if (env->ExceptionCheck()) return FfiError::bad_argument(kReadSectionsFailed);
  return parse_wearer_layout(std::span<const std::int32_t>(ints.data(), count));
}

// The ids a batched frame has against its count, then its input against count records of
// `stride` floats; the input floats it reads.
FfiResult<std::uint64_t> check_java_wearers(JNIEnv* env, jlongArray wearers, std::uint64_t count,
                                            jfloatArray input, std::uint64_t stride) {
  const std::size_t ids = java_array_length(env, wearers);
  if (ids < count) {
    return FfiError::bad_argument("wearers holds " + std::to_string(ids) + " ids, the frame has " +
                                  std::to_string(count) + " wearers");
  }
  const std::uint64_t needed = saturating_mul(count, stride);
  const std::size_t held = java_array_length(env, input);
  if (held < needed) return input_too_short(held, needed);
  return needed;
}

// The out array against count records of the sizes; the output floats the frame writes.
FfiResult<std::uint64_t> check_java_out(JNIEnv* env, jfloatArray out, std::uint64_t count,
                                        const OutputRecordSizes& sizes) {
  const std::uint64_t needed = saturating_mul(count, wearer_output_stride(sizes));
  const std::size_t held = java_array_length(env, out);
  if (held < needed) return output_too_short(held, needed);
  return needed;
}

// The Java arrays of a batched frame.
struct JavaWearerArrays {
  jlongArray wearers = nullptr;
  jfloatArray input = nullptr;
  jfloatArray out = nullptr;
};

// The rest of a batched native once its counts are known not to be negative: the ids and the
// input against `count` records of `layout`, the skin that `build_sizes` brings up to date, the
// out array against the records it sizes; then the arrays are copied in, `frame` runs on the
// copies and the records are copied out.
template <class BuildSizes, class Frame>
jint run_java_wearer_frame(JNIEnv* env, Scene& scene, const JavaWearerArrays& arrays,
                           std::uint64_t count, const WearerLayout& layout,
                           BuildSizes&& build_sizes, Frame&& frame) {
  const FfiResult<std::uint64_t> input_floats =
      check_java_wearers(env, arrays.wearers, count, arrays.input, wearer_input_stride(layout));
  if (!input_floats) return refuse_error(scene, input_floats.error());
  const FfiResult<OutputRecordSizes> sizes = build_sizes();
  if (!sizes) return refuse_error(scene, sizes.error());
  const FfiResult<std::uint64_t> out_floats = check_java_out(env, arrays.out, count, sizes.value());
  if (!out_floats) return refuse_error(scene, out_floats.error());

  BorrowedScratch scratch(scene);
  scratch.ids.resize(count);
  scratch.input.resize(input_floats.value());
  scratch.out.resize(out_floats.value());
  if (!read_ids(env, arrays.wearers, scratch.ids) ||
      !read_floats(env, arrays.input, scratch.input)) {
    return refuse_argument(scene, kReadInputFailed);
  }
  const FfiResult<std::int32_t> bones =
      frame(WearerBuffers{scratch.ids, scratch.input, scratch.out});
  if (!bones) return refuse_error(scene, bones.error());
  if (!write_floats(env, arrays.out, 0, scratch.out))
    return refuse_argument(scene, kWriteFrameFailed);
  return bones.value();
}

jint java_single_frame(JNIEnv* env, jlong handle, double time, jfloatArray input, jint parts,
                       jint queries, jint space, jfloatArray out) {
  Scene& scene = *cell_pointer<Scene>(handle);
  // The skin first, as the batched frames build it: its size is the output's. A fault there
  // fails the frame like one inside it, keeping the error text.
  const FfiResult<OutputRecordSizes> sizes = build_plain_skin(scene);
  if (!sizes) return BRISKLUME_STATUS_BAD_ARGUMENT;
  const std::uint64_t part_floats = kGamePartInputFloats * count_or_zero(parts);
  const std::uint64_t floats = part_floats + count_or_zero(queries);
  if (floats > java_array_length(env, input)) return refuse_argument(scene, kInputFewerThanCounts);
  const std::uint64_t needed = wearer_output_stride(sizes.value());
  const std::size_t out_len = java_array_length(env, out);
  if (needed > out_len) return refuse_error(scene, output_too_short(out_len, needed));

  BorrowedScratch scratch(scene);
  scratch.input.resize(floats);
  if (!read_floats(env, input, scratch.input)) return refuse_argument(scene, kInputFewerThanCounts);
  const std::span<const float> read(scratch.input);
  const std::optional<std::uint32_t> bones =
      run_single_frame(scene, time, read.first(part_floats), read.subspan(part_floats),
                       static_cast<std::uint32_t>(space));
  if (!bones) return BRISKLUME_STATUS_BAD_ARGUMENT;
  const SkinMesh& skin = scene.skin;
  if (!write_floats(env, out, 0, skin.transforms) ||
      !write_floats(env, out, skin.transforms.size(), skin.offsets)) {
    return refuse_argument(scene, kWriteFrameFailed);
  }
  return saturate_cast<jint>(*bones);
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nFrame(JNIEnv* env, jclass,
                                                                   jlong handle, jfloat time,
                                                                   jfloatArray input, jint parts,
                                                                   jint queries, jint space,
                                                                   jfloatArray out) noexcept {
  return java_single_frame(env, handle, time, input, parts, queries, space, out);
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nFrameF64(JNIEnv* env, jclass,
                                                                      jlong handle, jdouble time,
                                                                      jfloatArray input, jint parts,
                                                                      jint queries, jint space,
                                                                      jfloatArray out) noexcept {
  return java_single_frame(env, handle, time, input, parts, queries, space, out);
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nFrameWearers(
    JNIEnv* env, jclass, jlong handle, jdouble time, jlongArray wearers, jint count,
    jfloatArray input, jint parts, jint queries, jint space, jfloatArray out) noexcept {
  Scene& scene = *cell_pointer<Scene>(handle);
  if (count < 0 || parts < 0 || queries < 0) return refuse_argument(scene, kNegativeCounts);
  const WearerLayout layout{.parts = count_or_zero(parts), .queries = count_or_zero(queries)};
  return run_java_wearer_frame(
      env, scene, {wearers, input, out}, count_or_zero(count), layout,
      [&] { return build_plain_skin(scene); },
      [&](const WearerBuffers& buffers) {
        return frame_wearers_plain(scene, time, layout, buffers, static_cast<std::uint32_t>(space));
      });
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nFrameWearersShaped(
    JNIEnv* env, jclass, jlong handle, jdouble time, jlongArray wearers, jint count,
    jintArray sections, jfloatArray input, jint space, jfloatArray out) noexcept {
  Scene& scene = *cell_pointer<Scene>(handle);
  const FfiResult<WearerLayout> layout = read_java_sections(env, sections);
  if (!layout) return refuse_error(scene, layout.error());
  if (count < 0) return refuse_argument(scene, kNegativeCounts);
  return run_java_wearer_frame(
      env, scene, {wearers, input, out}, count_or_zero(count), layout.value(),
      [&] { return build_skin_for_layout(scene, layout.value()); },
      [&](const WearerBuffers& buffers) {
        return frame_wearers_shaped(scene, time, layout.value(), buffers,
                                    static_cast<std::uint32_t>(space));
      });
}

// Needs no renderer; the only frame native that throws.
JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nInputLayout(JNIEnv* env, jclass,
                                                                         jintArray sections,
                                                                         jintArray out) noexcept {
  const FfiResult<WearerLayout> layout = read_java_sections(env, sections);
  if (!layout) {
    throw_into_java(env, layout.error());
    return BRISKLUME_STATUS_BAD_ARGUMENT;
  }
  const InputLayoutWords words = input_layout_words(layout.value());
  if (!write_layout_words(env, out, words)) {
    throw_into_java(env, FfiError::bad_argument(kWriteLayoutFailed));
    return BRISKLUME_STATUS_BAD_ARGUMENT;
  }
  return words[7];
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nOutputLayout(JNIEnv* env, jclass,
                                                                          jlong handle,
                                                                          jintArray sections,
                                                                          jintArray out) noexcept {
  Scene& scene = *cell_pointer<Scene>(handle);
  const FfiResult<WearerLayout> layout = read_java_sections(env, sections);
  if (!layout) return refuse_error(scene, layout.error());
  const FfiResult<OutputRecordSizes> sizes = build_skin_for_layout(scene, layout.value());
  if (!sizes) return refuse_error(scene, sizes.error());
  const OutputLayoutWords words = output_layout_words(sizes.value());
  if (!write_layout_words(env, out, words)) return refuse_argument(scene, kWriteLayoutFailed);
  return words[9];
}

JNIEXPORT jlong JNICALL Java_org_corvinel_brisklume_Renderer_nWearerBytes(JNIEnv*, jclass,
                                                                          jlong handle) noexcept {
  return static_cast<jlong>(renderer_wearer_bytes(cell_pointer<BrisklumeRenderer>(handle)));
}

JNIEXPORT jlong JNICALL Java_org_corvinel_brisklume_Renderer_nWearerCount(JNIEnv*, jclass,
                                                                          jlong handle) noexcept {
  return static_cast<jlong>(renderer_wearer_count(cell_pointer<BrisklumeRenderer>(handle)));
}

JNIEXPORT jint JNICALL
Java_org_corvinel_brisklume_Renderer_nWearerOutputStride(JNIEnv*, jclass, jlong handle) noexcept {
  return renderer_wearer_output_stride(cell_pointer<BrisklumeRenderer>(handle));
}

}  // extern "C"
