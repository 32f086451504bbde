// Test-only natives of org.corvinel.brisklume.FrameProbe: they drive the export frame the way
// the library's own natives do, so that the Java tests can watch it from a real JVM.
#include <jni.h>

#include <string>
#include <vector>

#include "common/guard.hpp"
#include "common/interned_string_cache.hpp"
#include "common/java_conversions.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

namespace {

constexpr const char* kProbeFailure = "the probe core failed";

// mode 0: success; 1: bad argument; 2: internal fault in the guarded work.
FfiResult<std::string> probe_text(int mode, const std::string& text) {
  if (mode == 1) return FfiError::bad_argument("text " + text + " is unusable");
  return guarded(kProbeFailure, [&] {
    if (mode == 2) raise_fault("probe fault");
    return text;
  });
}

}  // namespace

extern "C" {

JNIEXPORT jstring JNICALL Java_org_corvinel_brisklume_FrameProbe_nEcho(JNIEnv* env, jclass,
                                                                       jint mode,
                                                                       jstring text) noexcept {
  const auto utf8 = java_string_to_utf8(env, text);
  return string_result_to_java(env, probe_text(mode, utf8.value_or("")));
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_FrameProbe_nCount(JNIEnv* env, jclass, jint mode,
                                                                     jint value) noexcept {
  FfiResult<std::uint32_t> result = static_cast<std::uint32_t>(value);
  if (mode == 1) result = FfiError::bad_argument("count " + std::to_string(value) + " is unusable");
  if (mode == 2) result = guarded(kProbeFailure, []() -> std::uint32_t { raise_fault("probe"); });
  return int_result_to_java(env, result);
}

// Raises a Java exception through a failed array copy, then reports an error of its own.
JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_FrameProbe_nFailWithPending(JNIEnv* env, jclass,
                                                                               jintArray array,
                                                                               jint kind) noexcept {
  jint scratch[4] = {};
  env->GetIntArrayRegion(array, 0, 4, scratch);
  const FfiResult<std::uint32_t> result =
      kind == 1 ? FfiError::bad_argument("unused") : FfiError::core_failure(kProbeFailure);
  return int_result_to_java(env, result);
}

JNIEXPORT jstring JNICALL Java_org_corvinel_brisklume_FrameProbe_nIntern(JNIEnv* env, jclass,
                                                                         jstring text) noexcept {
  const auto utf8 = java_string_to_utf8(env, text);
  return intern_java_string(env, utf8.value_or(""));
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_FrameProbe_nInternedCount(JNIEnv*,
                                                                             jclass) noexcept {
  return static_cast<jint>(InternedStringCache::instance().size());
}

JNIEXPORT jintArray JNICALL
Java_org_corvinel_brisklume_FrameProbe_nReadColors(JNIEnv* env, jclass, jintArray colors) noexcept {
  auto words = read_custom_colors(env, colors);
  if (!words.ok()) {
    throw_into_java(env, words.error());
    return nullptr;
  }
  // Echo each word back negated bitwise, so the test sees the unsigned bits were kept.
  const auto& list = words.value();
  jintArray out = env->NewIntArray(static_cast<jsize>(list.size()));
  if (out == nullptr) return nullptr;
  std::vector<jint> flipped;
  for (std::uint32_t word : list) flipped.push_back(static_cast<jint>(~word));
  env->SetIntArrayRegion(out, 0, static_cast<jsize>(flipped.size()), flipped.data());
  return out;
}

// Writes 100, 101, ... into the first `count` ints of `target`.
JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_FrameProbe_nWriteInts(JNIEnv* env, jclass,
                                                                         jintArray target,
                                                                         jint count) noexcept {
  std::vector<std::int32_t> values;
  for (jint i = 0; i < count; ++i) values.push_back(100 + i);
  const auto written = write_java_ints(env, target, values.data(), values.size(), "colors");
  if (!written.ok()) {
    throw_into_java(env, written.error());
    return -1;
  }
  return 0;
}

}  // extern "C"

#include "molang/molang_handles.hpp"

// Makes the next compile on the environment behind a MolangEnv handle fault inside its guard,
// where it appends its program.
extern "C" JNIEXPORT void JNICALL Java_org_corvinel_brisklume_FrameProbe_nFaultNextMolangCompile(
    JNIEnv*, jclass, jlong handle) noexcept {
  MolangEnvCell& cell = *cell_pointer<MolangEnvCell>(handle);
  std::unique_lock lock(cell.environment->lock);
  cell.fault_next_compile = true;
}
