/*
 * Moves strings and arrays between Java and native code by copying, so native results never point
 * into the Java heap. Array reads report trouble as an FfiError, which throw_into_java turns into
 * a Java exception at the edge. An exception the virtual machine has already raised stays pending
 * along this path, so Java sees the first cause.
 */
#include "java_conversions.hpp"

#include <algorithm>
#include <limits>

#include "modified_utf8.hpp"

namespace brisklume::ffi {

void throw_into_java(JNIEnv* env, const FfiError& error) noexcept {
  // FindClass and ThrowNew must not be called while an exception is pending.
  if (env->ExceptionCheck()) return;
  jclass type = env->FindClass(error.java_class());
  // FindClass has then left its own exception pending, and Java sees that one in place of this
  // error.
  if (type == nullptr) return;
  std::string message;
  try {
    message = to_modified_utf8(error.text());
  } catch (...) {
    message.clear();  // Out of memory for the message: throw with an empty one.
  }
  env->ThrowNew(type, message.c_str());
  env->DeleteLocalRef(type);
}

jint throw_failure(JNIEnv* env, const FfiError& error) noexcept {
  throw_into_java(env, error);
  return -1;
}

jstring new_java_string(JNIEnv* env, std::string_view utf8) {
  const std::string modified = to_modified_utf8(utf8);
  return env->NewStringUTF(modified.c_str());
}

std::optional<std::string> java_string_to_utf8(JNIEnv* env, jstring text) {
  if (text == nullptr) return std::nullopt;
  // The region copy takes its range in UTF-16 units but fills modified UTF-8 bytes, so both
  // lengths are needed: "é" is 1 unit and 2 bytes, and the buffer gets 3.
  const jsize units = env->GetStringLength(text);
  const jsize bytes = env->GetStringUTFLength(text);
  if (env->ExceptionCheck()) return std::nullopt;
  // The region copy writes a terminating NUL after the bytes, so leave room for it.
  std::string modified(static_cast<std::size_t>(bytes) + 1, '\0');
  env->GetStringUTFRegion(text, 0, units, modified.data());
  if (env->ExceptionCheck()) return std::nullopt;
  // Drops the spare NUL, which would otherwise be decoded as part of the text.
  modified.pop_back();
  return from_modified_utf8(modified);
}

std::string java_string_or_empty(JNIEnv* env, jstring text) {
  return java_string_to_utf8(env, text).value_or(std::string());
}

jstring string_result_to_java(JNIEnv* env, const FfiResult<std::string>& result) {
  if (!result.ok()) {
    throw_into_java(env, result.error());
    return nullptr;
  }
  return new_java_string(env, result.value());
}

jint int_result_to_java(JNIEnv* env, const FfiResult<std::uint32_t>& result) {
  if (!result.ok()) {
    throw_into_java(env, result.error());
    return -1;
  }
  // Values above 2147483647 come out negative: 4294967295 gives -1, which only the pending
  // exception tells from a failure.
  return static_cast<jint>(result.value());
}

std::size_t java_array_length(JNIEnv* env, jarray array) {
  if (array == nullptr) return 0;
  return static_cast<std::size_t>(std::max<jsize>(env->GetArrayLength(array), 0));
}

FfiResult<std::vector<std::uint8_t>> read_java_bytes(JNIEnv* env, jbyteArray bytes,
                                                     const char* failure) {
  if (bytes == nullptr) return FfiError::bad_argument(failure);
  const jsize length = env->GetArrayLength(bytes);
  std::vector<std::uint8_t> copy(static_cast<std::size_t>(length > 0 ? length : 0));
  if (!copy.empty()) {
    env->GetByteArrayRegion(bytes, 0, length, reinterpret_cast<jbyte*>(copy.data()));
  }
  // When the region copy raised an exception, it is still pending beside this error, and
  // throw_into_java then lets it stand.
  if (env->ExceptionCheck()) return FfiError::bad_argument(failure);
  return copy;
}

FfiResult<std::vector<jint>> read_java_ints(JNIEnv* env, jintArray ints, const char* failure) {
  if (ints == nullptr) return FfiError::bad_argument(failure);
  const jsize length = env->GetArrayLength(ints);
  std::vector<jint> copy(static_cast<std::size_t>(length > 0 ? length : 0));
  if (!copy.empty()) env->GetIntArrayRegion(ints, 0, length, copy.data());
  if (env->ExceptionCheck()) return FfiError::bad_argument(failure);
  return copy;
}

FfiResult<std::vector<std::uint32_t>> read_custom_colors(JNIEnv* env, jintArray colors) {
  std::vector<std::uint32_t> words;
  if (colors == nullptr) return words;
  const FfiResult<std::vector<jint>> ints =
      read_java_ints(env, colors, "could not read the custom colours");
  if (!ints.ok()) return ints.error();
  words.reserve(ints.value().size());
  // A colour with its top bit set arrives as a negative int: -1 becomes 4294967295.
  for (jint value : ints.value()) words.push_back(static_cast<std::uint32_t>(value));
  return words;
}

FfiResult<Unit> write_java_ints(JNIEnv* env, jintArray target, const std::int32_t* values,
                                std::size_t count, std::string_view name) {
  if (target == nullptr) return Unit{};
  const jsize length = env->GetArrayLength(target);
  // Checked before the write, so a short target stays untouched and the region call raises no
  // bounds exception.
  if (static_cast<std::size_t>(length) < count) {
    return FfiError::bad_argument(std::string(name) + " holds " + std::to_string(length) +
                                  " ints, not " + std::to_string(count));
  }
  if (count > 0) {
    env->SetIntArrayRegion(target, 0, static_cast<jsize>(count), values);
    if (env->ExceptionCheck())
      return FfiError::bad_argument("could not write the " + std::string(name));
  }
  return Unit{};
}

}  // namespace brisklume::ffi
