/*
 * Each exported function passes new_java_array the pair of JNI members for its element type, and
 * that template checks the length, makes the array and copies the elements in one region call.
 * Unsigned lists are first viewed as the signed Java type of the same width.
 */
#include "java_arrays.hpp"

#include <cstddef>
#include <limits>
#include <type_traits>

namespace brisklume::ffi {

namespace {

// Makes the array with `make` and fills it with `fill`. A list longer than a Java array can be
// gives null at once.
template <class Array, class Element, class Make, class Fill>
Array new_java_array(JNIEnv* env, std::span<const Element> values, Make make, Fill fill) {
  // jsize is signed and 32 bits wide, so a longer list would not survive the cast below.
  if (values.size() > static_cast<std::size_t>(std::numeric_limits<jsize>::max())) return nullptr;
  const jsize length = static_cast<jsize>(values.size());
  const Array array = (env->*make)(length);
  if (array == nullptr || env->ExceptionCheck()) return nullptr;
  if (length > 0) (env->*fill)(array, 0, length, values.data());
  if (env->ExceptionCheck()) {
    // The caller gets null and could not release the array itself. DeleteLocalRef is one of the
    // calls allowed while an exception is pending.
    env->DeleteLocalRef(array);
    return nullptr;
  }
  return array;
}

}  // namespace

jfloatArray new_java_floats(JNIEnv* env, std::span<const float> values) {
  return new_java_array<jfloatArray>(env, values, &JNIEnv::NewFloatArray,
                                     &JNIEnv::SetFloatArrayRegion);
}

jintArray new_java_ints(JNIEnv* env, std::span<const std::int32_t> values) {
  static_assert(std::is_same_v<jint, std::int32_t>);
  return new_java_array<jintArray>(env, values, &JNIEnv::NewIntArray, &JNIEnv::SetIntArrayRegion);
}

jintArray new_java_ints(JNIEnv* env, std::span<const std::uint32_t> values) {
  return new_java_array<jintArray>(
      env, std::span(reinterpret_cast<const jint*>(values.data()), values.size()),
      &JNIEnv::NewIntArray, &JNIEnv::SetIntArrayRegion);
}

jbyteArray new_java_bytes(JNIEnv* env, std::span<const std::uint8_t> values) {
  return new_java_array<jbyteArray>(
      env, std::span(reinterpret_cast<const jbyte*>(values.data()), values.size()),
      &JNIEnv::NewByteArray, &JNIEnv::SetByteArrayRegion);
}

}  // namespace brisklume::ffi
